// The time-axis page's bottom bar: button states from the play record, date navigation at today
// and at 1970-01-01, the speed button and its pop-up, pausing at 8X, the axes' record bars by
// level, indicator moves, and the storage checks of capture and recording (toasts through the
// prompt seam).
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "Common/PlayBackSpeed.h"
#include "Common/SingleCalendarWidget.h"
#include "FakeLogic.h"
#include "KTGui/KTTimeAxis.h"
#include "KTGui/KTTimeAxisScale.h"
#include "MainFrame/QGRTClientApp.h"
#include "ManualClock.h"
#include "Monitor/Playback/PlaybackBottomBar.h"
#include "PromptAnswerer.h"
#include "System/QSystem.h"

// Drives a PlaybackBottomBar through its public methods and button clicks, then checks button
// states, axis contents and emitted signals. Tests feed it play records, record lists and dates
// built by small helpers, and set today with a ManualClock created before the bar. Channel lookups
// go through the global theClientApp, which initTestCase points at a fake device manager and
// cleanupTestCase resets. The metatype declaration lets a whole play record travel as a data
// column to QFETCH.
Q_DECLARE_METATYPE(PlaybackWndInfo_t)

namespace {

// The one channel id registered with the fake device manager. Records carrying it count as known,
// while 999 in unknownChannelChangesNoButton does not.
const int64_t kChannel = 7001;

// Noon keeps the moment well inside the given local day, away from midnight, so the clock's date
// is the one asked for.
qint64 LocalNoon(const QDate& day)
{
    return QDateTime(day, QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

// States used by the tests: -1 playing, -2 paused, 0 starting, -4 stopped. Fields not set here
// keep the defaults of PlaybackWndInfo_t.
PlaybackWndInfo_t Record(int state, int speed, bool sound, bool recording)
{
    PlaybackWndInfo_t r;
    r.llChannelId = kChannel;
    r.iPlayState = state;
    r.iSpeed = speed;
    r.bAudioOpen = sound;
    r.bRecording = recording;
    return r;
}

// The times are passed on as text without a check, which lets recordsOnTheAxes hand the bar an
// unreadable one.
ZRLogic::CloudRecordInfo_t Cloud(const char* begin, const char* end)
{
    ZRLogic::CloudRecordInfo_t r;
    r.strBeginTime = begin;
    r.strEndTime = end;
    return r;
}

// The type decides the axis level: recordsOnTheAxes finds "normal" on level 0 and "alarm" on level
// 1.
ZRLogic::LocalRecordInfo_t Local(const char* type, const char* begin, const char* end)
{
    ZRLogic::LocalRecordInfo_t r;
    r.strType = type;
    r.strBeginTime = begin;
    r.strEndTime = end;
    return r;
}

// The format has no zone, so the text is read as local time, matching the milliseconds expected in
// the axes' lists.
qint64 Ms(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMddTHHmmss")).toMSecsSinceEpoch();
}

}  // namespace

// Each test function builds its own bar, so widget state does not carry over. The fake logic,
// theClientApp and QSystem are shared between them.
class PlaybackBottomBarTest : public QObject {
    Q_OBJECT

    FakeLogic m_logic;

private slots:
    void initTestCase()
    {
        // Relative paths resolve against the program folder from here on, whatever folder the test
        // was started in.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        ZRLogic::ChannelInfo_t channel;
        channel.iUniqueID = kChannel;
        channel.strDeviceId = "SERIAL01";
        m_logic.Device().AddChannel(channel);
        // A raw pointer into m_logic: it stays valid only as long as this test object lives.
        theClientApp.m_pDeviceManager = &m_logic.Device();
    }
    // Runs after the last test and drops the global pointer before m_logic is destroyed with the
    // test object.
    void cleanupTestCase() { theClientApp.m_pDeviceManager = nullptr; }

    void formAndStart()
    {
        // The clock must exist before the bar, which takes its starting date while being
        // constructed; no SetDate is called here.
        ManualClock clock(LocalNoon(QDate(2026, 6, 10)));
        PlaybackBottomBar bar;
        QCOMPARE(bar.objectName(), QStringLiteral("PlaybackBottomBar"));
        QCOMPARE(bar.height(), 60);
        QCOMPARE(bar.GetDate(), QDate(2026, 6, 10));
        QCOMPARE(bar.Button("btnSpeed")->text(), QStringLiteral("1X"));
        // No play record has arrived yet, so there is nothing to pause, record or capture.
        for (const char* name : {"btnPause", "btnSound", "btnRecord", "btnSpeed", "btnCapture"})
            QVERIFY2(!bar.Button(name)->isEnabled(), name);
        // One axis per window, 0 to 3. Each spans the current local day from the start, and index
        // 4 below yields null.
        for (int w = 0; w < 4; ++w) {
            KTGUI::KTTimeAxis* axis = bar.TimeAxis(w);
            QVERIFY(axis);
            QCOMPARE(axis->Range(), KTGUI::TimeAxisScale::LocalDay(QDate(2026, 6, 10)));
            QCOMPARE(axis->LevelColor(0), QColor(0, 102, 245, 102));
            QCOMPARE(axis->LevelColor(1), QColor(229, 124, 0, 114));
        }
        QVERIFY(!bar.TimeAxis(4));
        QCOMPARE(bar.TimeAxis(0)->height(), 50);
    }

    void buttonStates_data()
    {
        QTest::addColumn<PlaybackWndInfo_t>("record");
        QTest::addColumn<bool>("talking");
        // Flags per button: checked / enabled, in the order pause, sound, record, capture, speed.
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("pauseTip");
        QTest::newRow("playing") << Record(-1, 1, false, false) << false << "000--" << "11111" << "Pause";
        QTest::newRow("playing with sound, recording") << Record(-1, 1, true, true) << false << "011--" << "11111"
                                                       << "Pause";
        // "10001" leaves only pause (to resume) and speed enabled; sound, record and capture need
        // running playback.
        QTest::newRow("paused") << Record(-2, 1, false, false) << false << "100--" << "10001" << "Resume";
        // Above normal speed record and capture are off but sound stays enabled: "11001".
        QTest::newRow("playing at 4X") << Record(-1, 4, false, false) << false << "000--" << "11001" << "Pause";
        // A talk disables only the sound button. It still shows checked, since the check follows
        // the record's bAudioOpen and not the enabled state.
        QTest::newRow("playing during a talk") << Record(-1, 1, true, false) << true << "010--" << "10111"
                                               << "Pause";
        QTest::newRow("paused during a talk") << Record(-2, 1, false, false) << true << "100--" << "10001"
                                              << "Resume";
        // Neither starting nor stopped counts as playing or paused, so all five buttons are
        // disabled and the tip falls back to "Pause".
        QTest::newRow("starting") << Record(0, 1, false, false) << false << "000--" << "00000" << "Pause";
        QTest::newRow("stopped") << Record(-4, 1, false, false) << false << "000--" << "00000" << "Pause";
    }
    void buttonStates()
    {
        QFETCH(PlaybackWndInfo_t, record);
        QFETCH(bool, talking);
        QFETCH(QString, checked);
        QFETCH(QString, enabled);
        QFETCH(QString, pauseTip);
        PlaybackBottomBar bar;
        // The flag is global, so it is set just around the update. It is reset before the first
        // comparison because a failing QCOMPARE returns at once and would leave the flag on for
        // later tests.
        theClientApp.m_bTalking = talking;
        bar.UpdatePlayState(record);
        theClientApp.m_bTalking = false;
        // The order must match the flag strings of the data rows: pause, sound, record, capture,
        // speed.
        const char* names[] = {"btnPause", "btnSound", "btnRecord", "btnCapture", "btnSpeed"};
        QString gotChecked;
        QString gotEnabled;
        for (const char* name : names) {
            QPushButton* b = bar.Button(name);
            // Capture and speed are not checkable and give a dash, so a row also fails if one of
            // them becomes checkable.
            gotChecked += b->isCheckable() ? (b->isChecked() ? QLatin1Char('1') : QLatin1Char('0')) : QLatin1Char('-');
            gotEnabled += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(gotChecked, checked);
        QCOMPARE(gotEnabled, enabled);
        QCOMPARE(bar.Button("btnPause")->toolTip(), pauseTip);
        QCOMPARE(bar.Button("btnSound")->toolTip(), record.bAudioOpen ? QStringLiteral("Close Audio") : QStringLiteral("Open Audio"));
        QCOMPARE(bar.Button("btnRecord")->toolTip(), record.bRecording ? QStringLiteral("Stop Record") : QStringLiteral("Start Record"));
    }

    void unknownChannelChangesNoButton()
    {
        PlaybackBottomBar bar;
        bar.UpdatePlayState(Record(-1, 1, true, false));
        PlaybackWndInfo_t gone = Record(-2, 1, false, false);
        // This id was never added to the fake device manager, so the paused state must not reach
        // the buttons; they keep showing playing with sound.
        gone.llChannelId = 999;
        bar.UpdatePlayState(gone);
        QVERIFY(!bar.Button("btnPause")->isChecked());
        QVERIFY(bar.Button("btnSound")->isChecked());
        QVERIFY(bar.Button("btnCapture")->isEnabled());
        // The record itself is stored even though the buttons ignored it.
        QCOMPARE(bar.PlayRecord().llChannelId, int64_t(999));
        // A record of no channel (-1) sets the buttons.
        PlaybackWndInfo_t none = Record(-2, 1, false, false);
        none.llChannelId = -1;
        bar.UpdatePlayState(none);
        QVERIFY(bar.Button("btnPause")->isChecked());
    }

    void dateNavigation_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("clicks");  // p previous, n next, t today
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("prevEnabled");
        QTest::addColumn<bool>("nextEnabled");
        // How many times SignalQueryRecord is expected during the clicks.
        QTest::addColumn<int>("queries");
        const QDate today(2026, 6, 10);
        QTest::newRow("today") << today << today << "" << today << true << false << 0;
        QTest::newRow("back a day") << today << today << "p" << QDate(2026, 6, 9) << true << true << 1;
        // 10 June to 9 June and back gives two queries, and at today the next button is disabled
        // again.
        QTest::newRow("back and forth") << today << today << "pn" << today << true << false << 2;
        // The next button is disabled at today, so the click is swallowed: no date change and no
        // query.
        QTest::newRow("next at today does nothing") << today << today << "n" << today << true << false << 0;
        QTest::newRow("across a month") << today << QDate(2026, 3, 1) << "p" << QDate(2026, 2, 28) << true << true
                                        << 1;
        QTest::newRow("down to 1970-01-01") << today << QDate(1970, 1, 2) << "p" << QDate(1970, 1, 1) << false
                                            << true << 1;
        // The first click reaches 1970-01-01 and disables the previous button; the second lands on
        // the disabled button, so one query remains.
        QTest::newRow("not before 1970-01-01") << today << QDate(1970, 1, 2) << "pp" << QDate(1970, 1, 1) << false
                                               << true << 1;
        QTest::newRow("today from the past") << today << QDate(2020, 1, 1) << "t" << today << true << false << 1;
    }
    void dateNavigation()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, start);
        QFETCH(QString, clicks);
        QFETCH(QDate, date);
        QFETCH(bool, prevEnabled);
        QFETCH(bool, nextEnabled);
        QFETCH(int, queries);
        ManualClock clock(LocalNoon(today));
        PlaybackBottomBar bar;
        bar.SetDate(start);
        // Puts a bar on axis 0 beforehand, so that finding level 1 empty later proves the
        // navigation cleared it.
        bar.SetCloudRecords(0, {Cloud("20260101T000000", "20260101T010000")});
        QList<QDate> queried;
        // Connected after SetDate, so only the clicks are counted. The signal passes its date by
        // non-const reference; the lambda copies the value into the list.
        connect(&bar, &PlaybackBottomBar::SignalQueryRecord, &bar, [&](QDate& d) { queried << d; });
        for (QChar c : clicks) {
            if (c == QLatin1Char('p'))
                QTest::mouseClick(bar.Button("btnPrev"), Qt::LeftButton);
            else if (c == QLatin1Char('n'))
                QTest::mouseClick(bar.Button("btnNext"), Qt::LeftButton);
            else
                bar.OnGoToday();
        }
        QCOMPARE(bar.GetDate(), date);
        QCOMPARE(bar.Button("btnPrev")->isEnabled(), prevEnabled);
        QCOMPARE(bar.Button("btnNext")->isEnabled(), nextEnabled);
        QVERIFY(bar.Button("btnCalendar")->isEnabled());
        QCOMPARE(queried.size(), queries);
        if (queries > 0) {
            QCOMPARE(queried.last(), date);
            // The shown axis was cleared and spans the new day.
            QCOMPARE(bar.TimeAxis(0)->Range(), KTGUI::TimeAxisScale::LocalDay(date));
            QVERIFY(bar.TimeAxis(0)->TimeList(1).isEmpty());
        }
        // Switching navigation off disables all three buttons, including those the date alone
        // would allow.
        bar.SetDateNavigationEnabled(false);
        QVERIFY(!bar.Button("btnPrev")->isEnabled());
        QVERIFY(!bar.Button("btnNext")->isEnabled());
        QVERIFY(!bar.Button("btnCalendar")->isEnabled());
    }

