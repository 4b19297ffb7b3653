// The friend and share pages in the real web engine (under Xvfb), served by devcloud's web root
// and talking to the dialogs through the web channel: "deleteFriend" with a valid, an invalid and
// a non-object parameter (only the valid one reaches the user manager), "openFriendApplicationList",
// "showConfirmWindow" ("true" asks first; Cancel stays, OK and any other value close and tell the
// page) and "setWindowTitle".
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <unistd.h>

#include "ClientAppReset.h"
#include "Common/JSLoadUI/JSMyFriendDlg.h"
#include "Common/JSLoadUI/JSMyShareDlg.h"
#include "DevCloudFixture.h"
#include "FakeLogic.h"
#include "MainFrame/QGRTClientApp.h"
#include "PageScript.h"
#include "PromptAnswerer.h"
#include "QWebBrowser/QWebBrowser.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"

namespace {

using page_script::Eval;
using page_script::WaitFor;

// A JavaScript string literal of the text.
QString JsString(const QString& text)
{
    // QJsonDocument holds an array or an object at its top level, not a bare string, so the text
    // goes in as the one element of an array. Compact output adds no blanks, and cutting the first
    // and last byte removes just the brackets: a"b becomes ["a\"b"] and then "a\"b", quotes
    // included.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Asks the page to send a query through its channel; the answer lands in window.answers[key].
void Query(QWebBrowser* browser, const QString& key, const QString& name, const QString& param)
{
    // Returns before the answer is there: the page's callback stores it later, so a caller waits
    // for the key before reading it. The first statement keeps answers of earlier queries, and the
    // closing "true" gives the script a plain result. The three texts go in through one arg()
    // call, so a %2 inside a parameter is not replaced again.
    Eval(browser, QStringLiteral("window.answers = window.answers || {};"
                                 "native.query(%1, %2, function (a) { window.answers[%3] = a; }); true")
                      .arg(JsString(name), JsString(param), JsString(key)));
}

}  // namespace

// One web server serves the whole run, while the fake logic, the prompts and the dialogs are made
// anew for each test function and each data row.
class FriendSharePagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The port is asked for only after the start has been verified. The address kept in m_base is
    // what Open() puts before each page path.
    void initTestCase()
    {
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>();
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        m_base = page_script::PointAtCloud(m_cloud->HttpPort(), m_sandbox.Root() + QStringLiteral("/BrowserCache"));
    }
    // A fresh FakeLogic starts with no recorded calls, which the count of DelFriend calls relies
    // on. theClientApp gets plain pointers into it, so m_logic has to stay alive until the dialogs
    // are gone.
    void init()
    {
        m_logic = std::make_unique<FakeLogic>();
        theClientApp.m_pUserManager = &m_logic->User();
        theClientApp.m_pDeviceManager = &m_logic->Device();
        m_prompts = std::make_unique<PromptAnswerer>();
    }
    // The order matters: the dialogs go while the managers they may use still exist, and the fake
    // logic goes last because theClientApp was given pointers into it. A dialog that has already
    // deleted itself reads as null through its QPointer, and deleting null does nothing.
    void cleanup()
    {
        QCOMPARE(m_prompts->Unexpected(), QStringList());
        delete m_friend.data();
        delete m_share.data();
        m_prompts.reset();
        ResetClientApp();
        m_logic.reset();
    }
    void cleanupTestCase() { m_cloud.reset(); }

