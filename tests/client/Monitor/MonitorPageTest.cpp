// The monitor page with its sub-pages stood in for: the bar and the stack, the tree refresh and
// its states (answers delivered from the device manager's own thread), the confirmation while a
// live window is open, switching sub-modules with and without a channel (64-bit ids included),
// the new-alarm dot, and the traffic of the main window passed on to the right page.
#include <QCheckBox>
#include <algorithm>
#include <QImage>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <memory>

#include "DeviceManagerEvents.h"
#include "LogCapture.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/DeferredDeviceConfigPage.h"
#include "Monitor/Monitor.h"
#include "Monitor/MonitorTabBG.h"
#include "PageStandIns.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "TreeWidgets.h"

namespace {

// Cut to 32 bits this id would become 7, still a plausible channel, so the tests compare the full
// decimal text 4294967303 in the page log. A narrowing anywhere on the way to the live page then
// shows up as a different string.
constexpr int64_t kBigChannel = (int64_t(1) << 32) + 7;  // low 32 bits: 7

// Builds the answer's payload only. Whether the load succeeded is the separate result code given
// to Respond, so the same payload serves for success and failure. The caller owns the event and
// hands it on to Respond.
std::unique_ptr<ZRLogic::ZRLogicEvent> CorpAnswer(int departments)
{
    auto e = std::make_unique<ZRLogic::DeviceManagerChangeCorpEvent>();
    e->iDeptListSize = departments;
    return e;
}

// Each entry is the organisation id and a flag joined by a bar, in the order sent. The tests
// expect "corp-1|true" for a refresh after a successful load, and "corp-1|false" for a first load
// or one after a failure.
QStringList ChangeCorpCalls(OrgFakeDeviceManager& dm)
{
    QStringList out;
    for (const FakeCall& call : dm.Core().Calls("ChangeCorp"))
        out << QString::fromStdString(call.args);
    return out;
}

// Walks only the rows directly under the root, so departments nested in others are not counted.
// That is enough to tell a filled tree from an emptied one, where the count is 0.
int DepartmentRows(const QAbstractItemModel& model)
{
    int n = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        n += model.index(row, 0).data(RoleNodeType).toInt() == NodeGroup ? 1 : 0;
    return n;
}

// The monitor page over the small organisation, with stand-in pages and a prompt answerer.
struct Fixture {
    TreeWidgets org;
    PageLog log;
    StandInFactory factory{&log};
    PromptAnswerer prompts;
    Monitor monitor;

    // The stack exists only once the monitor is built, so it is handed to the log here. A
    // PlayChannel logged before this point would report page -1.
    Fixture() { log.stack = monitor.Stack(); }
    // The static casts here and in Alarm() hold only because StandInFactory made these pages. With
    // another factory installed they would be undefined behaviour.
    LiveStandIn& Live() { return *static_cast<LiveStandIn*>(monitor.GetRealMonitor()); }
    AlarmStandIn& Alarm() { return *static_cast<AlarmStandIn*>(monitor.GetAlarmMessage()); }
    OrgFakeDeviceManager& Dm() { return org.harness.dm; }
    // The organisation is set and its load answered with `result`.
    void Loaded(int result)
    {
        monitor.ChangeCorp(QStringLiteral("corp-1"));
        Dm().Respond(CorpAnswer(2), result);
        // Waiting for delivery does not by itself run this thread's event loop. The QTRY_COMPARE
        // below does, so work queued for the monitor gets its turn before the state is judged.
        Dm().Core().WaitDelivered();
        // The states as the tests see them: 0 before any request, 1 while a load runs, 2 after
        // result 0, -1 after any other result. A failed check here returns from Loaded only, and
        // the calling test runs on.
        QTRY_COMPARE(monitor.RefreshState(), result == 0 ? 2 : -1);
    }
    int Current() const { return monitor.Stack()->currentIndex(); }
    // The index of the highlighted button, -1 for none.
    int Highlighted() const
    {
        // Asks the bar which button it holds as current, which is a different question from
        // isChecked() on the button. Tests of page switching check both, so that the bar and the
        // buttons cannot drift apart unnoticed.
        for (int i = 0; i < 5; ++i) {
            if (monitor.TabBar()->CurrentButton() == monitor.Button(i))
                return i;
        }
        return -1;
    }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows its
// namesake reads with QFETCH. Each test builds its own monitor, so page, state and log start
// afresh; only the locale, the sandbox and process-wide singletons carry over. The usual pattern
// is to reach a starting state, clear the log, act once, and compare the whole list of calls,
// which checks their order and number as well as their presence.
class MonitorPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // Lives from before the first test until cleanupTestCase, so every Fixture is made and
        // destroyed within its lifetime.
        m_sandbox = std::make_unique<SettingsSandbox>();
    }
    void cleanupTestCase() { m_sandbox.reset(); }