    void calendarConfirmationSetsTheDay()
    {
        ManualClock clock(LocalNoon(QDate(2026, 6, 10)));
        PlaybackBottomBar bar;
        QList<QDate> queried;
        connect(&bar, &PlaybackBottomBar::SignalQueryRecord, &bar, [&](QDate& d) { queried << d; });
        QSignalSpy month(&bar, &PlaybackBottomBar::SignalMonthChanged);
        bar.OnCalendarBtnClicked();
        QVERIFY(bar.Calendar()->isVisible());
        // Browsing from June back to May reports month 5 as the signal's second argument.
        bar.Calendar()->OnPreviewMonth();
        QCOMPARE(month.count(), 1);
        QCOMPARE(month.at(0).at(1).toInt(), 5);
        bar.Calendar()->SetDate(QDate(2026, 5, 20));
        bar.Calendar()->OnBtnOK();
        QVERIFY(!bar.Calendar()->isVisible());
        // Exactly one query: neither browsing the month nor setting the calendar's date asks for
        // records, only the OK does.
        QCOMPARE(queried, QList<QDate>{QDate(2026, 5, 20)});
        QCOMPARE(bar.GetDate(), QDate(2026, 5, 20));
        QVERIFY(bar.Button("btnNext")->isEnabled());
    }