    // An empty answer stands for success here. The large id is 2^53 + 1, which a double cannot
    // hold (it would turn into 9007199254740992), so the row proves that the id travels as text.
    // The twenty nines exceed 18446744073709551615, the largest unsigned 64-bit number.
    void deleteFriendTakesOnlyAnObjectWithADecimalId_data()
    {
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("sent");  // DelFriend's argument; empty: nothing sent
        const QString failed = QStringLiteral("{\"result\" : \"failed\"}");
        QTest::newRow("valid") << "{\"friendId\":\"1001\"}" << "" << "1001";
        QTest::newRow("valid, large") << "{\"friendId\":\"9007199254740993\"}" << "" << "9007199254740993";
        QTest::newRow("not JSON") << "{friendId:1001" << failed << "";
        QTest::newRow("array") << "[\"1001\"]" << failed << "";
        QTest::newRow("string") << "\"1001\"" << failed << "";
        QTest::newRow("number as id") << "{\"friendId\":1001}" << failed << "";
        QTest::newRow("id with letters") << "{\"friendId\":\"10a1\"}" << failed << "";
        QTest::newRow("id with blanks") << "{\"friendId\":\" 1001\"}" << failed << "";
        QTest::newRow("empty id") << "{\"friendId\":\"\"}" << failed << "";
        QTest::newRow("id past 64 bits") << "{\"friendId\":\"99999999999999999999\"}" << failed << "";
        QTest::newRow("no id") << "{\"friend\":\"1001\"}" << failed << "";
    }
    // Each row is judged twice: by the parser alone, then by the whole way from the page through
    // the channel to the user manager.
    void deleteFriendTakesOnlyAnObjectWithADecimalId()
    {
        QFETCH(QString, param);
        QFETCH(QString, answer);
        QFETCH(QString, sent);
        qint64 id = 0;
        QCOMPARE(JSMyFriendDlg::ParseFriendId(param, &id), !sent.isEmpty());
        QWebBrowser* browser = OpenFriendPage();
        Query(browser, QStringLiteral("d"), QStringLiteral("deleteFriend"), param);
        // Looks for the key and not for a true value, because the answer to a valid request is an
        // empty string, which JavaScript counts as false.
        QVERIFY(WaitFor(browser, QStringLiteral("window.answers && 'd' in window.answers")));
        QCOMPARE(Eval(browser, QStringLiteral("window.answers.d")).toString(), answer);
        const auto calls = m_logic->User().Core().Calls("DelFriend");
        QCOMPARE(int(calls.size()), sent.isEmpty() ? 0 : 1);
        // front() needs a recorded call. The size check above has already left the function if the
        // expected one is missing.
        if (!sent.isEmpty())
            QCOMPARE(QString::fromStdString(calls.front().args), sent);
    }

