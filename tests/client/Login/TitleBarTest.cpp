// The title bar over the fake logic library: the organisation it makes current and what it tells
// the library, the push service and Settings.ini; the window buttons; the close flow with and
// without the exit prompt; logout, the avatar upload and the password change with their answers.
#include <QCryptographicHash>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>

#include "Common/CryptoHelper.h"
#include "LoginFixture.h"
#include "MainFrame/CorpListDlg.h"
#include "MainFrame/ExitDlg.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/TitleBarWidget.h"
#include "userinfo/ModifyUserPasswordDlg.h"
#include "userinfo/UserInfoDlg.h"

using namespace login_test;

namespace {

// Prepares the state a TitleBarWidget reads while it is being built, then lets each test drive the
// bar and look at its signals, the calls recorded by the fake logic library, and the prompts. A
// test therefore creates this fixture first, adjusts organisations, settings or the window next,
// and constructs the bar last. Replies from the library are played in by hand through ReplyTo, so
// nothing waits for a server. The bar and the fixture share theClientApp and QSystem, both global
// to the process.
struct TitleFixture : Fixture {
    explicit TitleFixture(const QByteArray& storedCorp)
    {
        sandbox.WritePublicFile("Settings.ini", "[Function]\nCurCopId=" + storedCorp + "\n");
        // The settings are already loaded in memory, so the file just written has no effect until
        // they are read again.
        SettingsSandbox::ReloadSettings();
        ZRLogic::CorpInfo_t a = Corp("corp-a", "Alpha");
        a.strSdkParam = "sdk-a";
        a.strPushParam = "push-a";
        ZRLogic::CorpInfo_t b = Corp("corp-b", "Beta");
        b.strSdkParam = "sdk-b";
        b.strPushParam = "push-b";
        theClientApp.m_vecCorpInfo = {a, b};
        theClientApp.m_strNickName = "A rather long nickname";
        theClientApp.m_pMainFrame = &window;
    }
    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // while the window still exists.
    ~TitleFixture() { theClientApp.m_pMainFrame = nullptr; }
    TestMainWindow window;
};

}  // namespace