    // Fixes the page numbers that the other tests use bare: 0 live view, 1 playback, 2 alarms, 3
    // device configuration, 4 settings.
    void buildsFivePagesAndShowsLiveView()
    {
        Fixture f;
        const char* names[] = {"pgReal", "pgRecord", "pgMessage", "pgDeviceConfig", "pgMonitorConfig"};
        QCOMPARE(f.monitor.Stack()->count(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(f.monitor.Stack()->widget(i)->objectName(), QString(names[i]));
        // IDeviceConfigPage is not itself a widget, so the stack holds what its PageWidget()
        // returns.
        QCOMPARE(f.monitor.Stack()->widget(3), f.monitor.GetDeviceConfig()->PageWidget());
        QCOMPARE(f.monitor.Stack()->widget(4), static_cast<QWidget*>(f.monitor.GetMonitorConfig()));
        QCOMPARE(f.Current(), 0);
        QVERIFY(f.monitor.Button(0)->isChecked());
        QCOMPARE(f.Highlighted(), 0);
        // Building the page activates the live view and does nothing else: the playback and alarm
        // pages hear nothing, and no tree is reset.
        QCOMPARE(f.log.calls, QStringList({"live:SetPageActive 1"}));
        QCOMPARE(f.monitor.RefreshState(), 0);
        QVERIFY(f.monitor.CorpId().isEmpty());
        // The bar: fixed width, five 66 x 80 buttons without text; the dot on the alarm button.
        QCOMPARE(f.monitor.TabBar()->maximumWidth(), 66);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(f.monitor.Button(i)->size(), QSize(66, 80));
            QVERIFY(f.monitor.Button(i)->text().isEmpty());
        }
        QCOMPARE(f.monitor.AlarmNewPointWidget()->parentWidget(), static_cast<QWidget*>(f.monitor.Button(2)));
        // The position is relative to the button, which is the dot's parent, so the dot covers x
        // 40 to 47 and y 17 to 24 of the 66 x 80 area.
        QCOMPARE(f.monitor.AlarmNewPointWidget()->geometry(), QRect(40, 17, 8, 8));
        // The monitor is not shown in this test, so isVisible() would be false whatever the dot's
        // own state. isHidden() reads that state alone.
        QVERIFY(f.monitor.AlarmNewPointWidget()->isHidden());
        // It watches the device manager while it lives, and no longer.
        const auto observers = f.Dm().Core().Observers();
        QVERIFY(std::find(observers.begin(), observers.end(), &f.monitor) != observers.end());
    }

    void stopsWatchingWhenDeleted()
    {
        TreeWidgets org;
        PageLog log;
        StandInFactory factory(&log);
        auto monitor = std::make_unique<Monitor>();
        // The address is taken as an observer pointer while the object lives, because converting
        // to a base class may shift it. After the reset it is only compared with the list and
        // never followed.
        ZRLogic::IZRLogicObserver* observer = monitor.get();
        monitor.reset();
        const auto observers = org.harness.dm.Core().Observers();
        QVERIFY(std::find(observers.begin(), observers.end(), observer) == observers.end());
    }

    // The refresh command from a page's tree, by the state of the last load and whether a live
    // window plays.
    void refreshCommand_data()
    {
        QTest::addColumn<int>("lastResult");  // -2: a load is still running
        QTest::addColumn<bool>("liveOpen");
        // Since 0 stands for "no prompt", this column works only while kRefused and kAccepted are
        // both non-zero.
        QTest::addColumn<int>("answer");        // 0: no prompt expected
        QTest::addColumn<QString>("request");   // the ChangeCorp sent, empty for none
        QTest::addColumn<int>("stateAfter");
        // A live window is open in this row as well, yet no prompt is expected: a running load
        // makes the refresh be dropped before the question is asked.
        QTest::newRow("load running") << -2 << true << 0 << "" << 1;
        QTest::newRow("after success") << 0 << false << 0 << "corp-1|true" << 1;
        QTest::newRow("after failure") << 5 << false << 0 << "corp-1|false" << 1;
        QTest::newRow("live open, cancel") << 0 << true << int(ModalPrompts::kRefused) << "" << 2;
        QTest::newRow("live open, ok") << 0 << true << int(ModalPrompts::kAccepted) << "corp-1|true" << 1;
    }
    void refreshCommand()
    {
        QFETCH(int, lastResult);
        QFETCH(bool, liveOpen);
        QFETCH(int, answer);
        QFETCH(QString, request);
        QFETCH(int, stateAfter);
        Fixture f;
        if (lastResult == -2)
            f.monitor.ChangeCorp(QStringLiteral("corp-1"));
        else
            f.Loaded(lastResult);
        // Puts departments into the shared tree, so that a count of 0 after the refresh proves it
        // was emptied. The check on departmentsBefore guards against a tree that was empty all
        // along.
        f.org.harness.Load();  // the tree as the load left it
        // The dot is switched on first so that both outcomes can be seen: a refresh that goes
        // through turns it off, a dropped or cancelled one leaves it on.
        f.monitor.OnViewCommon(QStringLiteral("ViewCmd-AlarmModuleRedDot"), QStringLiteral("show"));
        f.Live().open = liveOpen;
        if (answer)
            f.prompts.ExpectMsgBox(QStringLiteral("Refresh device will pause the video, continue?"), answer);
        const int requestsBefore = f.Dm().Core().CallCount("ChangeCorp");
        const int departmentsBefore = DepartmentRows(f.org.harness.model);
        QVERIFY(departmentsBefore > 0);
        f.log.calls.clear();
        LogCapture logLines;

        // As a page passes it on from its tree.
        emit f.Live().SignalViewCommon(QStringLiteral("ViewCmd-RefreshTreeBtn"), QString());

        // The checks follow the emit without running the event loop, so the monitor must handle
        // the signal, prompt included, before emit returns.
        QCOMPARE(f.prompts.Pending(), 0);
        QCOMPARE(f.prompts.MsgBoxTexts().size(), answer ? 1 : 0);
        QCOMPARE(f.monitor.RefreshState(), stateAfter);
        const QStringList calls = ChangeCorpCalls(f.Dm());
        if (request.isEmpty()) {
            QCOMPARE(calls.size(), requestsBefore);
            QVERIFY(f.log.calls.isEmpty());  // the pages are left as they were
            QVERIFY(f.monitor.AlarmNewPoint());
            QVERIFY(f.monitor.AlarmNewPointWidget()->isVisibleTo(&f.monitor));
            QCOMPARE(DepartmentRows(f.org.harness.model), departmentsBefore);
        } else {
            QCOMPARE(calls.size(), requestsBefore + 1);
            QCOMPARE(calls.last(), request);
            QVERIFY(!f.monitor.AlarmNewPoint());
            QVERIFY(f.monitor.AlarmNewPointWidget()->isHidden());
            QCOMPARE(DepartmentRows(f.org.harness.model), 0);  // the shared tree was emptied
            // All three trees go to state 0 before any page is reset. There is no
            // "config:LoadPage" and no change of active page here, which sets a refresh apart from
            // a ChangeCorp call.
            QCOMPARE(f.log.calls, QStringList({"live:SetLeftBarMode 0", "playback:InitTreeState 0",
                                               "alarm:InitTreeState 0", "live:ResetPage", "playback:Reset",
                                               "alarm:Reset"}));
        }
        // Only the refresh dropped because of a running load leaves this log line. The cancelled
        // one changes nothing either, but must not log it.
        QCOMPARE(logLines.With("ignore refresh").size(), size_t(lastResult == -2 ? 1 : 0));
        if (lastResult == -2)
            QCOMPARE(logLines.With("ignore refresh").front().substr(0, 2), std::string("5 "));
    }

    // A request that could not be posted gets no answer: the load counts as failed at once, the
    // trees show the failure, and the next refresh is not ignored.
    void refreshNotPostedFailsAtOnce()
    {
        Fixture f;
        // A return of -1 from the device manager means the request was not taken. No event will
        // follow, so the state is compared at once instead of being waited for.
        f.Dm().Core().SetAnswer("ChangeCorp", -1);
        f.monitor.ChangeCorp(QStringLiteral("corp-1"));
        QCOMPARE(f.monitor.RefreshState(), -1);
        QVERIFY(f.log.calls.contains("live:SetLeftBarMode 2"));
        QVERIFY(f.log.calls.contains("playback:InitTreeState 2"));
        QVERIFY(f.log.calls.contains("alarm:InitTreeState 2"));
        // State 0 must not appear at all: with no answer to come, nothing would ever move the
        // trees out of it.
        QVERIFY(!f.log.calls.contains("live:SetLeftBarMode 0"));

        // Any return but the failing one serves here; 77 counts as a request that was posted, and
        // the state goes to 1.
        f.Dm().Core().SetAnswer("ChangeCorp", 77);
        f.monitor.OnViewCommon(QStringLiteral("ViewCmd-RefreshTreeBtn"), QString());
        // The second request carries false too, because the load before it failed.
        QCOMPARE(ChangeCorpCalls(f.Dm()), QStringList({"corp-1|false", "corp-1|false"}));
        QCOMPARE(f.monitor.RefreshState(), 1);
        QVERIFY(f.log.calls.endsWith("alarm:Reset"));
        QVERIFY(f.log.calls.contains("live:SetLeftBarMode 0"));
    }

    // Every answer counts, whichever state it finds; the department count plays no part.
    void answersSetTheState_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("departments");
        QTest::addColumn<int>("state");
        QTest::newRow("success") << 0 << 3 << 2;
        QTest::newRow("success, no department") << 0 << 0 << 2;
        QTest::newRow("failure") << 1 << 3 << -1;
        QTest::newRow("timeout") << 4 << 0 << -1;
    }
    void answersSetTheState()
    {
        QFETCH(int, result);
        QFETCH(int, departments);
        QFETCH(int, state);
        Fixture f;
        f.monitor.ChangeCorp(QStringLiteral("corp-1"));
        QCOMPARE(f.monitor.RefreshState(), 1);
        f.Dm().Respond(CorpAnswer(departments), result);
        f.Dm().Core().WaitDelivered();
        QTRY_COMPARE(f.monitor.RefreshState(), state);
        // An answer nobody waits for still moves the state.
        f.Dm().Respond(CorpAnswer(departments), result == 0 ? 1 : 0);
        f.Dm().Core().WaitDelivered();
        // The second answer is the opposite of the first: a row with result 0 gets 1 and goes from
        // 2 to -1, a failed row gets 0 and goes from -1 to 2. No request lies between the two.
        QTRY_COMPARE(f.monitor.RefreshState(), result == 0 ? -1 : 2);
    }