    void friendRequestListClearsTheBadge()
    {
        QWebBrowser* browser = OpenFriendPage();
        // Attached after the page has loaded and before the query, so the count covers this query
        // alone.
        QSignalSpy clear(m_friend.data(), &JSMyFriendDlg::SignalClearNotDealFriend);
        Query(browser, QStringLiteral("o"), QStringLiteral("openFriendApplicationList"), QString());
        QVERIFY(WaitFor(browser, QStringLiteral("window.answers && 'o' in window.answers")));
        QCOMPARE(clear.count(), 1);
        QCOMPARE(TitleText(m_friend), QStringLiteral("My Friend"));
        // With this attribute the close() at the end also schedules the deletion. Should that not
        // have run by cleanup(), the dialog is deleted there instead.
        QVERIFY(m_friend->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(m_friend->windowModality(), Qt::WindowModal);
        // A generic query still reaches the page dialog's own answers.
        theClientApp.m_strAccount = QStringLiteral("demo@example.invalid");
        Query(browser, QStringLiteral("a"), QStringLiteral("getAccount"), QString());
        QVERIFY(WaitFor(browser, QStringLiteral("window.answers && 'a' in window.answers")));
        QCOMPARE(Eval(browser, QStringLiteral("window.answers.a")).toString(), QStringLiteral("demo@example.invalid"));
        m_friend->close();
    }

    // Only the exact text "true" leads to a question; "TRUE" and the empty text close at once.
    // Using 0 for "no question" requires both ModalPrompts results to differ from 0.
    void showConfirmWindowAsksOnlyForTrue_data()
    {
        QTest::addColumn<QString>("param");
        QTest::addColumn<int>("answer");  // 0: no question
        QTest::addColumn<bool>("closes");
        QTest::newRow("true, Cancel") << "true" << int(ModalPrompts::kRefused) << false;
        QTest::newRow("true, OK") << "true" << int(ModalPrompts::kAccepted) << true;
        QTest::newRow("false") << "false" << 0 << true;
        QTest::newRow("TRUE") << "TRUE" << 0 << true;
        QTest::newRow("empty") << "" << 0 << true;
    }
    void showConfirmWindowAsksOnlyForTrue()
    {
        QFETCH(QString, param);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QWebBrowser* browser = OpenSharePage();
        // Kept for the check: the page must hear of the close before the dialog goes.
        m_share->setAttribute(Qt::WA_DeleteOnClose, false);
        // The answer has to be lined up before the query, since the box opens while the query is
        // being handled.
        if (answer)
            m_prompts->ExpectMsgBox(QStringLiteral("Are you sure to exit share and authorization?"), answer);
        Query(browser, QStringLiteral("c"), QStringLiteral("showConfirmWindow"), param);
        QVERIFY(WaitFor(browser, QStringLiteral("window.answers && 'c' in window.answers")));
        // Nothing pending means that the expected question was really asked. A question that was
        // not expected shows up in cleanup() instead.
        QCOMPARE(m_prompts->Pending(), 0);
        QCOMPARE(m_share->isHidden(), closes);
        // The event may reach the page after the answer, so a closing row waits for it, while a
        // row that stays open looks once.
        const QString notified = QStringLiteral("window.received.some(function (e) { return e.action === 'notifyWindowClosed'; })");
        if (closes)
            QVERIFY(WaitFor(browser, notified));
        else
            QCOMPARE(Eval(browser, notified).toBool(), false);
        delete m_share.data();
    }

    // Waits on the QPointer and not on the page's answer, because the page can vanish together
    // with the dialog. The wait runs the event loop, which carries out the deferred deletion.
    void closedShareDialogDeletesItself()
    {
        QWebBrowser* browser = OpenSharePage();
        Query(browser, QStringLiteral("c"), QStringLiteral("showConfirmWindow"), QStringLiteral("false"));
        QTRY_VERIFY_WITH_TIMEOUT(m_share.isNull(), 30000);
        Q_UNUSED(browser);
    }

    void setWindowTitleRetitlesTheDialog()
    {
        QWebBrowser* browser = OpenSharePage();
        QCOMPARE(TitleText(m_share), QStringLiteral("Share and Authorization"));
        // The tags show that the title arrives unchanged, as text() returns the label's string
        // just as it was set.
        Query(browser, QStringLiteral("t"), QStringLiteral("setWindowTitle"), QStringLiteral("Shared <b>devices</b>"));
        QVERIFY(WaitFor(browser, QStringLiteral("window.answers && 't' in window.answers")));
        QCOMPARE(Eval(browser, QStringLiteral("window.answers.t")).toString(), QString());
        QCOMPARE(TitleText(m_share), QStringLiteral("Shared <b>devices</b>"));
        if (qEnvironmentVariableIsSet("VESK_SHOTS_DIR"))
            m_share->grab().save(qEnvironmentVariable("VESK_SHOTS_DIR") + QStringLiteral("/share-page.png"));
        m_share->close();
    }

private:
    QWebBrowser* OpenFriendPage()
    {
        // Made without a parent, so it belongs to the test: it goes by its own delete-on-close or
        // in cleanup().
        m_friend = new JSMyFriendDlg(nullptr);
        return Open(m_friend, QStringLiteral("/friend/index.html"));
    }
    QWebBrowser* OpenSharePage()
    {
        m_share = new JSMyShareDlg(nullptr);
        return Open(m_share, QStringLiteral("/share/index.html"));
    }
    // Shared way to a usable page. Problems are only warned about, because QVERIFY returns without
    // a value and cannot be used in a function that returns a pointer; the calling test then fails
    // at its own checks.
    QWebBrowser* Open(CommonJSLoadDlg* dlg, const QString& path)
    {
        dlg->show();
        QWebBrowser* browser = dlg->Browser();
        // The spy is attached before LoadUrl, so that a fast load cannot finish unnoticed.
        QSignalSpy loaded(browser, &QWebBrowser::SgnLoadEnd);
        dlg->LoadUrl(m_base + path);
        if (!loaded.wait(30000))
            qWarning("page did not load");
        // The end of loading is not enough: a query needs the channel, and the page reports that
        // through its status text.
        if (!WaitFor(browser, QStringLiteral("document.getElementById('status').textContent === 'ready'")))
            qWarning("page has no channel");
        return browser;
    }
    // The dialog's title line.
    static QString TitleText(QWidget* dlg)
    {
        // A missing label gives a marker text, so the comparison fails with a readable message and
        // not with a null pointer.
        auto* label = dlg->findChild<QLabel*>(QStringLiteral("labelTitle"));
        return label ? label->text() : QStringLiteral("<no title label>");
    }

    // Declared first and therefore destroyed last, after everything that may still use the
    // settings. It lasts for the whole class, because the browser cache folder set in
    // initTestCase() lies inside it.
    SettingsSandbox m_sandbox;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    std::unique_ptr<FakeLogic> m_logic;
    std::unique_ptr<PromptAnswerer> m_prompts;
    QPointer<JSMyFriendDlg> m_friend;
    QPointer<JSMyShareDlg> m_share;
    QString m_base;
};

int main(int argc, char** argv)
{
    return page_script::RunInWebEngine<FriendSharePagesTest>(argc, argv);
}

#include "FriendSharePagesTest.moc"
