// The sign-in dialog over the fake logic library: what a person sees on each page after each
// answer of the cloud, what reaches the application object and SystemConfig.ini, and what the
// dialog asks of the user manager.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <cmath>
#include <sys/stat.h>

#include "Common/DeviceListPanel/ItemNoFocusDelegate.h"
#include "Common/LinkOpener.h"
#include "LoginFixture.h"
#include "MainFrame/AppWindowFactory.h"
#include "MainFrame/LoginDlg.h"
#include "MainFrame/LoginIdentity.h"
#include "System/TestVersionConfigs.h"
#include "SystemTrayDouble.h"
#include "SystemTrayMakerDouble.h"
#include "UrlOpenerDouble.h"
#include "WindowStackingDouble.h"
#include "CompositingDouble.h"
#include "desktop/Compositing.h"
#include "desktop/SystemTrayMaker.h"
#include "desktop/WindowStacking.h"

using namespace login_test;

namespace {

// Each test puts a LoginDlg over a Fixture whose fake logic library records the calls made to it,
// and plays the cloud by answering them with f.Reply(). A sign-in goes from page 0 to page 1 on
// LoginAccount, then its answer either returns to the form with a message or asks for
// GetCoreMiniAppList, whose answer accepts the dialog, fails back to the form or shows page 2.
// Outcomes are read from widgets found by object name, theClientApp, QSystem and SystemConfig.ini.
// Settings and doubles must be in place before the dialog is built, since its constructor already
// uses them.
const char kNetwork[] = "Network is abnormal,please check network!";

// Fills the two fields by setText(), which still makes the dialog update its buttons. The image
// code field is left alone, so tests in code mode fill it themselves.
void Type(LoginDlg* dialog, const QString& account, const QString& password)
{
    Child<QLineEdit>(dialog, "leUser")->setText(account);
    Child<QLineEdit>(dialog, "lePwd")->setText(password);
}

// Goes to the dialog itself, whichever field has the focus, and does not depend on btnLogin being
// enabled. sendEvent() delivers at once and does not take ownership, so the event can live on the
// stack.
void PressReturn(QWidget* dialog)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog, &press);
}

// Every field has its own value, so a mix-up on the way into theClientApp shows. The names there
// differ: strUserId ends up in m_strPushParam, strUuid in m_strUserName and strToken in
// m_strPassword.
void FillLogin(ZRLogic::UserManagerLoginAccountEvent& e)
{
    e.strUserId = "push-param";
    e.strUuid = "uuid-1";
    e.strSessionId = "session-1";
    e.strToken = "token-1";
    e.strUrl = "http://127.0.0.1/avatar.png";
    e.strNickname = "Nick";
}

// What of a label's text a person cannot read: empty when the text, wrapped at the label's width,
// lies whole inside what the label shows and the label lies whole inside its window; else what
// is cut.
QString CutOf(const QLabel* label)
{
    // The text is laid out again in the label's own width with its own alignment. Too many lines
    // make the result higher than the label and one overlong word makes it wider; either way it is
    // no longer contained. A text that needs 40 pixels of height in a label of 24 is reported with
    // both sizes.
    const QRect shown = label->contentsRect();
    const QRect text =
        label->fontMetrics().boundingRect(shown, Qt::TextWordWrap | int(label->alignment()), label->text());
    if (!shown.contains(text))
        return QStringLiteral("\"%1\" needs %2x%3 in %4x%5")
            .arg(label->text())
            .arg(text.width())
            .arg(text.height())
            .arg(shown.width())
            .arg(shown.height());
    // A label can hold its whole text and still be pushed past the window's edge, so its rectangle
    // is checked in window coordinates too.
    const QRect inWindow(label->mapTo(label->window(), QPoint(0, 0)), label->size());
    if (!label->window()->rect().contains(inWindow))
        return QStringLiteral("\"%1\" lies partly outside its window").arg(label->text());
    return QString();
}

// The program's style sheet and a language's translations, as the program starts with them,
// while it lives.
class Edition {
public:
    // A constructor cannot return a failure, so the caller has to check Ready() before relying on
    // the style or the language. Build it before the dialog, which then has both from the start.
    explicit Edition(const QString& language)
    {
        const QString bin = QCoreApplication::applicationDirPath();
        QFile sheet(bin + QStringLiteral("/Skin/theme1/veskPro.qss"));
        // The chain stops at the first failure, so a translation that did not load is not
        // installed. The sheet stays open for the readAll() below.
        m_ready = sheet.open(QIODevice::ReadOnly | QIODevice::Text) &&
                  m_translator.load(bin + QStringLiteral("/veskPro_") + language + QStringLiteral(".qm")) &&
                  QCoreApplication::installTranslator(&m_translator);
        if (m_ready)
            qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }
    // Also right when Ready() is false: removing a translator that was not installed does nothing,
    // and an empty style sheet brings back the plain look for the next test.
    ~Edition()
    {
        QCoreApplication::removeTranslator(&m_translator);
        qApp->setStyleSheet(QString());
    }
    bool Ready() const { return m_ready; }

private:
    // The application keeps only a pointer to an installed translator, so it has to live as long
    // as the Edition.
    QTranslator m_translator;
    bool m_ready = false;
};

// Read and write for the owner, which is 0600 in the form Mode() is compared with.
QFile::Permissions OwnerOnly()
{
    return QFile::ReadOwner | QFile::WriteOwner;
}

// Stands in for the program's window factory and counts how often a dialog is asked for. The
// dialog has no parent, and the test deletes it through theClientApp.
class TestFactory : public AppWindowFactory {
public:
    QDialog* CreateTestVersionConfigs() override
    {
        ++created;
        auto* dialog = new QDialog;
        // ExpectExec() is given this same object name, so the two must stay equal.
        dialog->setObjectName(QStringLiteral("TestVersionConfigs"));
        return dialog;
    }
    int created = 0;
};

}  // namespace