    // Unlike the refresh command, a change of organisation is not dropped while a load runs: the
    // second request goes out and its id replaces the first. Page 1 and the dot are set beforehand
    // so that the return to page 0 and the hiding of the dot are real changes.
    void changeCorpWhileLoadingSendsAtOnceAndShowsLiveView()
    {
        Fixture f;
        f.monitor.ChangeCorp(QStringLiteral("corp-1"));
        f.monitor.OnShowView(1);
        f.monitor.OnViewCommon(QStringLiteral("ViewCmd-AlarmModuleRedDot"), QStringLiteral("show"));
        QCOMPARE(f.Current(), 1);
        f.log.calls.clear();

        f.monitor.ChangeCorp(QStringLiteral("corp-2"));

        QCOMPARE(ChangeCorpCalls(f.Dm()), QStringList({"corp-1|false", "corp-2|false"}));
        QCOMPARE(f.monitor.CorpId(), QStringLiteral("corp-2"));
        QCOMPARE(f.monitor.RefreshState(), 1);
        QVERIFY(f.monitor.AlarmNewPointWidget()->isHidden());
        QCOMPARE(f.Current(), 0);
        QVERIFY(f.monitor.Button(0)->isChecked());
        QCOMPARE(f.Highlighted(), 0);
        // The tree first, then the web page, then the live view.
        QCOMPARE(f.log.calls.indexOf("alarm:Reset") < f.log.calls.indexOf("config:LoadPage"), true);
        QVERIFY(f.log.calls.endsWith("live:SetPageActive 1"));
    }

