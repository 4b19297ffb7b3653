// The kit in the application core: the dialogs the application object makes and deletes, the
// forced-logout notice and the two-step login-mode question of QCommon.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ClientAppReset.h"
#include "Common/CallEventDlg.h"
#include "Common/ConfirmDlg.h"
#include "Common/NPromptDlg.h"
#include "Common/QCommon.h"
#include "Common/QGRTMsgBox.h"
#include "Common/SosAlarmDlg.h"
#include "FakeLogic.h"
#include "KitTestSupport.h"
#include "PromptAnswerer.h"
#include "TestWindows.h"

using kit_test::KitMainWindow;
using kit_test::ScriptedPresenter;

namespace {

// Prepared by SignedIn and expected again from the real Init(), so a changed wording in the
// application fails several tests at once.
const QString kElsewhere = QStringLiteral("Current account is login on the other place, prepare to logout...");
const QString kPasswordChanged =
    QStringLiteral("Password has been modified or other login exceptions, prepare to logout...");

// Reads what a dialog shows through the object name of its label. The lookup result is used
// unchecked, so the label must exist under that name.
QString Text(QWidget* dialog, const char* label)
{
    return dialog->findChild<QLabel*>(QString::fromLatin1(label))->text();
}

// The notice the application object prepares, over a recording main window.
struct SignedIn {
    // Stands in for a completed sign-in without running Init(). The body uses main and logic,
    // which are built by then because members are constructed in declaration order.
    SignedIn()
    {
        notice = new ConfirmDlg(main.Widget());
        notice->SetTitle(QStringLiteral("Prompt"));
        notice->SetText(kElsewhere);
        notice->HideCancelButton(true);
        theClientApp.m_pRemoteLoginDlg = notice;
        theClientApp.m_pDeviceManager = &logic.Device();
    }
    // The reset runs before any member is destroyed, so the main window, the notice and the fake
    // device manager still exist while the application object is reset.
    ~SignedIn() { ResetClientApp(); }

    // Declared first and so destroyed last: the skin pictures stay on disk as long as the window
    // and its dialogs live.
    kit_test::SkinSandbox sandbox;
    FakeLogic logic;
    KitMainWindow main;
    ConfirmDlg* notice = nullptr;  // a child of the main window
};

}  // namespace