// Each slot gives the bar a parent widget declared after the fixture, so the bar is deleted before
// the fixture and the window it points to.
class TitleBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A stored id is used only if it matches an organisation in the list. With "gone" or nothing
    // stored, the first entry, corp-a, becomes current.
    void currentOrganisation_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("sdk");
        QTest::newRow("stored id matches") << QByteArray("corp-b") << "corp-b" << "sdk-b";
        QTest::newRow("stored id unknown") << QByteArray("gone") << "corp-a" << "sdk-a";
        QTest::newRow("nothing stored") << QByteArray() << "corp-a" << "sdk-a";
    }
    // Building the bar is the whole action here: it chooses the organisation and passes it on to
    // the global state, the logic library, the push service and the settings.
    void currentOrganisation()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, current);
        QFETCH(QString, sdk);
        TitleFixture f(stored);
        QWidget parent;
        auto* bar = new TitleBarWidget(&parent);
        QCOMPARE(bar->CurCorpId(), current);
        QCOMPARE(theClientApp.m_strCurCorpId, current);
        QCOMPARE(QString::fromStdString(f.logic.CorpId()), current);
        QCOMPARE(f.logic.Push().Core().Calls("SetAppPush").size(), size_t(1));
        QCOMPARE(f.logic.Push().Core().Calls("SetAppPush").at(0).args, std::string("(null)"));
        QCOMPARE(Text(bar, "labCorpName"), current == "corp-a" ? QStringLiteral("Alpha") : QStringLiteral("Beta"));
        // The parent is never shown, so isVisible would be false for every child. isHidden tells
        // whether the button itself was hidden explicitly.
        QVERIFY(!Child<QPushButton>(bar, "btnExpand")->isHidden());
        Q_UNUSED(sdk);

        // Both the file and the loaded settings hold the current id, so a later save keeps it.
        QCOMPARE(QSystem::Instance()->CurCopId, current);
        // Saving writes the settings held in memory over the file, so a stale id in memory would
        // bring back the old organisation.
        QSystem::Instance()->SaveSettings(true);
        QVERIFY(f.sandbox.ReadPublicFile("Settings.ini").contains("CurCopId=" + current.toUtf8()));
    }

    void oneOrganisationHasNoSwitcher()
    {
        TitleFixture f("corp-a");
        // The list is cut to one entry before the bar is built, because the bar decides on the
        // expand button from it. OnCorpList is then called directly, since the hidden button
        // cannot be clicked, and must still leave the popup closed.
        theClientApp.m_vecCorpInfo.resize(1);
        QWidget parent;
        auto* bar = new TitleBarWidget(&parent);
        QVERIFY(Child<QPushButton>(bar, "btnExpand")->isHidden());
        bar->OnCorpList();
        QVERIFY(bar->GetCorpListDlg()->isHidden());
    }

    void organisationNameWidth()
    {
        TitleFixture f("corp-a");
        // Eighty wide letters exceed any width the bar allows, so the area stops at 340 pixels and
        // the label ends in an ellipsis, while the tooltip keeps the full name.
        theClientApp.m_vecCorpInfo[0].strCorpName = std::string(80, 'W');
        QWidget parent;
        auto* bar = new TitleBarWidget(&parent);
        QCOMPARE(Child<QWidget>(bar, "wgtCorp")->width(), 340);
        QCOMPARE(Child<QLabel>(bar, "labCorpName")->toolTip(), QString(80, QLatin1Char('W')));
        QVERIFY(Text(bar, "labCorpName").endsWith(QChar(0x2026)));

        // A switch shows the other organisation and reports it.
        QSignalSpy changed(bar, &TitleBarWidget::SignalCorpChanged);
        bar->OnCorpChanged("corp-b");
        QCOMPARE(changed.size(), 1);
        QCOMPARE(theClientApp.m_strCurCorpId, QStringLiteral("corp-b"));
        QCOMPARE(Text(bar, "labCorpName"), QStringLiteral("Beta"));
        const int narrow = QFontMetrics(Child<QLabel>(bar, "labCorpName")->font()).horizontalAdvance("Beta");
        // A short name gets its own text width plus 120 pixels. If "Beta" measured 30 pixels, the
        // area would be 150 wide. The width is measured with the label's font, as it differs
        // between machines.
        QCOMPARE(Child<QWidget>(bar, "wgtCorp")->width(), narrow + 120);
        // An id that is not in the list is ignored, so the signal count stays at 1.
        bar->OnCorpChanged("nobody");
        QCOMPARE(changed.size(), 1);
    }

    // The same button alternates between two signals, and its symbol and tooltip name the action
    // the next click will perform.
    void windowButtons()
    {
        TitleFixture f("corp-a");
        QWidget parent;
        auto* bar = new TitleBarWidget(&parent);
        QSignalSpy max(bar, &TitleBarWidget::SignalMax);
        QSignalSpy normal(bar, &TitleBarWidget::SignalNormal);
        QSignalSpy top(bar, &TitleBarWidget::SignalTop);
        auto* btnMax = Child<QPushButton>(bar, "btnMax");
        btnMax->click();
        QCOMPARE(max.size(), 1);
        QVERIFY(bar->IsMax());
        QCOMPARE(btnMax->text(), QString(QChar(0xE6C1)));
        QCOMPARE(btnMax->toolTip(), QStringLiteral("Restore"));
        btnMax->click();
        QCOMPARE(normal.size(), 1);
        QCOMPARE(btnMax->text(), QString(QChar(0xE6AD)));
        QCOMPARE(btnMax->toolTip(), QStringLiteral("Max"));
        Child<QPushButton>(bar, "btnTop")->click();
        // takeFirst also empties the spy, so the check after the second click reads that click's
        // value and not this one.
        QCOMPARE(top.takeFirst().at(0).toBool(), true);
        QCOMPARE(Child<QPushButton>(bar, "btnTop")->toolTip(), QStringLiteral("Cancel top"));
        Child<QPushButton>(bar, "btnTop")->click();
        QCOMPARE(top.takeFirst().at(0).toBool(), false);
    }

    // Without a prompt, choice 0 goes to the tray and both 1 and 2 close the client. If the main
    // window keeps its downloads, neither signal is sent, even with choice 1. With a prompt, the
    // dialog's buttons decide, and leaving it by the close button or by the system does nothing.
    void closeFlow_data()
    {
        QTest::addColumn<bool>("ask");
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("keepDownloads");
        QTest::addColumn<QString>("prompt");  // "", "tray", "quit", "cancel", "system"
        QTest::addColumn<QString>("expected");
        QTest::newRow("no prompt, choice 1") << false << 1 << false << "" << "close";
        QTest::newRow("no prompt, choice 0") << false << 0 << false << "" << "tray";
        QTest::newRow("no prompt, choice 2") << false << 2 << false << "" << "close";
        QTest::newRow("downloads kept") << false << 1 << true << "" << "";
        QTest::newRow("prompt, tray") << true << 0 << false << "tray" << "tray";
        QTest::newRow("prompt, close client") << true << 0 << false << "quit" << "close";
        QTest::newRow("prompt, close button") << true << 0 << false << "cancel" << "";
        QTest::newRow("prompt ended by the system") << true << 0 << false << "system" << "";
    }
    void closeFlow()
    {
        QFETCH(bool, ask);
        QFETCH(int, choice);
        QFETCH(bool, keepDownloads);
        QFETCH(QString, prompt);
        QFETCH(QString, expected);
        TitleFixture f("corp-a");
        f.window.keepDownloads = keepDownloads;
        // The exit settings are set after the fixture is made, because its constructor reloads
        // them from the file.
        QSystem::Instance()->AskExitChoice = ask;
        QSystem::Instance()->DefaultExitChoice = choice;
        QWidget parent;
        auto* bar = new TitleBarWidget(&parent);
        QSignalSpy close(bar, &TitleBarWidget::SignalClose);
        QSignalSpy tray(bar, &TitleBarWidget::SignalMinToSystemTray);
        // A showing before, accepted with "close client": a later showing must not reuse it.
        if (prompt == "system") {
            f.prompts.ExpectExec("ExitDlg", QDialog::Rejected, [](QDialog* d) {
                d->show();
                Child<QRadioButton>(d, "chkQuit")->setChecked(true);
                Child<QPushButton>(d, "btnOK")->click();
            });
            // This first round must really close with one signal. The spy is then cleared so that
            // the final count covers only the second round, and asking is switched on again so
            // that the second call shows the prompt.
            bar->OnBtnClose();
            QCOMPARE(close.size(), 1);
            close.clear();
            QSystem::Instance()->AskExitChoice = true;
        }
        if (!prompt.isEmpty()) {
            // The script runs in place of a person when the bar opens the dialog. Rejected is
            // passed even for the rows that press OK, and those rows still expect "tray" or
            // "close".
            f.prompts.ExpectExec("ExitDlg", QDialog::Rejected, [prompt](QDialog* d) {
                d->show();
                if (prompt == "tray" || prompt == "quit") {
                    Child<QRadioButton>(d, prompt == "quit" ? "chkQuit" : "chkMin")->setChecked(true);
                    Child<QPushButton>(d, "btnOK")->click();
                } else if (prompt == "cancel") {
                    Child<QPushButton>(d, "btnClose")->click();
                } else {
                    d->hide();
                }
            });
        }
        bar->OnBtnClose();
        QCOMPARE(close.size(), expected == "close" ? 1 : 0);
        QCOMPARE(tray.size(), expected == "tray" ? 1 : 0);
        // Nothing pending shows that the prepared dialog was opened; nothing unexpected shows that
        // the rows without a prompt opened none.
        QCOMPARE(f.prompts.Pending(), 0);
        QCOMPARE(f.prompts.Unexpected(), QStringList());
    }

    // The bar remembers the sequence number of its own logout request and compares each answer
    // with it. Once an answer has matched, a second one with the same number has no effect.
    void logoutActsOnItsOwnAnswerOnce()
    {
        TitleFixture f("corp-a");
        QWidget parent;
        auto* bar = new TitleBarWidget(&parent);
        QSignalSpy logout(bar, &TitleBarWidget::SignalLogout);
        bar->OnLogout();
        QCOMPARE(f.logic.User().Reports().size(), size_t(1));
        // The report made on logout has to ask for a flush.
        QVERIFY(f.logic.User().Reports().at(0).bFlush);
        const int own = f.logic.User().Core().Calls("Logout").back().seq;
        f.ReplyTo<ZRLogic::UserManagerLogoutEvent>(own + 100, 0);  // someone else's logout
        QCOMPARE(logout.size(), 0);
        // An error code still logs out, so a server failure cannot keep the person signed in.
        f.ReplyTo<ZRLogic::UserManagerLogoutEvent>(own, 1);  // failed, still acted on
        QCOMPARE(logout.size(), 1);
        f.ReplyTo<ZRLogic::UserManagerLogoutEvent>(own, 0);
        QCOMPARE(logout.size(), 1);

        // A logout that cannot be posted logs out at once.
        f.logic.User().Core().SetAnswer("Logout", -1);
        // With -1 from the library no answer will come, so the signal is sent during the call
        // itself and the count goes from 1 to 2.
        bar->OnLogout();
        QCOMPARE(logout.size(), 2);
    }

    void avatarUpload()
    {
        TitleFixture f("corp-a");
        QWidget parent;
        auto* bar = new TitleBarWidget(&parent);
        // The answers' toasts show over the main window the person sees.
        f.window.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window.widget));
        // A path without a file must be stopped before the library is called.
        bar->OnModifyAvatar(f.sandbox.Root() + "/missing.png");
        QCOMPARE(f.Count("ModifyUserIcon"), 0);
        const QString file = f.sandbox.Root() + "/avatar.png";
        QImage avatar(40, 40, QImage::Format_RGB32);
        avatar.fill(Qt::blue);
        QVERIFY(avatar.save(file));
        bar->OnModifyAvatar(file);
        QCOMPARE(f.logic.User().Core().Calls("ModifyUserIcon").at(0).args, file.toStdString());
        // These answers carry made-up sequence numbers, 999 and 1000, and both are acted on,
        // unlike the logout answers. The failure leaves the image path empty; the later success
        // sets it to the file sent, so the path is taken over only on success.
        f.ReplyTo<ZRLogic::UserManagerModifyUserIconEvent>(999, 1);
        QCOMPARE(f.prompts.Toasts().size(), 1);
        QCOMPARE(f.prompts.Toasts().at(0).text, QStringLiteral("Failed to modify the usericon of user!"));
        QVERIFY(bar->UserImagePath().isEmpty());
        f.ReplyTo<ZRLogic::UserManagerModifyUserIconEvent>(1000, 0);
        QCOMPARE(f.prompts.Toasts().at(1).text, QStringLiteral("Success to modify the usericon of user!"));
        QVERIFY(f.prompts.Toasts().at(1).success);
        QCOMPARE(bar->UserImagePath(), file);
    }

    void passwordChange()
    {
        TitleFixture f("corp-a");
        QWidget parent;
        auto* bar = new TitleBarWidget(&parent);
        f.window.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window.widget));
        QVERIFY(!bar->GetModifyPasswordDlg());

        // The account pop-up's entry opens the dialog: made once, shown modal every time.
        f.prompts.ExpectExec("ModifyUserPasswordDlg", 0);
        f.prompts.ExpectExec("ModifyUserPasswordDlg", 0);
        bar->OnUserInfo();
        Q_EMIT bar->GetUserInfoDlg()->SignalOpenModifyPassword();
        ModifyUserPasswordDlg* dialog = bar->GetModifyPasswordDlg();
        QVERIFY(dialog);
        Q_EMIT bar->GetUserInfoDlg()->SignalOpenModifyPassword();
        // The same pointer after the second request shows that the dialog is reused. Its getter
        // returned null before the first one.
        QCOMPARE(bar->GetModifyPasswordDlg(), dialog);
        QCOMPARE(f.prompts.ExecutedDialogs().size(), 2);

        // Sent: each password's MD5 digest, encrypted without a serial; never the password.
        Q_EMIT dialog->SignalModifyPassword("old-secret", "New-secret#2");
        QCOMPARE(f.logic.User().PasswordChanges().size(), size_t(1));
        const auto sent = f.logic.User().PasswordChanges().back();
        const auto md5 = [](const char* text) {
            return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
        };
        // Decrypts what was sent so it can be compared with the digest. The result is put in lower
        // case because toHex gives lower-case digits and the comparison is exact.
        const auto opened = [](const std::string& cipher) {
            return CryptoHelper::Instance()->DecryptDevicePassword(QString(), QString::fromStdString(cipher)).toLower();
        };
        QVERIFY(sent.first.find("old-secret") == std::string::npos);
        QCOMPARE(opened(sent.first), md5("old-secret"));
        QCOMPARE(opened(sent.second), md5("New-secret#2"));

        // The answers: a wrong old password is told in the dialog, another failure as a toast,
        // success asks the user to sign in again and logs out once that is accepted.
        f.ReplyTo<ZRLogic::UserManagerModifyPasswordEvent>(1, 10);
        QCOMPARE(dialog->findChild<QLabel*>("lbOldTip")->text(), QStringLiteral("Old password is invalid!"));
        QVERIFY(f.prompts.Toasts().isEmpty());
        f.ReplyTo<ZRLogic::UserManagerModifyPasswordEvent>(2, 7);
        QCOMPARE(f.prompts.Toasts().size(), 1);
        QCOMPARE(f.prompts.Toasts().at(0).text, QStringLiteral("Failed to modify the password!"));
        QCOMPARE(f.Count("Logout"), 0);
        // The answer to the box must be queued before the reply, since the box opens while the
        // reply is being handled. Accepting it is what leads to the single Logout call.
        f.prompts.ExpectMsgBox("Password is modified", 1);
        f.ReplyTo<ZRLogic::UserManagerModifyPasswordEvent>(3, 0);
        QCOMPARE(f.prompts.MsgBoxTexts(), QStringList{QStringLiteral("Password is modified, please login in again.")});
        QCOMPARE(f.Count("Logout"), 1);
        QVERIFY(f.prompts.Unexpected().isEmpty());
    }
};

// Runs all slots in one process, so the settings and client state set by one test remain until the
// next fixture replaces them.
QTEST_MAIN(TitleBarTest)
#include "TitleBarTest.moc"