    // OnShowView from the playback page (index 1).
    void showView_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<qint64>("channel");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QStringList>("calls");
        // The three calls that leave playback active. OnShowView is expected to tell the pages
        // twice, so every row lists its trio two times, and a change in that number fails the
        // comparison.
        const QStringList fromPlayback{"live:SetPageActive 0", "playback:SetActive 1", "alarm:SetActive 0"};
        QTest::newRow("live only") << 0 << qint64(-1) << 0
                                   << QStringList({"live:SetPageActive 1", "playback:SetActive 0", "alarm:SetActive 0",
                                                   "live:SetPageActive 1", "playback:SetActive 0", "alarm:SetActive 0"});
        // "at page 1" is the point of this row: the channel is requested while the playback page
        // is still current, before the stack moves to the live view.
        QTest::newRow("live with channel 12")
            << 0 << qint64(12) << 0
            << QStringList({"live:PlayChannel 12 at page 1", "live:SetPageActive 1", "playback:SetActive 0",
                            "alarm:SetActive 0", "live:SetPageActive 1", "playback:SetActive 0", "alarm:SetActive 0"});
        QTest::newRow("live with a channel above 2^32")
            << 0 << qint64(kBigChannel) << 0
            << QStringList({"live:PlayChannel 4294967303 at page 1", "live:SetPageActive 1", "playback:SetActive 0",
                            "alarm:SetActive 0", "live:SetPageActive 1", "playback:SetActive 0", "alarm:SetActive 0"});
        QTest::newRow("alarm, channel ignored")
            << 2 << qint64(12) << 2
            << QStringList({"live:SetPageActive 0", "playback:SetActive 0", "alarm:SetActive 1", "live:SetPageActive 0",
                            "playback:SetActive 0", "alarm:SetActive 1"});
        // Pages 3 and 4 have no active flag of their own in the log, so showing the device
        // configuration appears only as the other three being switched off.
        QTest::newRow("device configuration") << 3 << qint64(-1) << 3
                                              << QStringList({"live:SetPageActive 0", "playback:SetActive 0",
                                                              "alarm:SetActive 0", "live:SetPageActive 0",
                                                              "playback:SetActive 0", "alarm:SetActive 0"});
        // An index that matches no page leaves page 1 current, and the channel 12 given with it is
        // not played.
        QTest::newRow("7: the current page again") << 7 << qint64(12) << 1 << (fromPlayback + fromPlayback);
        QTest::newRow("-1: the current page again") << -1 << qint64(-1) << 1 << (fromPlayback + fromPlayback);
    }
    void showView()
    {
        QFETCH(int, view);
        QFETCH(qint64, channel);
        QFETCH(int, shown);
        QFETCH(QStringList, calls);
        Fixture f;
        f.monitor.OnShowView(1);
        f.log.calls.clear();
        f.monitor.OnShowView(view, channel);
        QCOMPARE(f.Current(), shown);
        QCOMPARE(f.log.calls, calls);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(f.monitor.Button(i)->isChecked(), i == shown);
        QCOMPARE(f.Highlighted(), shown);
    }

    // The alarm page asks for a channel in live view with its full 64-bit id.
    void alarmPageAsksForLiveView()
    {
        Fixture f;
        f.monitor.OnShowView(2);
        f.log.calls.clear();
        emit f.Alarm().SignalShowView(0, kBigChannel);
        // The channel is again asked for before the switch, so the log reads page 2, the alarm
        // page, although the live view is current by the time emit returns.
        QCOMPARE(f.log.calls.first(), QStringLiteral("live:PlayChannel 4294967303 at page 2"));
        QCOMPARE(f.Current(), 0);
    }

    // Showing the settings page, by call or by a click, fills its controls from the settings.
    void settingsPageIsFilledWhenShown()
    {
        Fixture f;
        f.monitor.resize(1100, 800);
        f.monitor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.monitor));
        auto* prompt = f.monitor.GetMonitorConfig()->findChild<QCheckBox*>(QStringLiteral("ckbNewMessage"));
        QVERIFY(prompt);
        // The setting belongs to a process-wide object, so it outlasts this Fixture. Using true
        // for the first visit and false for the second means that a checkbox filled only once
        // would fail the second check.
        QSystem::Instance()->MessagePrompt = true;
        f.monitor.OnShowView(4);
        QCOMPARE(f.Current(), 4);
        QVERIFY(prompt->isChecked());

        // Leaves the settings page so that the click below is a real switch back to it.
        f.monitor.OnShowView(0);
        QSystem::Instance()->MessagePrompt = false;
        f.monitor.Button(4)->click();
        QCOMPARE(f.Current(), 4);
        QVERIFY(!prompt->isChecked());
        QCOMPARE(f.Highlighted(), 4);
        // A click on another button switches there and tells the pages.
        f.log.calls.clear();
        f.monitor.Button(1)->click();
        QCOMPARE(f.Current(), 1);
        QCOMPARE(f.Highlighted(), 1);
        // A click tells the pages once, whereas OnShowView does so twice.
        QCOMPARE(f.log.calls, QStringList({"live:SetPageActive 0", "playback:SetActive 1", "alarm:SetActive 0"}));
    }

    void alarmDot_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("param");
        QTest::addColumn<bool>("after");
        QTest::newRow("show") << false << "ViewCmd-AlarmModuleRedDot" << "show" << true;
        QTest::newRow("hide") << true << "ViewCmd-AlarmModuleRedDot" << "hide" << false;
        // The parameter is matched by exact case: "Show" is neither "show" nor "hide", so the dot
        // stays as it was.
        QTest::newRow("other parameter keeps it shown") << true << "ViewCmd-AlarmModuleRedDot" << "Show" << true;
        QTest::newRow("other parameter keeps it hidden") << false << "ViewCmd-AlarmModuleRedDot" << "" << false;
        QTest::newRow("other command") << false << "ViewCmd-Other" << "show" << false;
    }
    void alarmDot()
    {
        QFETCH(bool, before);
        QFETCH(QString, command);
        QFETCH(QString, param);
        QFETCH(bool, after);
        Fixture f;
        // Needed for the isVisible() check below, which is true only when the dot and all its
        // parents are shown. The dot sits in the bar, so it can be seen from any page.
        f.monitor.show();
        f.monitor.OnShowView(4);  // whatever page is current
        if (before)
            f.monitor.OnViewCommon(QStringLiteral("ViewCmd-AlarmModuleRedDot"), QStringLiteral("show"));
        // Taken before the command so that the test can show the dot commands never start a load
        // of their own.
        const int requests = f.Dm().Core().CallCount("ChangeCorp");
        // As the shared tree model sends it.
        emit f.org.harness.model.SignalViewCommon(command, param);
        QCOMPARE(f.monitor.AlarmNewPoint(), after);
        QCOMPARE(f.monitor.AlarmNewPointWidget()->isVisible(), after);
        QCOMPARE(f.Dm().Core().CallCount("ChangeCorp"), requests);
        QCOMPARE(f.Current(), 4);
    }

    void queryAlarmRecordSwitchesFirstThenOpens()
    {
        Fixture f;
        MessageInfo_t msg;
        msg.iChannelUID = (int64_t(1) << 33) + 1;
        // This is 2^53 + 1, which a double cannot hold: passing through one would give ...992. The
        // channel id, 2^33 + 1, does the same job for a cut to 32 bits, which would leave 1.
        msg.iMsgId = 9007199254740993LL;
        msg.strToken = QStringLiteral("tok-9");
        msg.iMsgTime = 1700000000;
        f.log.calls.clear();
        f.monitor.QueryAlarmRecord(msg);
        QCOMPARE(f.Current(), 2);
        // Opening the message has to be the very last call, after the alarm page was made active,
        // or the switch could still act on the page once the message is open.
        QCOMPARE(f.log.calls.last(),
                 QStringLiteral("alarm:OpenAlarmMessage 8589934593 9007199254740993 tok-9 1700000000"));
        QVERIFY(f.log.calls.indexOf("alarm:SetActive 1") < f.log.calls.size() - 1);
    }

    void mainWindowTrafficReachesThePages()
    {
        Fixture f;
        f.monitor.OnShowView(2);
        f.log.calls.clear();
        MessageInfo_t msg;
        msg.iMsgId = 41;
        f.monitor.AddAlarmMessage(msg);
        f.monitor.PushSilenceMessage(QStringLiteral("{\"a\":1}"));
        f.monitor.MoveFloatWidgets();
        f.monitor.ResetModule();
        // Alarms go to the alarm page alone, and the silent message reaches the configuration page
        // as the same text. Moving the float widgets reaches three pages, the live one through
        // ReLayoutVideo. ResetModule resets those three without putting any tree into the loading
        // state, then activates the live view.
        QCOMPARE(f.log.calls, QStringList({"alarm:AddAlarmMessage 41", "config:PushSilenceMessage {\"a\":1}",
                                           "live:ReLayoutVideo", "playback:UpdatePopupPosition",
                                           "alarm:UpdatePopupPosition", "live:ResetPage", "playback:Reset",
                                           "alarm:Reset", "live:SetPageActive 1"}));
        QCOMPARE(f.Current(), 0);
        QCOMPARE(f.Highlighted(), 0);
        QVERIFY(f.monitor.Button(0)->isChecked());
    }

    // The bar joins the highlighted button to the page with a concave corner above and below its
    // right end.
    void barJoinsTheHighlightedButtonToThePage()
    {
        Fixture f;
        f.monitor.resize(699, 665);
        f.monitor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.monitor));
        f.monitor.OnShowView(2);
        // Widget coordinates are used below as image pixels, which holds at a device pixel ratio
        // of 1.
        QImage bar = f.monitor.TabBar()->grab().toImage();
        bar.save(QStringLiteral("monitor_bar.png"));
        const QRect button = f.monitor.Button(2)->geometry();
        const QColor barColour(0xDD, 0xE3, 0xF3), pageColour(0xF5, 0xF8, 0xFF);
        QCOMPARE(bar.pixelColor(5, 5), barColour);
        // QRect::right() is left + width - 1, the last column inside the button, while top() - 1
        // and bottom() + 1 are the rows just outside it. These two points therefore lie in the
        // corners that take the page's colour.
        QCOMPARE(bar.pixelColor(button.right(), button.top() - 1), pageColour);
        QCOMPARE(bar.pixelColor(button.right(), button.bottom() + 1), pageColour);
        // Eleven pixels further in and five rows away the bar's own colour must be back, which
        // shows the join to be a small corner and not a full strip.
        QCOMPARE(bar.pixelColor(button.right() - 11, button.top() - 5), barColour);
        QCOMPARE(bar.pixelColor(button.right() - 11, button.bottom() + 5), barColour);
        // Nothing of the kind beside the buttons that are not highlighted.
        const QRect other = f.monitor.Button(0)->geometry();
        QCOMPARE(bar.pixelColor(other.right(), other.bottom() + 1), barColour);
    }

    // The device-configuration place makes its page only when first shown; a load asked for
    // before reaches the page then, and the device messages after it follow (the stand-in's load
    // ends at once).
    void deviceConfigPageIsMadeWhenFirstShown()
    {
        PageLog log;
        int made = 0;
        QWidget stack;
        // The place is created with the stack as parent, so it goes when the stack does. The log
        // and the counter are declared earlier because the lambda refers to them, and so they
        // outlive it.
        auto* place = new DeferredDeviceConfigPage(
            [&]() -> IDeviceConfigPage* {
                ++made;
                return new DeviceConfigStandIn(&log);
            },
            &stack);
        QCOMPARE(place->PageWidget(), static_cast<QWidget*>(place));
        place->LoadPage();
        place->LoadPage();
        // Arrives before there is a page, so it has to be kept. It must come out after the load,
        // and the two LoadPage calls above count as one.
        place->PushSilenceMessage(QStringLiteral("{\"before\":1}"));
        QCOMPARE(made, 0);
        QVERIFY(!place->Page());

        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        QCOMPARE(made, 1);
        QVERIFY(place->Page());
        QWidget* page = place->Page()->PageWidget();
        QCOMPARE(page->parentWidget(), static_cast<QWidget*>(place));
        QVERIFY(page->isVisible());
        QCOMPARE(log.calls, (QStringList{QStringLiteral("config:LoadPage"),
                                         QStringLiteral("config:PushSilenceMessage {\"before\":1}")}));

        place->PushSilenceMessage(QStringLiteral("{\"after\":2}"));
        // With the page made, calls go straight through: this LoadPage is logged again, not merged
        // with the earlier one. Hiding and showing the place adds neither a page nor a load.
        place->LoadPage();
        place->hide();
        place->show();
        QCOMPARE(made, 1);
        QCOMPARE(log.calls, (QStringList{QStringLiteral("config:LoadPage"),
                                         QStringLiteral("config:PushSilenceMessage {\"before\":1}"),
                                         QStringLiteral("config:PushSilenceMessage {\"after\":2}"),
                                         QStringLiteral("config:LoadPage")}));
    }

    // Shown without a load asked for, the page is made and loads nothing.
    void deviceConfigPageShownBeforeAnyLoadLoadsNothing()
    {
        PageLog log;
        QWidget stack;
        auto* place = new DeferredDeviceConfigPage([&] { return new DeviceConfigStandIn(&log); }, &stack);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        QVERIFY(place->Page());
        // Being shown is not a reason to load; only a LoadPage call is.
        QVERIFY(log.calls.isEmpty());
    }

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because a Q_OBJECT class declared in a .cpp file needs its generated code in the same
// translation unit.
QTEST_MAIN(MonitorPageTest)
#include "MonitorPageTest.moc"