    void speedButtonAndPause()
    {
        ManualClock clock(LocalNoon(QDate(2026, 6, 10)));
        QWidget window;
        window.resize(1100, 300);
        // The window owns the bar, so it is not deleted here. It sits in the bottom 60 of the
        // window's 300 pixels.
        auto* bar = new PlaybackBottomBar(&window);
        bar->setGeometry(0, 240, 1100, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The speed button starts disabled and would ignore the click without a playing record.
        bar->UpdatePlayState(Record(-1, 1, false, false));
        QPushButton* speed = bar->Button("btnSpeed");
        QVERIFY(speed->isEnabled());
        QSignalSpy setSpeed(bar, &PlaybackBottomBar::SignalPlayBackSetSpeed);
        QTest::mouseClick(speed, Qt::LeftButton);
        QVERIFY(bar->SpeedPopup()->isVisible());
        QCOMPARE(bar->SpeedPopup()->GetSpeed(), 1);
        QTest::mouseClick(bar->SpeedPopup()->Button(2), Qt::LeftButton);  // 8X
        QCOMPARE(setSpeed.count(), 1);
        QCOMPARE(setSpeed.at(0).at(0).toInt(), 8);
        QCOMPARE(speed->text(), QStringLiteral("8X"));
        QVERIFY(!bar->SpeedPopup()->isVisible());
        // Two clicks open and close it; it opens with the bar's speed.
        QTest::mouseClick(speed, Qt::LeftButton);
        QVERIFY(bar->SpeedPopup()->isVisible());
        QCOMPARE(bar->SpeedPopup()->GetSpeed(), 8);
        QTest::mouseClick(speed, Qt::LeftButton);
        QVERIFY(!bar->SpeedPopup()->isVisible());

        // Pausing at 8X shows 1X before the pause goes out.
        bar->UpdatePlayState(Record(-1, 8, false, false));
        QString textAtPause;
        // The slot runs directly inside the emit, so it records the button's text at the moment
        // the pause goes out, not after the click has finished.
        connect(bar, &PlaybackBottomBar::SignalPlayBackPause, this, [&] { textAtPause = speed->text(); });
        QSignalSpy resumed(bar, &PlaybackBottomBar::SignalPlayBackResume);
        QTest::mouseClick(bar->Button("btnPause"), Qt::LeftButton);
        QCOMPARE(textAtPause, QStringLiteral("1X"));
        QCOMPARE(bar->GetSpeed(), 1);
        QCOMPARE(bar->Button("btnPause")->toolTip(), QStringLiteral("Resume"));
        // No new play record arrives in between: the bar remembers its own pause, so the second
        // click resumes.
        QTest::mouseClick(bar->Button("btnPause"), Qt::LeftButton);
        QCOMPARE(resumed.count(), 1);

        bar->SetSpeedButtonVisible(false);
        QVERIFY(speed->isHidden());
    }

    void recordsOnTheAxes()
    {
        ManualClock clock(LocalNoon(QDate(2026, 6, 10)));
        PlaybackBottomBar bar;
        bar.SetCloudRecords(1, {Cloud("20260610T010000", "20260610T012000")});
        // The second call replaces the first one's 01:00 bar, and the entry with the unreadable
        // begin is dropped, leaving the 02:00 and 03:00 bars.
        bar.SetCloudRecords(1, {Cloud("20260610T020000", "20260610T022000"), Cloud("bad", "20260610T022000"),
                                Cloud("20260610T030000", "20260610T032000")});
        KTGUI::KTTimeAxis* axis = bar.TimeAxis(1);
        QCOMPARE(axis->TimeList(1), (QList<KTGUI::Interval>{{Ms("20260610T020000"), Ms("20260610T022000")},
                                                            {Ms("20260610T030000"), Ms("20260610T032000")}}));
        QVERIFY(axis->TimeList(0).isEmpty());

        bar.SetLocalRecords(2, {Local("normal", "20260610T040000", "20260610T041000"),
                                Local("alarm", "20260610T050000", "20260610T051000")});
        // Device records add up across calls, unlike cloud ones: 04:00 and 06:00 make two on level
        // 0, while the 05:00 alarm stays alone on level 1.
        bar.SetLocalRecords(2, {Local("normal", "20260610T060000", "20260610T061000")});
        QCOMPARE(bar.TimeAxis(2)->TimeList(0).size(), 2);
        QCOMPARE(bar.TimeAxis(2)->TimeList(1), (QList<KTGUI::Interval>{{Ms("20260610T050000"), Ms("20260610T051000")}}));
        // Cloud records replace everything, device records included.
        bar.SetCloudRecords(2, {});
        QVERIFY(bar.TimeAxis(2)->TimeList(0).isEmpty());

        // Windows outside 0-3 change nothing.
        bar.SetCloudRecords(4, {Cloud("20260610T010000", "20260610T012000")});
        bar.SetLocalRecords(-1, {Local("normal", "20260610T010000", "20260610T012000")});
        QSignalSpy moved(&bar, &PlaybackBottomBar::SignalPlayIndicatorValueChanged);
        // SetPlayTime takes seconds while GetPlayIndicatorTime returns milliseconds, hence the
        // factor of 1000 in the checks.
        const qint64 t = Ms("20260610T093000") / 1000;
        bar.SetPlayTime(5, t);
        // A window without an axis answers -1.
        QCOMPARE(bar.GetPlayIndicatorTime(5), qint64(-1));
        bar.SetPlayTime(0, t);
        QCOMPARE(bar.GetPlayIndicatorTime(0), t * 1000);
        // Moving the indicator from code does not emit the value-changed signal; below, only the
        // axis's own signal passes through.
        QCOMPARE(moved.count(), 0);
        for (int w = 1; w < 4; ++w)
            QVERIFY(bar.GetPlayIndicatorTime(w) != t * 1000);

        // The axes' signals reach the bar's, whichever axis sent them.
        QSignalSpy doubled(&bar, &PlaybackBottomBar::SignalProgressDoubleClicked);
        emit bar.TimeAxis(3)->sgnTimeDbClicked(1234);
        emit bar.TimeAxis(0)->sgnPlayIndicatorValueChanged(5678);
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.at(0).at(0).toLongLong(), qint64(1234));
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toLongLong(), qint64(5678));
    }

    void storageChecks()
    {
        // Collects the toasts, so it must exist before the first click that can raise one.
        PromptAnswerer prompts;
        QTemporaryDir folder;
        QWidget parent;
        auto* bar = new PlaybackBottomBar(&parent);
        bar->UpdatePlayState(Record(-1, 1, false, false));
        QSignalSpy capture(bar, &PlaybackBottomBar::SignalPlayBackCapture);
        QSignalSpy start(bar, &PlaybackBottomBar::SignalPlayBackStartRecord);
        QSignalSpy stop(bar, &PlaybackBottomBar::SignalPlayBackStopRecord);

        // A name inside the fresh temporary folder that was never created, so both storage checks
        // must fail.
        QSystem::Instance()->strCurCapPath = folder.path() + QStringLiteral("/missing");
        QSystem::Instance()->strCurRecPath = folder.path() + QStringLiteral("/missing");
        bar->Button("btnCapture")->click();
        bar->Button("btnRecord")->click();
        QCOMPARE(capture.count(), 0);
        QCOMPARE(start.count(), 0);
        // One toast for each refused click, and neither request signal went out.
        QCOMPARE(prompts.Toasts().size(), 2);
        QCOMPARE(prompts.Toasts().at(0).text, QStringLiteral("Storage path does not exist!"));
        // The toast belongs to the bar's parent, not to the bar.
        QCOMPARE(prompts.Toasts().at(0).parent, &parent);
        QVERIFY(!prompts.Toasts().at(0).success);

        QSystem::Instance()->strCurCapPath = folder.path();
        QSystem::Instance()->strCurRecPath = folder.path();
        // A record with bRecording false puts the record button back to not recording, whatever
        // the refused click left, so the next click is a start.
        bar->UpdatePlayState(Record(-1, 1, false, false));
        bar->Button("btnCapture")->click();
        bar->Button("btnRecord")->click();
        // The tip changes on the click itself, without a new play record, and the following click
        // therefore stops the recording.
        QCOMPARE(bar->Button("btnRecord")->toolTip(), QStringLiteral("Stop Record"));
        bar->Button("btnRecord")->click();
        QCOMPARE(capture.count(), 1);
        QCOMPARE(start.count(), 1);
        QCOMPARE(stop.count(), 1);
        // Still the two toasts from the missing folders: with an existing folder nothing is shown.
        QCOMPARE(prompts.Toasts().size(), 2);

        QSignalSpy split(bar, &PlaybackBottomBar::SignalSplitChanged);
        QSignalSpy full(bar, &PlaybackBottomBar::SignalFullScreen);
        bar->Button("btnSplit_4")->click();
        bar->Button("btnSplit_1")->click();
        bar->Button("btnFullScreen")->click();
        QCOMPARE(split.count(), 2);
        // The signal carries the number of windows chosen, 4 and then 1.
        QCOMPARE(split.at(0).at(0).toInt(), 4);
        QCOMPARE(split.at(1).at(0).toInt(), 1);
        QCOMPARE(full.count(), 1);
        bar->SetFullScreenState(true);
        QCOMPARE(bar->Button("btnFullScreen")->toolTip(), QStringLiteral("Exit Full Screen"));
    }
};

// Supplies main with a QApplication, which widgets need. The moc file is included afterwards
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(PlaybackBottomBarTest)
#include "PlaybackBottomBarTest.moc"