// There is no init() here: each test builds its own Fixture first and the dialog after it. Locals
// are destroyed in reverse order, so the dialog goes while the fake library and the doubles it
// uses are still there.
class LoginDlgTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsOnAnEmptyFormAndAsksForTheVersion()
    {
        Fixture f;
        LoginDlg dialog(nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("LoginDlg"));
        QCOMPARE(Page(&dialog), 0);
        // This is the base size; the height checks in the other tests add to these 420.
        QCOMPARE(dialog.size(), QSize(320, 420));
        QCOMPARE(Text(&dialog, "leUser"), QString());
        QVERIFY(!Child<QCheckBox>(&dialog, "cbAutoLogin")->isChecked());
        QVERIFY(!Child<QPushButton>(&dialog, "btnLogin")->isEnabled());
        // isHidden() tells whether a widget was itself hidden. isVisible() would be false for
        // every child here, because the dialog is not shown.
        QVERIFY(Child<QWidget>(&dialog, "wgtImgCode")->isHidden());
        QVERIFY(Child<QPushButton>(&dialog, "btnBack")->isHidden());
        QVERIFY(Child<QPushButton>(&dialog, "btnUserNameClear")->isHidden());
        QCOMPARE(Text(&dialog, "btnLogin"), QStringLiteral("Login"));
        QCOMPARE(Child<QLineEdit>(&dialog, "lePwd")->echoMode(), QLineEdit::Password);
        // The question is asked by the constructor, before any input. A remembered login waits for
        // its answer.
        QCOMPARE(f.logic.User().Core().Calls("GetLatestVersion").at(0).args, std::string("true"));
        QVERIFY(f.logic.User().Core().Observers().size() >= 1);

        // Both fields filled enable Login; the clear buttons follow the texts.
        Type(&dialog, "alice", "pw");
        QVERIFY(Child<QPushButton>(&dialog, "btnLogin")->isEnabled());
        QVERIFY(!Child<QPushButton>(&dialog, "btnUserNameClear")->isHidden());
        Child<QPushButton>(&dialog, "btnPwdClear")->click();
        QCOMPARE(Text(&dialog, "lePwd"), QString());
        // Emptying one field through its clear button has to turn Login off just as editing the
        // field does.
        QVERIFY(!Child<QPushButton>(&dialog, "btnLogin")->isEnabled());

        // The eye shows the password and back.
        Child<QPushButton>(&dialog, "btnPwdVisible")->click();
        QCOMPARE(Child<QLineEdit>(&dialog, "lePwd")->echoMode(), QLineEdit::Normal);
        QCOMPARE(Text(&dialog, "btnPwdVisible"), QString(QChar(0xE6D3)));
        Child<QPushButton>(&dialog, "btnPwdVisible")->click();
        QCOMPARE(Child<QLineEdit>(&dialog, "lePwd")->echoMode(), QLineEdit::Password);
        if (qEnvironmentVariableIsSet("VESK_SHOTS_DIR"))
            dialog.grab().save(qEnvironmentVariable("VESK_SHOTS_DIR") + "/login-form.png");
    }

    // Once its window is on the screen the dialog comes to the front: into the stay-on-top band,
    // back to the normal order, raised. Nothing is asked before it is shown, and a later show
    // asks nothing again.
    void comesToTheFrontOnceItsWindowIsShown()
    {
        Fixture f;
        // Installs the double on construction and takes it away on destruction. It is declared
        // before the dialog, so the double outlives it even when a check fails and returns early.
        struct Installed {
            desktop::WindowStackingDouble stacking;
            Installed() { desktop::WindowStacking::Install(&stacking); }
            ~Installed() { desktop::WindowStacking::Install(nullptr); }
        } installed;
        const desktop::WindowStackingDouble& stacking = installed.stacking;
        LoginDlg dialog(nullptr);
        // Lets anything the constructor may have posted run first, so an empty list means that
        // nothing was asked and not that it is still waiting.
        QCoreApplication::processEvents();
        QVERIFY(stacking.Calls().isEmpty());

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The dialog acts only after its window is on the screen, through the event loop, so the
        // result is polled for.
        QTRY_COMPARE_WITH_TIMEOUT(stacking.BroughtToFront(&dialog), 1, 30000);
        QCOMPARE(stacking.StayOnTopHistory(&dialog), (QList<bool>{true, false}));
        const auto calls = stacking.Calls();
        // Two changes of the stay-on-top state and one raise, with the raise last.
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls.last().kind, desktop::WindowStackingDouble::Call::BringToFront);
        // The order is changed through WindowStacking only. Doing it with Qt's window flags would
        // hide the window, since setWindowFlags() hides a shown widget.
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        dialog.hide();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // There is no event to wait for when nothing should happen. The zero timer is started
        // after the second show(), and waiting for it gives a call posted by that show() the time
        // to arrive before the count is read.
        bool settled = false;
        QTimer::singleShot(0, &dialog, [&settled] { settled = true; });
        QTRY_VERIFY_WITH_TIMEOUT(settled, 30000);
        QCOMPARE(stacking.Calls().size(), 3);
    }

    // The account list under "leUser" draws its rows without a focus frame.
    void accountCompleterRowsDrawNoFocusFrame()
    {
        Fixture f;
        LoginDlg dialog(nullptr);
        QCompleter* completer = Child<QLineEdit>(&dialog, "leUser")->completer();
        QVERIFY(completer);
        QAbstractItemView* popup = completer->popup();
        QCOMPARE(popup->objectName(), QStringLiteral("loginView"));
        // The cast gives null for another kind of delegate, so a popup left with the default one
        // fails here.
        auto* delegate = qobject_cast<ItemNoFocusDelegate*>(popup->itemDelegate());
        QVERIFY(delegate);
        // As a child of the popup the delegate is deleted together with it.
        QCOMPARE(delegate->parent(), popup);
    }

    void emptyFieldsSendNothingEvenOnReturn()
    {
        Fixture f;
        LoginDlg dialog(nullptr);
        Type(&dialog, "alice", "");
        // Login is disabled with an empty password, but Return reaches the dialog without the
        // button, so the dialog has to check the fields itself.
        PressReturn(&dialog);
        QCOMPARE(Text(&dialog, "labTip"), QStringLiteral("Please enter account or password!"));
        QCOMPARE(f.Count("LoginAccount"), 0);
        QCOMPARE(Page(&dialog), 0);
    }

    // Answers 3 to 7 empty the password field. Answers 1 and 19 are shown as network trouble,
    // which says nothing about the password, so it stays for another try.
    void signInAnswers_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("passwordCleared");
        QTest::newRow("3 wrong password") << 3 << "Username or password is error!" << true;
        QTest::newRow("4 change password") << 4 << "Login failed, please modify password!" << true;
        QTest::newRow("5 too frequent") << 5 << "Frequent operation. Please try again later!" << true;
        QTest::newRow("6 ip locked") << 6 << "Client IP is locked." << true;
        QTest::newRow("7 account locked")
            << 7 << "You have tried error password too many times,the account will be locked 5 minutes!" << true;
        QTest::newRow("1 transport") << 1 << kNetwork << false;
        QTest::newRow("19 other") << 19 << kNetwork << false;
    }
    void signInAnswers()
    {
        QFETCH(int, result);
        QFETCH(QString, message);
        QFETCH(bool, passwordCleared);
        Fixture f;
        LoginDlg dialog(nullptr);
        Type(&dialog, "alice", "secret");
        Child<QPushButton>(&dialog, "btnLogin")->click();
        QCOMPARE(Page(&dialog), 1);
        QCOMPARE(Text(&dialog, "labLoging"), QStringLiteral("Loging"));
        QCOMPARE(f.logic.User().Core().Calls("LoginAccount").at(0).args, std::string("|alice|true"));

        f.Reply<ZRLogic::UserManagerLoginAccountEvent>("LoginAccount", result);
        QCOMPARE(Page(&dialog), 0);
        QCOMPARE(Text(&dialog, "labTip"), message);
        QCOMPARE(Text(&dialog, "lePwd"), passwordCleared ? QString() : QStringLiteral("secret"));
        // Of these answers only 6 opens the image code row and asks for a picture.
        const bool codeMode = result == 6;
        QCOMPARE(!Child<QWidget>(&dialog, "wgtImgCode")->isHidden(), codeMode);
        // The form grows by what the message takes beyond its first line, no more.
        QCOMPARE(dialog.height(), (codeMode ? 470 : 420) + Child<QLabel>(&dialog, "labTip")->minimumHeight() - 24);
        QCOMPARE(f.Count("GetImageValidCode"), codeMode ? 1 : 0);
        // Width and height of the wanted picture, the same 51 by 34 that imageCodeRound() answers
        // with.
        if (codeMode)
            QCOMPARE(f.logic.User().Core().Calls("GetImageValidCode").at(0).args, std::string("51|34"));
        // A refused sign-in must leave no trace in the application object, nor go on to ask for
        // organisations.
        QVERIFY(!theClientApp.m_bLogin);
        QCOMPARE(f.Count("GetCoreMiniAppList"), 0);
    }

    // Every message of the sign-in is read whole, in each language the program ships and with or
    // without a compositor (the card is narrower with one): the message line wraps and takes the
    // lines its text needs, the form grows by them, and no row of the form is pushed out of the
    // window or covered. A shorter message gives the room back.
    void everySignInMessageIsShownWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("composited");
        for (const char* language : {"en", "zh_CN"}) {
            // newRow() copies the tag, so the temporary string behind qPrintable() may end with
            // the statement. Two languages with two desktops each make four rows.
            QTest::newRow(qPrintable(QStringLiteral("%1, composited").arg(language))) << language << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, plain X11").arg(language))) << language << false;
        }
    }
    void everySignInMessageIsShownWhole()
    {
        QFETCH(QString, language);
        QFETCH(bool, composited);
        desktop::CompositingDouble compositing(composited);
        desktop::Compositing::Install(&compositing);
        // Declared after the double, so it runs before the double is destroyed, also when a check
        // returns early.
        const auto uninstall = qScopeGuard([] { desktop::Compositing::Install(nullptr); });
        Edition edition(language);
        QVERIFY(edition.Ready());
        Fixture f;
        LoginDlg dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* tip = Child<QLabel>(&dialog, "labTip");
        // Run after each message. The checks inside return from the lambda only, so after a
        // failure the loop goes on, and the text given with the answer tells which message it was.
        const auto check = [&](const QString& answer) {
            // A new text posts a layout request. Sending the posted events applies it, so the
            // geometry below is the new one.
            QCoreApplication::sendPostedEvents();
            QVERIFY2(!tip->text().isEmpty(), qPrintable(answer));
            QCOMPARE(Page(&dialog), 0);
            QVERIFY2(CutOf(tip).isEmpty(), qPrintable(answer + ": " + CutOf(tip)));
            // The rows below keep their place under the message and inside the window.
            const QRect account = Child<QWidget>(&dialog, "wgtUsr")->geometry();
            // bottom() is the last pixel row that belongs to the label, so a strict comparison
            // already excludes any overlap.
            QVERIFY2(tip->geometry().bottom() < account.top(), qPrintable(answer));
            auto* login = Child<QPushButton>(&dialog, "btnLogin");
            // The button is nested in other widgets, so its place is translated to the dialog
            // before it is compared with the dialog's rectangle.
            QVERIFY2(dialog.rect().contains(QRect(login->mapTo(&dialog, QPoint(0, 0)), login->size())),
                     qPrintable(answer));
            const bool codeMode = !Child<QWidget>(&dialog, "wgtImgCode")->isHidden();
            // Uses the height the line really has, where signInAnswers() uses the minimum it asks
            // for, so a layout that squeezes or stretches the line fails here.
            QCOMPARE(dialog.height(), (codeMode ? 470 : 420) + tip->height() - 24);
        };
        // The first message comes from the form itself and needs no answer from the library.
        Type(&dialog, "alice", "");
        PressReturn(&dialog);
        check(QStringLiteral("empty password"));
        // 6 has to come last: it opens the code row, and from then on a click verifies the code
        // first and sends no LoginAccount to reply to. Having 1 after 7 also makes the message
        // change once the line has grown for a long text.
        for (int result : {3, 4, 5, 7, 1, 6}) {
            const QString answer = QStringLiteral("answer %1").arg(result);
            Type(&dialog, "alice", "secret");
            Child<QPushButton>(&dialog, "btnLogin")->click();
            QCOMPARE(Page(&dialog), 1);
            f.Reply<ZRLogic::UserManagerLoginAccountEvent>("LoginAccount", result);
            check(answer);
            if (result == 7 && qEnvironmentVariableIsSet("VESK_SHOTS_DIR"))
                dialog.grab().save(qEnvironmentVariable("VESK_SHOTS_DIR") + "/login-answer7-" + language + ".png");
        }
        // The next sign-in clears the message and gives its room back.
        Child<QLineEdit>(&dialog, "leVerifyCode")->setText("1234");
        Type(&dialog, "alice", "secret");
        Child<QPushButton>(&dialog, "btnLogin")->click();
        // Answer 6 left the form in code mode, so the click has sent the code. Accepting it starts
        // the sign-in without another click and removes the code row.
        f.Reply<ZRLogic::UserManagerVerifyImageValidCodeEvent>("VerifyImageValidCode", 0);
        QCOMPARE(Page(&dialog), 1);
        QCOMPARE(tip->text(), QString());
        QCOMPARE(tip->minimumHeight(), 24);
        // Both additions are gone: no code row, and a message line back at 24, so 420 + 24 - 24.
        QCOMPARE(dialog.height(), 420);
    }

    void aSignInThatCannotBePostedStaysOnTheForm()
    {
        Fixture f;
        // Here the call itself fails, so no event will follow. The dialog must return to the form
        // from the return value alone, or it would stay on the signing-in page.
        f.logic.User().Core().SetAnswer("LoginAccount", -1);
        LoginDlg dialog(nullptr);
        Type(&dialog, "alice", "secret");
        Child<QPushButton>(&dialog, "btnLogin")->click();
        QCOMPARE(Page(&dialog), 0);
        QCOMPARE(Text(&dialog, "labTip"), QString::fromLatin1(kNetwork));
        QCOMPARE(Text(&dialog, "lePwd"), QStringLiteral("secret"));
    }

    void successFillsTheSessionRemembersTheLoginAndAcceptsWithTheOrganisations()
    {
        Fixture f;
        // A copied settings file readable by others: the remembered password must not stay so.
        f.sandbox.WritePublicFile("SystemConfig.ini", "[NormalConfig]\nAskExitChoice=1\n");
        QFile::setPermissions(f.sandbox.PublicDir() + "/SystemConfig.ini",
                              OwnerOnly() | QFile::ReadGroup | QFile::ReadOther);
        // The file was written after the Fixture had set up the settings, so they have to be read
        // again before the dialog is built.
        SettingsSandbox::ReloadSettings();
        LoginDlg dialog(nullptr);
        // "%1" and "%2" are place markers of QString::arg(); a password that was passed through it
        // would not come back unchanged below.
        Type(&dialog, "alice@example.com", "p%1a%2ss");
        Child<QCheckBox>(&dialog, "cbAutoLogin")->setChecked(true);
        Child<QPushButton>(&dialog, "btnLogin")->click();
        // Result 0 with the filled fields is a successful sign-in, and the dialog handles it at
        // once, so the checks follow without waiting.
        f.Reply<ZRLogic::UserManagerLoginAccountEvent>("LoginAccount", 0, FillLogin);

        QVERIFY(theClientApp.m_bLogin);
        QVERIFY(!theClientApp.m_bBeforeLogin);
        QVERIFY(!theClientApp.m_bLogReport);
        QCOMPARE(theClientApp.m_strPushParam, QStringLiteral("push-param"));
        QCOMPARE(theClientApp.m_strUserName, QStringLiteral("uuid-1"));
        QCOMPARE(theClientApp.m_strSessionId, QStringLiteral("session-1"));
        QCOMPARE(theClientApp.m_strPassword, QStringLiteral("token-1"));
        QCOMPARE(theClientApp.m_strIconUrl, QStringLiteral("http://127.0.0.1/avatar.png"));
        QCOMPARE(theClientApp.m_strNickName, QStringLiteral("Nick"));
        QCOMPARE(theClientApp.m_strAccount, QStringLiteral("alice@example.com"));
        // The first three characters stay, and "ce@" gives way to four stars.
        QCOMPARE(theClientApp.m_strShowAccount, QStringLiteral("ali****example.com"));
        QCOMPARE(theClientApp.m_strAccountHash, LoginIdentity::AccountHash("alice@example.com"));
        QCOMPARE(f.logic.User().Core().Calls("GetCoreMiniAppList").at(0).args, std::string("uuid-1"));
        QCOMPARE(Page(&dialog), 1);

        // SystemConfig.ini: owner only, the account remembered, the password only as cipher text.
        const QString file = f.sandbox.PublicDir() + "/SystemConfig.ini";
        // The file already existed and was readable by others, so saving has to narrow its
        // permissions; creating new files with 0600 would not be enough.
        QCOMPARE(Mode(file), 0600);
        const QByteArray text = f.sandbox.ReadPublicFile("SystemConfig.ini");
        QVERIFY(!text.contains("p%1a%2ss"));
        QSettings ini(file, QSettings::IniFormat);
        QCOMPARE(ini.value("LoginConfig/CurrentAccount").toString(), QStringLiteral("alice@example.com"));
        // Decrypting takes the same machine id and account as encrypting, so the round trip proves
        // that both went into the stored text.
        QCOMPARE(LoginIdentity::DecryptPassword(f.machine.Id(), "alice@example.com",
                                                ini.value("LoginConfig/CurrentPassword").toString()),
                 QStringLiteral("p%1a%2ss"));
        // The fixture's clock counts milliseconds and the log seconds. The clock moves only when a
        // test advances it, so the values can be compared exactly.
        QCOMPARE(QSystem::Instance()->LoginLog.value("alice@example.com"), uint(f.clock.NowMs() / 1000));

        // Return on the signing-in page sends nothing more.
        PressReturn(&dialog);
        QCOMPARE(f.Count("LoginAccount"), 1);

        f.Reply<ZRLogic::UserManagerGetCoreMiniAppListEvent>(
            "GetCoreMiniAppList", 0, [](ZRLogic::UserManagerGetCoreMiniAppListEvent& e) {
                // B stands before A on purpose: the list has to reach theClientApp in the order of
                // the answer, not sorted.
                e.vecCorpInfo = {Corp("corp-b", "B"), Corp("corp-a", "A")};
            });
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(theClientApp.m_vecCorpInfo.size(), size_t(2));
        QCOMPARE(theClientApp.m_vecCorpInfo.at(0).strCorpId, std::string("corp-b"));
    }

    void organisationListFailureOrNoneAndBack()
    {
        Fixture f;
        LoginDlg dialog(nullptr);
        Type(&dialog, "alice", "secret");
        Child<QPushButton>(&dialog, "btnLogin")->click();
        f.Reply<ZRLogic::UserManagerLoginAccountEvent>("LoginAccount", 0, FillLogin);
        // The sign-in succeeded but its organisation list did not arrive. That counts as a failure
        // of the whole, with the form and the network message again.
        f.Reply<ZRLogic::UserManagerGetCoreMiniAppListEvent>("GetCoreMiniAppList", 1);
        QCOMPARE(Page(&dialog), 0);
        QCOMPARE(Text(&dialog, "labTip"), QString::fromLatin1(kNetwork));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        // Signed in again: no organisation → the prompt page with Back; Return there sends nothing.
        Child<QPushButton>(&dialog, "btnLogin")->click();
        f.Reply<ZRLogic::UserManagerLoginAccountEvent>("LoginAccount", 0, FillLogin);
        // No fill function is given, so the answer succeeds with an empty list. That is a
        // different case from the failed list above and leads to page 2 instead of the form.
        f.Reply<ZRLogic::UserManagerGetCoreMiniAppListEvent>("GetCoreMiniAppList", 0);
        QCOMPARE(Page(&dialog), 2);
        QCOMPARE(Text(&dialog, "labPrompt"), QStringLiteral("Please create enterprise first"));
        QVERIFY(!Child<QPushButton>(&dialog, "btnBack")->isHidden());
        PressReturn(&dialog);
        // The two are the clicks on Login above; Return on the prompt page has added none. The
        // second click could only work because the password was kept after the failed list.
        QCOMPARE(f.Count("LoginAccount"), 2);

        Child<QPushButton>(&dialog, "btnBack")->click();
        QCOMPARE(Page(&dialog), 0);
        QVERIFY(Child<QPushButton>(&dialog, "btnBack")->isHidden());
        // The sign-in had succeeded, so going back has to end that session in the library too.
        QCOMPARE(f.Count("Logout"), 1);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void cancelDropsTheLateAnswer()
    {
        Fixture f;
        LoginDlg dialog(nullptr);
        Type(&dialog, "alice", "secret");
        Child<QPushButton>(&dialog, "btnLogin")->click();
        Child<QPushButton>(&dialog, "btnCancelLogin")->click();
        QCOMPARE(f.Count("Logout"), 1);
        QCOMPARE(Page(&dialog), 0);
        // The answer is a full success that arrives after the cancel. Taking it would sign in a
        // person who is already back on the form, so it must neither fill theClientApp nor ask for
        // the organisations.
        f.Reply<ZRLogic::UserManagerLoginAccountEvent>("LoginAccount", 0, FillLogin);
        QVERIFY(!theClientApp.m_bLogin);
        QCOMPARE(f.Count("GetCoreMiniAppList"), 0);
        QCOMPARE(Page(&dialog), 0);
    }

    void imageCodeRound()
    {
        Fixture f;
        LoginDlg dialog(nullptr);
        Type(&dialog, "alice", "wrong");
        Child<QPushButton>(&dialog, "btnLogin")->click();
        // Answer 6 opens the code row and empties the password, which is why it is typed again
        // further down.
        f.Reply<ZRLogic::UserManagerLoginAccountEvent>("LoginAccount", 6);
        QImage picture(51, 34, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        {
            // The buffer lives in its own block, so it is closed and gone before the bytes are
            // used.
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
        }
        f.Reply<ZRLogic::UserManagerGetImageValidCodeEvent>(
            "GetImageValidCode", 0, [&](ZRLogic::UserManagerGetImageValidCodeEvent& e) {
                e.strImageId = "key-1";
                // The picture travels as base64 text of a PNG file, and the id beside it is sent
                // back with the typed code.
                e.strImageData = png.toBase64().toStdString();
            });
        const QPixmap* shown = Child<QLabel>(&dialog, "labVerifyCode")->pixmap();
        // A null pointer means that no picture was set, and a null pixmap that the data could not
        // be decoded; both have to be excluded.
        QVERIFY(shown && !shown->isNull());

        // The code row must be filled before Login is enabled.
        Child<QLineEdit>(&dialog, "lePwd")->setText("right");
        // Account and password are filled, but in code mode the third field counts as well.
        QVERIFY(!Child<QPushButton>(&dialog, "btnLogin")->isEnabled());
        Child<QLineEdit>(&dialog, "leVerifyCode")->setText("abcd");
        QVERIFY(Child<QPushButton>(&dialog, "btnLogin")->isEnabled());

        // A wrong code: toast, fresh picture, empty code field.
        Child<QPushButton>(&dialog, "btnLogin")->click();
        QCOMPARE(f.logic.User().Core().Calls("VerifyImageValidCode").at(0).args, std::string("key-1|abcd"));
        f.Reply<ZRLogic::UserManagerVerifyImageValidCodeEvent>("VerifyImageValidCode", 13);
        QCOMPARE(f.prompts.Toasts().size(), 1);
        QCOMPARE(f.prompts.Toasts().at(0).text, QStringLiteral("Image code is error,please enter again!"));
        QVERIFY(!f.prompts.Toasts().at(0).success);
        // The first request came from answer 6 and the second from the wrong code, so a refused
        // code is never tried again on the old picture.
        QCOMPARE(f.Count("GetImageValidCode"), 2);
        QCOMPARE(Text(&dialog, "leVerifyCode"), QString());

        // An expired code has its own message; a failed picture a failure toast.
        Child<QLineEdit>(&dialog, "leVerifyCode")->setText("efgh");
        PressReturn(&dialog);
        f.Reply<ZRLogic::UserManagerVerifyImageValidCodeEvent>("VerifyImageValidCode", 14);
        QCOMPARE(f.prompts.Toasts().at(1).text, QStringLiteral("Image code expired,please enter again!"));
        // Answers the request for a new picture that the expired code caused. Its toast is the
        // third one, after the two for the refused codes.
        f.Reply<ZRLogic::UserManagerGetImageValidCodeEvent>("GetImageValidCode", 1);
        QCOMPARE(f.prompts.Toasts().at(2).text, QStringLiteral("Failed to get image code!"));

        // The right code signs in at once, without another click.
        Child<QLineEdit>(&dialog, "leVerifyCode")->setText("good");
        PressReturn(&dialog);
        // Still only the first attempt: Return has sent the code, and the sign-in waits until the
        // code is accepted.
        QCOMPARE(f.Count("LoginAccount"), 1);
        f.Reply<ZRLogic::UserManagerVerifyImageValidCodeEvent>("VerifyImageValidCode", 0);
        // The accepted code alone has sent the second sign-in.
        QCOMPARE(f.Count("LoginAccount"), 2);
        QCOMPARE(Page(&dialog), 1);
        QVERIFY(Child<QWidget>(&dialog, "wgtImgCode")->isHidden());
        QCOMPARE(f.prompts.Unexpected(), QStringList());
    }

    // The password is stored encrypted for one machine id, and "machineId" is the id of the
    // machine the dialog runs on. The forced update row has the right machine, so only the update
    // can hold the sign-in back there.
    void rememberedLoginSignsInByItselfOnlyOnTheSameMachine_data()
    {
        QTest::addColumn<QString>("machineId");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("signsIn");
        QTest::newRow("same machine") << "0123456789abcdef0123456789abcdef" << false << true;
        QTest::newRow("forced update") << "0123456789abcdef0123456789abcdef" << true << false;
        QTest::newRow("another machine") << "fedcba9876543210fedcba9876543210" << false << false;
    }
    void rememberedLoginSignsInByItselfOnlyOnTheSameMachine()
    {
        QFETCH(QString, machineId);
        QFETCH(bool, forced);
        QFETCH(bool, signsIn);
        Fixture f(machineId);
        // Encrypted with the id of the first two rows in every case. In the last row the dialog
        // decrypts with another id, gets nothing usable and leaves the field empty.
        const QString cipher =
            LoginIdentity::EncryptPassword("0123456789abcdef0123456789abcdef", "13800001111", "secret");
        f.sandbox.WritePublicFile("SystemConfig.ini", "[LoginConfig]\nAutoLogin=1\nCurrentAccount=13800001111\n"
                                                      "CurrentPassword=" +
                                                          cipher.toUtf8() + "\nAccountList=13800001111, bob\n");
        SettingsSandbox::ReloadSettings();
        // The running version, which the answer below is measured against: 1.0.0 is the same and
        // 9.0.0 is newer.
        QSystem::Instance()->m_strVersion = "1.0.0";
        LoginDlg dialog(nullptr);
        QCOMPARE(Text(&dialog, "leUser"), QStringLiteral("13800001111"));
        QVERIFY(Child<QCheckBox>(&dialog, "cbAutoLogin")->isChecked());
        // The condition groups as (signsIn || forced): a forced update stops the sign-in but not
        // the filling of the field.
        QCOMPARE(Text(&dialog, "lePwd"), signsIn || forced ? QStringLiteral("secret") : QString());
        // Nothing is sent yet although all is filled in, because the dialog first waits to hear
        // whether an update is forced.
        QCOMPARE(f.Count("LoginAccount"), 0);

        f.Reply<ZRLogic::UserManagerGetLatestVersionEvent>(
            "GetLatestVersion", 0, [&](ZRLogic::UserManagerGetLatestVersionEvent& e) {
                e.strNewVersion = forced ? "9.0.0" : "1.0.0";
                e.strForce = forced ? "true" : "false";
            });
        // The version answer sets the remembered login going, without a click.
        QCOMPARE(f.Count("LoginAccount"), signsIn ? 1 : 0);
        QCOMPARE(Page(&dialog), signsIn ? 1 : 0);
    }

    void testConfigurationOpensOnTheSixthRightReleaseOfATestBuild_data()
    {
        QTest::addColumn<bool>("testBuild");
        QTest::newRow("test build") << true;
        QTest::newRow("release build") << false;
    }
    void testConfigurationOpensOnTheSixthRightReleaseOfATestBuild()
    {
        QFETCH(bool, testBuild);
        Fixture f;
        TestFactory factory;
        // Keeps the factory that was there, to be put back before the local one is destroyed.
        AppWindowFactory* previous = AppWindowFactory::Install(&factory);
        QSystem::Instance()->TestVersion = testBuild;
        LoginDlg dialog(nullptr);
        auto release = [&] {
            // Sent as a release alone. The released button is named, and the set of buttons still
            // held is empty.
            QMouseEvent e(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog, &e);
        };
        // Registered only for a test build, so a release build has no dialog to expect.
        if (testBuild)
            f.prompts.ExpectExec("TestVersionConfigs", QDialog::Rejected);
        for (int i = 0; i < 5; ++i)
            release();
        // Five releases are one too few in both builds.
        QCOMPARE(factory.created, 0);
        release();
        QCOMPARE(factory.created, testBuild ? 1 : 0);
        // A release after two seconds starts counting again.
        f.clock.Advance(2000);
        // After the pause the count begins anew, so five more releases again stop one short of six
        // and the number of dialogs run stays the same.
        for (int i = 0; i < 5; ++i)
            release();
        QCOMPARE(f.prompts.ExecutedDialogs().size(), testBuild ? 1 : 0);
        AppWindowFactory::Install(previous);
        // The dialog has no parent and theClientApp keeps it, so the test deletes it and clears
        // the pointer for the tests that follow. In the release build the pointer is null and the
        // delete does nothing.
        delete theClientApp.m_pTestVersionConfigs;
        theClientApp.m_pTestVersionConfigs = nullptr;
    }

    // Nothing installed: the sixth right-button release runs the program's own test-version
    // dialog, made without a parent and kept in the application object.
    void sixthRightReleaseRunsTheProgramsOwnTestConfiguration()
    {
        Fixture f;
        QSystem::Instance()->TestVersion = true;
        LoginDlg dialog(nullptr);
        QDialog* shown = nullptr;
        // The callback only notes which dialog was run. The pointer stays valid after the run
        // because theClientApp still holds the dialog.
        f.prompts.ExpectExec("TestVersionConfigs", QDialog::Rejected, [&shown](QDialog* d) { shown = d; });
        for (int i = 0; i < 6; ++i) {
            QMouseEvent e(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog, &e);
        }
        QCOMPARE(f.prompts.Pending(), 0);
        // The object name alone would also fit the double of TestFactory; the cast makes sure that
        // it is the real class.
        QVERIFY(qobject_cast<TestVersionConfigs*>(shown));
        QCOMPARE(shown, theClientApp.m_pTestVersionConfigs);
        QVERIFY(!shown->parent());
        delete theClientApp.m_pTestVersionConfigs;
        theClientApp.m_pTestVersionConfigs = nullptr;
    }

    void trayMenuFollowsTheWindowAndExitRejects()
    {
        Fixture f;
        // The argument tells whether the login window is shown; it decides between the hide and
        // the show entry, while "Exit" follows either.
        const auto shown = LoginDlg::TrayMenuItems(true);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).first, QStringLiteral("Hide Login"));
        QCOMPARE(shown.at(0).second, int(LoginDlg::kTrayHide));
        QCOMPARE(shown.at(1).first, QStringLiteral("Exit"));
        const auto hidden = LoginDlg::TrayMenuItems(false);
        QCOMPARE(hidden.at(0).first, QStringLiteral("Show Login"));
        QCOMPARE(hidden.at(0).second, int(LoginDlg::kTrayShow));

        LoginDlg dialog(nullptr);
        Type(&dialog, "alice", "secret");
        dialog.show();
        // Exit has to leave no typed password behind and to end the dialog as rejected, so the
        // caller does not take it for a sign-in.
        dialog.RunTrayAction(LoginDlg::kTrayExit);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(Text(&dialog, "lePwd"), QString());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // The tray icon's menu is data the desktop opens: it offers what fits the moment, a chosen
    // entry acts, and without a tray nothing shows while the dialog stays usable.
    void trayIconOffersItsMenuAndActs()
    {
        Fixture f;
        desktop::SystemTrayMakerDouble maker(true);
        // The dialog makes its tray icon when it is built, so the maker has to be installed
        // before.
        desktop::SystemTrayMaker* previous = desktop::SystemTrayMaker::Install(&maker);
        {
            LoginDlg dialog(nullptr);
            desktop::SystemTrayDouble* tray = maker.Last();
            QVERIFY(tray);
            QCOMPARE(tray->Shows(), 1);
            const auto offered = tray->OpenMenu();
            // The dialog has not been shown yet, so the menu is the one for a hidden window.
            QCOMPARE(offered, LoginDlg::TrayMenu(false));
            QCOMPARE(offered.at(0).text, QStringLiteral("Show Login"));
            QVERIFY(tray->Choose(LoginDlg::kTrayShow));
            QVERIFY(dialog.isVisible());
            // The menu is put together each time it is opened, so the same icon now offers the
            // opposite entry.
            QCOMPARE(tray->OpenMenu().at(0).text, QStringLiteral("Hide Login"));
            QVERIFY(tray->Choose(LoginDlg::kTrayHide));
            // Hiding from the tray minimises the window, and a double click on the icon brings it
            // back from there.
            QVERIFY(dialog.isMinimized());
            QVERIFY(tray->Click(QSystemTrayIcon::DoubleClick));
            QVERIFY(!dialog.isMinimized());
        }
        maker.SetAvailable(false);
        {
            LoginDlg dialog(nullptr);
            QVERIFY(!maker.Last()->IsVisible());
            dialog.show();
            QVERIFY(dialog.isVisible());
        }
        desktop::SystemTrayMaker::Install(previous);
    }

    // Sign-up, password reset and the enterprise site open in the browser at the cloud's web
    // root; without a server address there is no web address, and nothing leaves the program.
    // The two links are as wide as their texts: nothing of "Forget Password" or "New User
    // Register" is cut off.
    void theLinksShowTheirWholeText()
    {
        Fixture f;
        LoginDlg dialog(nullptr);
        for (const char* name : {"btnRegister", "btnForgetPwd"}) {
            auto* link = Child<QPushButton>(&dialog, name);
            // An empty text would fit any width, so it is ruled out before the widths are
            // compared.
            QVERIFY2(!link->text().isEmpty(), name);
            QVERIFY2(link->width() >= link->fontMetrics().horizontalAdvance(link->text()), name);
        }
    }

    // The band picture spans the card, with or without a compositor: without one the card takes
    // the shadow's room and the band widens with it, so no strip of the card shows beside it.
    void theBandSpansTheCardWithOrWithoutACompositor_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::newRow("composited desktop") << true;
        QTest::newRow("plain X11") << false;
    }
    void theBandSpansTheCardWithOrWithoutACompositor()
    {
        QFETCH(bool, composited);
        desktop::CompositingDouble compositing(composited);
        desktop::Compositing::Install(&compositing);
        const auto uninstall = qScopeGuard([] { desktop::Compositing::Install(nullptr); });
        // The band picture is read from the program folder's skin.
        const QString previousFolder = QDir::currentPath();
        // The dialog finds the picture by a path relative to the working folder. The guard returns
        // to the old folder even when a check fails.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        const auto back = qScopeGuard([previousFolder] { QDir::setCurrent(previousFolder); });
        Fixture f;
        LoginDlg dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* card = Child<QWidget>(&dialog, "wgtBG");
        auto* band = Child<QLabel>(&dialog, "labBg");
        // For a dialog of 320 by 420 the card is 300 by 400 with a compositor, leaving 10 pixels
        // on each side for the shadow, and the full 320 by 420 without one.
        QCOMPARE(card->geometry(), composited ? dialog.rect().adjusted(10, 10, -10, -10) : dialog.rect());
        QCOMPARE(band->geometry(), QRect(0, 0, card->width(), 220));
        // Near the card's right edge, above the form, the band's blue shows.
        const QImage image = card->grab().toImage();
        // Three pixels from the edge is x = 317 on the wide card, which a band still 300 wide
        // would not reach.
        const QColor edge = image.pixelColor(card->width() - 3, 40);
        // On white or grey, blue and red are about equal, so a lead of more than 60 can only come
        // from the picture.
        QVERIFY2(edge.blue() > edge.red() + 60, qPrintable(edge.name()));
    }

    // The message line is readable on the band picture behind it: with the program's style
    // sheet its colour stands at least 4.5:1 against every pixel of the picture under the line.
    void theMessageLineIsReadableOnTheBand()
    {
        const QString bin = QCoreApplication::applicationDirPath();
        QFile sheet(bin + QStringLiteral("/Skin/theme1/veskPro.qss"));
        QVERIFY2(sheet.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(sheet.fileName()));
        const QImage band(bin + QStringLiteral("/Skin/theme1/login/bg_login.png"));
        QVERIFY(!band.isNull());
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        Fixture f;
        LoginDlg dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* tip = Child<QLabel>(&dialog, "labTip");
        auto* bg = Child<QLabel>(&dialog, "labBg");
        // Read after the dialog is shown, when the style sheet has been applied to the label and
        // its palette.
        const QColor text = tip->palette().color(tip->foregroundRole());
        // The two labels need not share a parent, so their places are compared on the screen. The
        // difference is where the line begins on the picture.
        const QPoint at = tip->mapToGlobal(QPoint(0, 0)) - bg->mapToGlobal(QPoint(0, 0));
        const QRect under = QRect(at, tip->size()).intersected(band.rect());
        // With nothing under the line the loops would not run and the test would pass on the
        // starting value.
        QVERIFY(!under.isEmpty());
        // Relative luminance as WCAG defines it: each channel is made linear first and then
        // weighted, which gives 0 for black and 1 for white.
        const auto luminance = [](const QColor& c) {
            const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        // The highest ratio there is, white on black: (1 + 0.05) / (0 + 0.05) = 21.
        double worst = 21.0;
        for (int y = under.top(); y <= under.bottom(); ++y) {
            for (int x = under.left(); x <= under.right(); ++x) {
                const double a = luminance(text);
                const double b = luminance(QColor(band.pixel(x, y)));
                // The lighter of the two goes on top, so the ratio is at least 1 whichever is the
                // text. White text reaches 4.5 on a background of luminance 0.183, as 1.05 / 0.233
                // is 4.5. The lowest ratio is kept, so one bad pixel is enough to fail.
                worst = qMin(worst, (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05));
            }
        }
        QVERIFY2(worst >= 4.5, qPrintable(QStringLiteral("%1 on the band: %2:1").arg(text.name()).arg(worst)));
    }

    void accountPagesOpenInTheBrowser()
    {
        Fixture f;
        desktop::UrlOpenerDouble opener;
        // Catches the addresses, so the test opens no browser.
        desktop::UrlOpener* previous = LinkOpener::Install(&opener);
        QSystem* system = QSystem::Instance();
        system->ServerAddress = QStringLiteral("cloud.example.com");
        system->ServerPort = 8443;
        system->Https = true;
        LoginDlg dialog(nullptr);
        Child<QPushButton>(&dialog, "btnRegister")->click();
        Child<QPushButton>(&dialog, "btnForgetPwd")->click();
        Child<QPushButton>(&dialog, "btnCreate")->click();
        // With no server address the fourth click must open nothing, so the list below still has
        // three entries.
        system->ServerAddress.clear();
        Child<QPushButton>(&dialog, "btnRegister")->click();
        // Put back before the comparison: a failed QCOMPARE returns from the test, and the local
        // opener would otherwise stay installed after its end.
        LinkOpener::Install(previous);
        QCOMPARE(opener.Opened(), (QList<QUrl>{QUrl("https://cloud.example.com:8443/sign-up?client=pro"),
                                               QUrl("https://cloud.example.com:8443/reset-pwd?client=pro"),
                                               QUrl("https://cloud.example.com:8443/")}));
    }
};

// All tests run in one process with one QApplication, which is why style sheets, doubles and the
// working folder have to be put back by the test that changes them.
QTEST_MAIN(LoginDlgTest)
#include "LoginDlgTest.moc"