// The tests share two global objects, theClientApp and QCommon::Instance(). Modal runs are
// answered by scripted actions queued beforehand, so each call under test returns with its dialogs
// already finished.
class KitWiringTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once for the whole class, so the QCommon object and the prompt it keeps carry over from
    // test to test.
    void initTestCase() { QCommon::Instance()->Init(); }
    // Qt Test calls this before every test function and every data row, so a restart flag or
    // window pointer left by one does not decide the next.
    void init() { ResetClientApp(); }

    void applicationObjectMakesAndDeletesTheKitsDialogs()
    {
        kit_test::SkinSandbox sandbox;
        FakeLogic logic;
        SpyFactory factory(&logic.Journal());
        PromptAnswerer prompts;
        // The answer has to be queued before Init(), which runs the login dialog itself. The
        // action sets the account hash in place of a real login.
        prompts.ExpectExec(QStringLiteral("LoginDlg"), QDialog::Accepted,
                           [](QDialog*) { theClientApp.m_strAccountHash = QStringLiteral("h"); });
        QVERIFY(theClientApp.Init());
        QCOMPARE(prompts.Unexpected(), QStringList());

        // The notice for an account signed in elsewhere: a hidden child of the main window.
        ConfirmDlg* notice = theClientApp.m_pRemoteLoginDlg;
        QVERIFY(notice);
        QCOMPARE(notice->parentWidget(), factory.mainWindow->Widget());
        QVERIFY(notice->isHidden());
        QCOMPARE(Text(notice, "labTitle"), QStringLiteral("Prompt"));
        QCOMPARE(Text(notice, "labText"), kElsewhere);
        QVERIFY(notice->findChild<QPushButton*>(QStringLiteral("btnCancel"))->isHidden());

        // The SOS and call dialogs: no parent, hidden; the call dialog observes the device
        // manager, registered after the pop-up and before the push message centre.
        QPointer<SosAlarmDlg> sos = theClientApp.m_pSosAlarmDlg;
        // A QPointer turns null when its object is destroyed. The checks after UnInit() therefore
        // prove the dialogs were deleted, not merely that the application object dropped its
        // pointers.
        QPointer<CallEventDlg> call = theClientApp.m_pCallEventDlg;
        QVERIFY(sos && call);
        QVERIFY(!sos->parent() && !call->parent());
        QVERIFY(sos->isHidden() && call->isHidden());
        const FakeJournal& journal = logic.Journal();
        const int popupMade = journal.IndexOf("factory:CreateMessageNotification");
        const int centreMade = journal.IndexOf("factory:CreatePushMessageCenter");
        const std::vector<std::string> entries = journal.Entries();
        int callObserves = -1;
        // Keeps the last observer registration between the two factory entries. With the pop-up at
        // 10, a registration at 12 and the centre at 14 the result is 12; with none it stays -1
        // and the check below fails.
        for (int i = popupMade; i < centreMade; ++i)
            if (entries[i] == "device:AddObserver")
                callObserves = i;
        QVERIFY(callObserves > popupMade);

        // Deleted after the pop-up and before the tree model, the call dialog stops observing
        // before the library goes.
        logic.Journal().Clear();
        // The journal was emptied just before, so the positions looked up below belong to the
        // teardown alone.
        theClientApp.UnInit();
        QVERIFY(!sos && !call);
        QVERIFY(!theClientApp.m_pSosAlarmDlg && !theClientApp.m_pCallEventDlg && !theClientApp.m_pRemoteLoginDlg);
        const int popupGone = journal.IndexOf("popup:deleted");
        const int callGone = journal.IndexOf("device:RemoveObserver");
        // The two entries must be neighbours, such as 3 and 4. The test for >= 0 matters: a
        // missing pop-up entry at -1 would otherwise match a removal at 0.
        QVERIFY(popupGone >= 0 && callGone == popupGone + 1);
        QVERIFY(callGone < journal.IndexOf("tree-model:deleted"));
        QVERIFY(callGone < journal.IndexOf("logic:UnInit"));
    }

    void forcedLogoutShowsTheNoticeOnce_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tourStops");
        QTest::newRow("8: elsewhere, the tour stops") << 8 << kElsewhere << 1;
        QTest::newRow("9: password changed, the tour stops") << 9 << kPasswordChanged << 1;
        QTest::newRow("5: the prepared text") << 5 << kElsewhere << 0;
    }
    void forcedLogoutShowsTheNoticeOnce()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(int, tourStops);
        SignedIn world;
        world.main.tour = true;
        ScriptedPresenter prompts;
        QString shown;
        bool restartWhileShown = false;
        prompts.Then([&](QDialog* d) {
            shown = Text(d, "labText");
            // Read inside the run, because the flag must already be set while the notice is open
            // and not only after it closes.
            restartWhileShown = theClientApp.m_bRestart;
            // Requests arriving while the notice is open are dropped.
            QCommon::Instance()->OnForceQuit(9);
            d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            return d->result();
        });
        // Returns only after the scripted action has finished. Had the nested request with code 9
        // opened a second notice, runs would be 2 here.
        QCommon::Instance()->OnForceQuit(code);
        QCOMPARE(prompts.runs, 1);
        QCOMPARE(prompts.lastDialog, QStringLiteral("ConfirmDlg"));
        QCOMPARE(shown, text);
        QVERIFY(restartWhileShown);
        // The tour stops without asking; nothing runs the asking exit.
        QCOMPARE(world.main.tourStops, tourStops);
        QCOMPARE(world.main.tourExits, 0);
        QCOMPARE(world.main.logouts, 1);
        // Later requests, direct or queued, do nothing.
        QCommon::Instance()->OnForceQuit(8);
        // If the signal is connected through the event queue, its slot runs only in
        // processEvents(), so the counts are compared after that.
        Q_EMIT QCommon::Instance()->SignalForceQuit(8);
        QCoreApplication::processEvents();
        QCOMPARE(prompts.runs, 1);
        QCOMPARE(world.main.logouts, 1);
    }

    void forcedLogoutClosesAnOpenModalBox()
    {
        SignedIn world;
        ScriptedPresenter prompts;
        int boxAnswer = -1;
        prompts.Then([&](QDialog* box) {
            // The message box runs for real; the forced logout arrives while it is open.
            QTimer::singleShot(0, box, [box] {
                // The timer fires only once box->exec() below turns its event loop, which
                // guarantees that the box is open when the logout arrives.
                QApplication::setActiveWindow(box);
                QCommon::Instance()->OnForceQuit(8);
            });
            return box->exec();
        });
        // Queued before the box is shown, since the box and the notice both run within the single
        // ShowMsgBox() call.
        prompts.ThenClick("btnOK");  // the notice
        boxAnswer = QCommon::ShowMsgBox(nullptr, QStringLiteral("Delete the picture?"), 3, -1);
        QCOMPARE(boxAnswer, 2);  // closed, not accepted
        QCOMPARE(prompts.runs, 2);
        QCOMPARE(world.main.logouts, 1);
        QVERIFY(theClientApp.m_bRestart);
    }

    void forcedLogoutWaitsForTheMainWindow()
    {
        kit_test::SkinSandbox sandbox;
        ScriptedPresenter prompts;
        // This test has a sandbox but no KitMainWindow. Both entry points must return without a
        // modal run and leave the restart flag unset.
        QCommon::Instance()->OnForceQuit(8);
        QCommon::Instance()->ForceLogoutWithPrompt();
        QCOMPARE(prompts.runs, 0);
        QVERIFY(!theClientApp.m_bRestart);
    }

    void loginModeQuestion_data()
    {
        QTest::addColumn<QStringList>("clicks");  // prompt button, then confirmation button
        QTest::addColumn<QString>("mode");
        // A row with one click expects the question to end at the first prompt. Only OK in both
        // dialogs leads to "compatible".
        QTest::newRow("cancel") << QStringList{QStringLiteral("btnCancel")} << "safe";
        QTest::newRow("close") << QStringList{QStringLiteral("btnClose")} << "safe";
        QTest::newRow("compatible, OK") << QStringList{QStringLiteral("btnOK"), QStringLiteral("btnOK")} << "compatible";
        QTest::newRow("compatible, cancel") << QStringList{QStringLiteral("btnOK"), QStringLiteral("btnCancel")}
                                            << "safe";
    }
    void loginModeQuestion()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, mode);
        SignedIn world;
        ScriptedPresenter prompts;
        QStringList dialogs;
        QString question;
        for (const QString& click : clicks) {
            // The click is captured by value because the action runs after the loop has ended; the
            // two result variables outlive the call and are captured by reference.
            prompts.Then([&dialogs, &question, click](QDialog* d) {
                dialogs << d->objectName();
                if (d->objectName() == QLatin1String("ConfirmDlg"))
                    question = Text(d, "labText");
                d->show();  // every run starts as a show
                d->findChild<QPushButton*>(click)->click();
                return d->result();
            });
        }
        QCommon::Instance()->OnParvixLoginModeSwitchDlg(QStringLiteral("SN-7"));
        // In the one-click rows this also proves that no confirmation followed: a second run would
        // find no action left and be counted as unexpected.
        QCOMPARE(prompts.unexpected, 0);
        QCOMPARE(dialogs.first(), QStringLiteral("NPromptDlg"));
        if (clicks.size() == 2) {
            QCOMPARE(dialogs.last(), QStringLiteral("ConfirmDlg"));
            QCOMPARE(question, QStringLiteral("Compatible mode is dangerous, continue to switch."));
        }
        // Declining is stored too: the cancelled rows expect the pair ("safe", true), not an
        // absent entry.
        QCOMPARE(world.logic.Device().StoredLoginMode("SN-7"), std::make_pair(mode.toStdString(), true));
    }

    void loginModeQuestionIsAskedAfreshEachTime()
    {
        SignedIn world;
        ScriptedPresenter prompts;
        NPromptDlg* asked = nullptr;
        prompts.Then([&asked](QDialog* d) {
            asked = static_cast<NPromptDlg*>(d);
            d->show();
            d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            // Returns 0 although OK was clicked. "compatible" is still expected below, so the
            // consent must come from the dialog's own state and not from the value of the run.
            return 0;
        });
        prompts.ThenClick("btnOK");
        QCommon::Instance()->OnParvixLoginModeSwitchDlg(QStringLiteral("SN-1"));
        QCOMPARE(world.logic.Device().StoredLoginMode("SN-1").first, std::string("compatible"));
        // The same prompt, closed by the window system this time: the earlier consent is gone.
        NPromptDlg* again = nullptr;
        prompts.Then([&again](QDialog* d) {
            again = static_cast<NPromptDlg*>(d);
            d->show();
            // Closes without touching a button, so nothing in this run overwrites an answer kept
            // from the first one.
            d->close();
            return d->result();
        });
        QCommon::Instance()->OnParvixLoginModeSwitchDlg(QStringLiteral("SN-2"));
        // The same object is asked twice, which is why an old consent could survive. The three
        // runs are prompt, confirmation and prompt; a leftover consent would add a fourth.
        QCOMPARE(again, asked);
        QCOMPARE(prompts.runs, 3);
        QCOMPARE(world.logic.Device().StoredLoginMode("SN-2").first, std::string("safe"));
    }
};

// Creates the QApplication the widgets need and runs the slots. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(KitWiringTest)
#include "KitWiringTest.moc"
