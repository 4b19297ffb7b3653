// The time-axis page over the fake logic: which record and offset a time on the axis plays
// (as rules and through the page, cloud and device windows alike), the next record after an
// overlap, lists continued on the window's own day, late and orphaned answers dropped, device
// lists paged on, requests that could not be posted, actions on an empty list, the controls
// and the sound, full screen left by Esc. Local time runs in a zone with daylight saving time.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "KTGui/KTTimeAxis.h"
#include "Common/MessageTip.h"
#include "Monitor/Playback/TimeAxisRules.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "PlaybackWorld.h"
#include "VideoWindow/QWndManager.h"
#include "VideoWindow/VideoBar.h"

using namespace playback_test;

namespace {
// The device's LOCAL_RECORD_LIST answer of some records.
std::string DeviceList(const QDate& day, const std::vector<Span>& spans)
{
    std::string json = "{\"records\":[";
    int id = 1;
    for (const Span& s : spans) {
        if (id > 1)
            json += ",";
        json += "{\"recordId\":\"f" + std::to_string(id) + "\",\"beginTime\":\"" + At(day, s.begin) +
                "\",\"endTime\":\"" + At(day, s.end) + "\",\"type\":\"normal\"}";
        ++id;
    }
    return json + "]}";
}

std::string ManyDeviceRecords(const QDateTime& from, int count)
{
    std::string json = "{\"records\":[";
    for (int i = 0; i < count; ++i) {
        const QDateTime begin = from.addSecs(600 * i);
        if (i)
            json += ",";
        json += "{\"recordId\":\"g" + std::to_string(i) + "\",\"beginTime\":\"" +
                begin.toString(QStringLiteral("yyyyMMddTHHmmss")).toStdString() + "\",\"endTime\":\"" +
                begin.addSecs(599).toString(QStringLiteral("yyyyMMddTHHmmss")).toStdString() +
                "\",\"type\":\"normal\"}";
    }
    return json + "]}";
}

// The records of a window in mode `mode`, shown and playing their first one.
void ShowRecords(World& w, int mode, int window, const std::vector<Span>& spans)
{
    w.page->SetMode(mode);
    w.Select(window, mode);
    w.Drop(kCam);
    if (mode == 0) {
        w.AnswerCloudDay(w.LastRecordSeq("QueryCloudRecord"), kCam, CloudRecords(Today(), spans));
    } else {
        const auto lists = w.DeviceOps("LOCAL_RECORD_LIST");
        QVERIFY(!lists.empty());
        w.AnswerDeviceOp(lists.back(), DeviceList(Today(), spans));
    }
}

// The record (0-based index in the day) and offset of the last start in a mode.
std::pair<int, int> LastStart(const World& w, int mode)
{
    if (mode == 0)
        return {w.LastCloudRecord().toInt() - 1, w.LastCloudOffset()};
    const int begin = w.LastDeviceBegin();
    int index = -1;
    const PlaybackWndInfo_t record = w.Record(w.Video(mode)->GetSelectedWnd(), mode);
    for (size_t i = 0; i < record.vecLocalRecord.size(); ++i)
        if (TimeAxisRules::RecordSeconds(record.vecLocalRecord[i].strBeginTime) == begin)
            index = static_cast<int>(i);
    return {index, w.LastDeviceOffset()};
}

int StartCount(const World& w, int mode)
{
    return w.Calls(mode == 0 ? "StartCloudPlayBack" : "PlayDevRecordStream").size();
}
}  // namespace

class PlaybackTimeAxisTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    // The pure rules, with the cases the page must meet.
    void rulesChooseRecordAndOffset_data()
    {
        QTest::addColumn<QStringList>("spans");  // "HH:mm:ss-HH:mm:ss"
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("indicator");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("offset");
        const QStringList gap{"10:00:00-10:05:00", "10:07:00-10:09:00"};
        const QStringList tie{"10:00:00-10:05:00", "10:05:00-10:10:00"};
        const QStringList overlap{"10:00:00-10:05:00", "10:04:50-10:10:00"};
        using C = TimeAxisRules::Choice;
        QTest::newRow("gap, double click") << gap << "10:06:00" << false << int(C::kPlay) << 1 << 0;
        QTest::newRow("gap, indicator") << gap << "10:06:00" << true << int(C::kPlay) << 1 << 0;
        QTest::newRow("inside, double click from start") << gap << "10:08:00" << false << int(C::kPlay) << 1 << 0;
        QTest::newRow("inside, indicator from the time") << gap << "10:08:00" << true << int(C::kPlay) << 1 << 60;
        QTest::newRow("end tie belongs to the ending record") << tie << "10:05:00" << true << int(C::kPlay) << 0 << 300;
        QTest::newRow("begin belongs to its record") << gap << "10:07:00" << true << int(C::kPlay) << 1 << 0;
        QTest::newRow("overlap: the earlier record") << overlap << "10:04:55" << true << int(C::kPlay) << 0 << 295;
        QTest::newRow("before the first") << gap << "09:00:00" << true << int(C::kPlay) << 0 << 0;
        QTest::newRow("after the last") << gap << "10:09:01" << false << int(C::kPastEnd) << 0 << 0;
        QTest::newRow("last end itself") << gap << "10:09:00" << true << int(C::kPlay) << 1 << 120;
        QTest::newRow("no records") << QStringList() << "10:00:00" << true << int(C::kNothing) << 0 << 0;
    }
    void rulesChooseRecordAndOffset()
    {
        QFETCH(QStringList, spans);
        QFETCH(QString, time);
        QFETCH(bool, indicator);
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(int, offset);
        std::vector<TimeAxisRules::Span> list;
        for (const QString& s : spans) {
            const QStringList ends = s.split(QLatin1Char('-'));
            list.push_back({Seconds(Today(), ends[0].toLatin1().constData()),
                            Seconds(Today(), ends[1].toLatin1().constData())});
        }
        const qint64 t = Seconds(Today(), time.toLatin1().constData());
        const TimeAxisRules::Choice c =
            indicator ? TimeAxisRules::ForIndicator(list, t, 0) : TimeAxisRules::ForDoubleClick(list, t, 0);
        QCOMPARE(int(c.eKind), kind);
        QCOMPARE(c.iIndex, index);
        QCOMPARE(c.iOffset, offset);
    }

    void continuationOffset()
    {
        const QDate d = Today();
        QCOMPARE(TimeAxisRules::ContinuationOffset(Seconds(d, "10:05:00"), Seconds(d, "10:04:50")), 11);
        QCOMPARE(TimeAxisRules::ContinuationOffset(Seconds(d, "10:05:00"), Seconds(d, "10:05:00")), 1);
        QCOMPARE(TimeAxisRules::ContinuationOffset(Seconds(d, "10:05:00"), Seconds(d, "10:07:00")), 0);
    }

    // The same cases through the page, for cloud and device windows: what the player is asked
    // to start, or the end state with the indicator at the last end.
    void axisTimesPlay_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("how");  // "double", "indicator", "finish"
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("index");   // -1: past the end
        QTest::addColumn<int>("offset");
        for (int mode : {0, 1}) {
            const char* m = mode == 0 ? "cloud" : "device";
            QTest::addRow("%s gap 10:06 double click", m) << mode << "double" << "10:06:00" << 2 << 0;
            QTest::addRow("%s gap 10:06 indicator", m) << mode << "indicator" << "10:06:00" << 2 << 0;
            QTest::addRow("%s inside 10:08 double click", m) << mode << "double" << "10:08:00" << 2 << 0;
            QTest::addRow("%s inside 10:08 indicator", m) << mode << "indicator" << "10:08:00" << 2 << 60;
            // 300 s into a 300 s record: the engine keeps the start inside the record (299).
            QTest::addRow("%s end tie 10:05 indicator", m) << mode << "indicator" << "10:05:00" << 0 << 299;
            QTest::addRow("%s before the first", m) << mode << "double" << "08:00:00" << 0 << 0;
            QTest::addRow("%s after the last, double click", m) << mode << "double" << "11:00:00" << -1 << 0;
            QTest::addRow("%s after the last, indicator", m) << mode << "indicator" << "11:00:00" << -1 << 0;
        }
    }
    void axisTimesPlay()
    {
        QFETCH(int, mode);
        QFETCH(QString, how);
        QFETCH(QString, time);
        QFETCH(int, index);
        QFETCH(int, offset);
        World w;
        // Record 1 begins where record 0 ends (the tie); 10:06 lies in the gap before record 2.
        ShowRecords(w, mode, 1, {{"10:00:00", "10:05:00"}, {"10:05:00", "10:05:30"}, {"10:07:00", "10:09:00"}});
        const int before = StartCount(w, mode);
        QCOMPARE(before, 1);
        const qint64 ms = Seconds(Today(), time.toLatin1().constData()) * 1000;
        if (how == QLatin1String("double"))
            w.page->OnProgressDoubleClicked(ms);
        else
            w.page->OnPlayIndicatorValueChanged(ms);
        if (index == -1) {
            QCOMPARE(StartCount(w, mode), before);
            QCOMPARE(w.State(1, mode), 15);
            QCOMPARE(w.Bar(mode)->GetPlayIndicatorTime(1), Seconds(Today(), "10:09:00") * 1000);
            QCOMPARE(w.Video(mode)->Manager()->Bar(1)->IsEnable(), how == QLatin1String("indicator"));
            return;
        }
        QCOMPARE(StartCount(w, mode), before + 1);
        QCOMPARE(LastStart(w, mode), std::make_pair(index, offset));
        QCOMPARE(w.Record(1, mode).iRecordIndex, index);
    }

    // When a record ends, the next one of the day follows; one that overlaps the ended record
    // starts past the overlap (10:05:00 - 10:04:50 + 1 = 11 s in). After the last: state 15.
    void nextRecordAfterOverlap_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("cloud") << 0;
        QTest::newRow("device") << 1;
    }
    void nextRecordAfterOverlap()
    {
        QFETCH(int, mode);
        World w;
        ShowRecords(w, mode, 0, {{"10:00:00", "10:05:00"}, {"10:04:50", "10:10:00"}});
        const int id = (mode == 0 ? 100 : 150);
        w.Began(id);
        QCOMPARE(w.State(0, mode), 1);
        const int creates = w.Calls("CreatePlayer").size();
        const int stops = w.Calls("Stop").size();
        w.Finished(id);
        QCOMPARE(LastStart(w, mode), std::make_pair(1, 11));
        if (mode == 0) {
            // The cloud window keeps its player and last picture while the next record starts.
            QCOMPARE(w.Calls("CreatePlayer").size(), creates);
            QCOMPARE(w.Calls("Stop").size(), stops);
            QVERIFY(!w.Calls("keepLastFrameAsync").isEmpty());
        }
        w.Began(id);
        w.Finished(id);
        QCOMPARE(w.State(0, mode), 15);
        // Replay from the state picture plays the current record again from its start.
        w.page->OnVideoWindowEvent(0, 15);
        QCOMPARE(LastStart(w, mode), std::make_pair(1, 0));
    }

    // A day list of 50 records goes on after the 50th record's id, for the window's own day,
    // whatever day the bar shows by then; 49 records end the list.
    void cloudListContinuesOnTheWindowsDay()
    {
        World w;
        w.Select(0);
        w.Drop(kCam);
        const int first = w.LastRecordSeq("QueryCloudRecord");
        // The user goes to another window and to the day before meanwhile.
        w.Select(1);
        w.Bar()->OnPrevBtnClicked();
        QCOMPARE(w.Bar()->GetDate(), Today().addDays(-1));
        w.AnswerCloudDay(first, kCam, ManyCloudRecords(Today(), 50, 1));
        const auto calls = w.logic.Record().Core().Calls("QueryCloudRecord");
        QCOMPARE(int(calls.size()), 2);
        const QString day = Today().toString(QStringLiteral("yyyyMMdd"));
        QCOMPARE(QString::fromStdString(calls.back().args),
                 QStringLiteral("%1|1000|%2T000000|%2T235959|50|50").arg(kCam).arg(day));
        QCOMPARE(w.State(0), 2);  // still loading
        QCOMPARE(StartCount(w, 0), 0);
        w.AnswerCloudDay(calls.back().seq, kCam, ManyCloudRecords(Today(), 49, 51));
        QCOMPARE(int(w.Record(0).vecCloudRecord.size()), 99);
        QCOMPARE(w.LastCloudRecord(), QStringLiteral("1"));
        QCOMPARE(w.page->PendingCount(), 1);  // the month, never answered here
    }

    // Answers for a window closed or asked again since, or for no window, change nothing.
    void lateAnswersAreDropped()
    {
        World w;
        w.Select(0);
        w.Drop(kCam);
        const int today = w.LastRecordSeq("QueryCloudRecord");
        w.Bar()->OnPrevBtnClicked();  // the same window asks for the day before
        const int yesterday = w.LastRecordSeq("QueryCloudRecord");
        QVERIFY(yesterday != today);
        w.AnswerCloudDay(today, kCam, CloudRecords(Today(), {{"10:00:00", "10:05:00"}}));
        QCOMPARE(StartCount(w, 0), 0);
        QCOMPARE(w.State(0), 2);
        QVERIFY(w.Record(0).vecCloudRecord.empty());
        w.AnswerCloudDay(yesterday, kCam, CloudRecords(Today().addDays(-1), {{"09:00:00", "09:05:00"}}, 7));
        QCOMPARE(w.LastCloudRecord(), QStringLiteral("7"));

        // Closed before its answer came.
        w.Select(2);
        w.Drop(kOther);
        const int closed = w.LastRecordSeq("QueryCloudRecord");
        w.page->OnCloseRecord(2);
        w.AnswerCloudDay(closed, kOther, CloudRecords(Today(), {{"10:00:00", "10:05:00"}}));
        QCOMPARE(w.State(2), 3);
        QCOMPARE(StartCount(w, 0), 1);

        // An answer for a channel no window shows, and one nobody asked for.
        w.AnswerCloudDay(closed + 100, kCam, CloudRecords(Today(), {{"10:00:00", "10:05:00"}}));
        QCOMPARE(StartCount(w, 0), 1);
        QCOMPARE(int(w.Record(0).vecCloudRecord.size()), 1);
    }

    // The device's day list in pages of 50 ("1-50"), each next page one second after the last
    // record's end, until a short page; then the whole day is on the axis and plays.
    void deviceListPagesOn()
    {
        World w;
        w.page->SetMode(1);
        w.Select(0, 1);
        w.Drop(kCam);
        auto lists = w.DeviceOps("LOCAL_RECORD_LIST");
        QCOMPARE(int(lists.size()), 1);
        QVERIFY(QString::fromStdString(lists[0].args).contains(QStringLiteral("\"queryRange\":\"1-50\"")));
        QVERIFY(QString::fromStdString(lists[0].args).contains(
            QStringLiteral("\"beginTime\":\"%1T000000\"").arg(Today().toString(QStringLiteral("yyyyMMdd")))));
        const QDateTime start(Today(), QTime(0, 0));
        w.AnswerDeviceOp(lists[0], ManyDeviceRecords(start, 50));
        lists = w.DeviceOps("LOCAL_RECORD_LIST");
        QCOMPARE(int(lists.size()), 2);
        const QString next = start.addSecs(600 * 49 + 599 + 1).toString(QStringLiteral("yyyyMMddTHHmmss"));
        QVERIFY2(QString::fromStdString(lists[1].args).contains(QStringLiteral("\"beginTime\":\"%1\"").arg(next)),
                 lists[1].args.c_str());
        QCOMPARE(w.State(0, 1), 2);
        w.AnswerDeviceOp(lists[1], ManyDeviceRecords(start.addSecs(600 * 50), 30));
        QCOMPARE(int(w.Record(0, 1).vecLocalRecord.size()), 80);
        QCOMPARE(StartCount(w, 1), 1);
        QCOMPARE(w.LastDeviceBegin(), int(start.toSecsSinceEpoch()));
        QCOMPARE(w.State(0, 1), 2);
        QCOMPARE(w.Bar(1)->TimeAxis(0)->TimeList(0).size(), 80);

        // The month of record days comes from the device too, onto the bar's calendar.
        const auto months = w.DeviceOps("LOCAL_RECORD_BIT_MAP");
        QCOMPARE(int(months.size()), 1);
        w.AnswerDeviceOp(months[0], "{\"bitmap\":\"0000000000000000000000000000011\"}");
        const auto marks = w.Record(0, 1).mapRecordDate;
        QCOMPARE(int(marks.size()), 1);
        QCOMPARE(marks.begin()->second, std::string("0000000000000000000000000000011"));
    }

    // A request that could not be posted shows the network state at once; a device start that
    // failed says so too.
    void failuresShowAtOnce()
    {
        World w;
        w.logic.Record().Core().SetAnswer("QueryCloudRecord", -1);
        w.Select(0);
        w.Drop(kCam);
        QCOMPARE(w.State(0), 7);
        QCOMPARE(w.Video()->Manager()->Bar(0)->Title(), QStringLiteral("Lobby entrance"));

        w.page->SetMode(1);
        w.logic.Video().Core().SetAnswer("PlayDevRecordStream", 5);
        w.Select(0, 1);
        w.Drop(kCam);
        w.AnswerDeviceOp(w.DeviceOps("LOCAL_RECORD_LIST").back(), DeviceList(Today(), {{"10:00:00", "10:05:00"}}));
        QCOMPARE(StartCount(w, 1), 1);
        QCOMPARE(w.State(0, 1), 3);  // a device start that failed leaves the window closed
        QCOMPARE(w.Video(1)->Manager()->Bar(0)->Title(), QStringLiteral("Lobby entrance"));

        // An offline channel shows its last time online, and nothing is asked of it.
        const int ops = int(w.logic.Device().Core().Calls("DeviceOperating").size());
        w.Select(1, 1);
        w.Drop(kOffline);
        QCOMPARE(w.State(1, 1), 4);
        QCOMPARE(int(w.logic.Device().Core().Calls("DeviceOperating").size()), ops);

        w.logic.Device().Core().SetAnswer("DeviceOperating", -1);
        w.Select(2, 1);
        w.Drop(kCam);
        QCOMPARE(w.State(2, 1), 8);
    }

    // Refresh on a window whose list is empty (asked again, its old play failing meanwhile)
    // asks for the window's day again instead of playing nothing.
    void actionOnAnEmptyListQueriesTheDayAgain()
    {
        World w;
        ShowRecords(w, 0, 0, {{"10:00:00", "10:05:00"}});
        w.Bar()->OnPrevBtnClicked();
        const int asked = int(w.RecordSeqs("QueryCloudRecord").size());
        w.Result(100, -3);  // the stopped play's late report
        QCOMPARE(w.State(0), 12);
        w.page->OnVideoWindowEvent(0, 12);
        const auto calls = w.logic.Record().Core().Calls("QueryCloudRecord");
        QCOMPARE(int(calls.size()), asked + 1);
        QVERIFY(QString::fromStdString(calls.back().args)
                    .contains(Today().addDays(-1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("T000000")));
        QCOMPARE(w.State(0), 2);
    }

    // Player results: refused keys (7 and 9) ask for the key, disconnections offer refresh,
    // which plays on from the indicator.
    void playerResults_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("state");
        QTest::newRow("key refused") << 7 << 13;
        QTest::newRow("device password refused") << 9 << 13;
        QTest::newRow("disconnected") << -3 << 12;
        QTest::newRow("stream error") << 2 << 12;
        QTest::newRow("long play") << 12 << 17;
        QTest::newRow("other") << 3 << 1;
    }
    void playerResults()
    {
        QFETCH(int, result);
        QFETCH(int, state);
        World w;
        ShowRecords(w, 0, 0, {{"10:00:00", "10:05:00"}});
        w.Began(100);
        w.Result(100, result);
        QCOMPARE(w.State(0), state);
        if (state == 12) {
            w.Bar()->SetPlayTime(0, Seconds(Today(), "10:02:00"));
            w.page->OnVideoWindowEvent(0, 12);
            QCOMPARE(w.LastCloudOffset(), 120);
        }
    }

    // A key typed in the unlock prompt opens a cloud record as typed and a device record as the
    // stream key made from it; it is remembered only once a picture comes: kind 1 for cloud
    // windows, kind 0 for device windows. Cancelling shows the key state.
    void typedKeyRememberedAtFirstPicture_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("play");
        QTest::addColumn<QString>("key");
        QTest::newRow("cloud") << 0 << "StartCloudPlayBack" << "Typed-1";
        QTest::newRow("device") << 1 << "PlayDevRecordStream" << UnlockVideoDlg::MakeKey("Typed-1", true);
    }
    void typedKeyRememberedAtFirstPicture()
    {
        QFETCH(int, mode);
        QFETCH(QString, play);
        QFETCH(QString, key);
        World w;
        ShowRecords(w, mode, 0, {{"10:00:00", "10:05:00"}});
        w.Result(mode == 0 ? 100 : 150, 7);
        w.prompts.ExpectExec(QStringLiteral("UnlockVideoDlg"), 0);
        w.page->OnVideoWindowEvent(0, 13);
        QCOMPARE(w.State(0, mode), 13);
        w.prompts.ExpectExec(QStringLiteral("UnlockVideoDlg"), 0, [](QDialog* d) {
            auto* dialog = static_cast<UnlockVideoDlg*>(d);
            dialog->PasswordEdit()->setText(QStringLiteral("Typed-1"));
            dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
        w.page->OnVideoWindowEvent(0, 13);
        QCOMPARE(w.prompts.Pending(), 0);
        QCOMPARE(QString::fromStdString(w.logic.Video().LastKey(play.toStdString())), key);
        QString remembered;
        QVERIFY(!w.keys->GetPassword(QStringLiteral("SN-A"), &remembered, mode == 0 ? 1 : 0));
        w.Began(mode == 0 ? 100 : 150);
        QVERIFY(w.keys->GetPassword(QStringLiteral("SN-A"), &remembered, mode == 0 ? 1 : 0));
        QCOMPARE(remembered, key);
        QVERIFY(!w.keys->GetPassword(QStringLiteral("SN-A"), &remembered, mode == 0 ? 0 : 1));
        // Remembered once: the flag is cleared, and a later first picture of the window (the
        // stream starting again) leaves a key remembered since as it is.
        QVERIFY(!w.Record(0, mode).bUserKey);
        w.keys->UpdatePassword(QStringLiteral("SN-A"), QStringLiteral("Changed-2"), mode == 0 ? 1 : 0);
        w.Began(mode == 0 ? 100 : 150);
        QVERIFY(w.keys->GetPassword(QStringLiteral("SN-A"), &remembered, mode == 0 ? 1 : 0));
        QCOMPARE(remembered, QStringLiteral("Changed-2"));
    }

    // The record's list flags: a query for a day sets the kind of its lists and clears the
    // arrival; an answer with records that starts playback sets it, an empty one leaves it clear.
    void listFlagsFollowTheQueries_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("cloud") << 0;
        QTest::newRow("device") << 1;
    }
    void listFlagsFollowTheQueries()
    {
        QFETCH(int, mode);
        const bool cloud = mode == 0;
        World w;
        w.page->SetMode(mode);
        w.Select(0, mode);
        w.Drop(kCam);
        QCOMPARE(w.Record(0, mode).bCloudRecord, cloud);
        QVERIFY(!w.Record(0, mode).bRecordListArrived);
        const auto answer = [&](const QDate& day, const std::vector<Span>& spans) {
            if (cloud) {
                w.AnswerCloudDay(w.LastRecordSeq("QueryCloudRecord"), kCam, CloudRecords(day, spans));
            } else {
                const auto lists = w.DeviceOps("LOCAL_RECORD_LIST");
                QVERIFY(!lists.empty());
                w.AnswerDeviceOp(lists.back(), DeviceList(day, spans));
            }
        };
        answer(Today(), {{"10:00:00", "10:05:00"}});
        QCOMPARE(StartCount(w, mode), 1);
        QVERIFY(w.Record(0, mode).bRecordListArrived);
        QCOMPARE(w.Record(0, mode).bCloudRecord, cloud);

        w.Bar(mode)->OnPrevBtnClicked();  // the day before: a new query
        QVERIFY(!w.Record(0, mode).bRecordListArrived);
        QCOMPARE(w.Record(0, mode).bCloudRecord, cloud);
        answer(Today().addDays(-1), {});
        QCOMPARE(w.State(0, mode), cloud ? 18 : 9);
        QVERIFY(!w.Record(0, mode).bRecordListArrived);

        w.Bar(mode)->OnNextBtnClicked();  // back to today, which has a record
        answer(Today(), {{"11:00:00", "11:05:00"}});
        QCOMPARE(StartCount(w, mode), 2);
        QVERIFY(w.Record(0, mode).bRecordListArrived);
    }

    // The bar's controls on the selected window.
    void controls()
    {
        World w;
        ShowRecords(w, 0, 0, {{"10:00:00", "10:05:00"}});
        w.Began(100);
        // Pausing at 8X leaves the cloud window paused at 1X.
        w.page->OnPlayBackSetSpeed(8);
        QCOMPARE(w.Record(0).iSpeed, 8);
        w.page->OnPlayBackPause();
        QCOMPARE(w.Record(0).iPlayState, PlaybackWndInfo_t::kPaused);
        QCOMPARE(w.Record(0).iSpeed, 1);
        w.page->OnPlayBackResume();
        QCOMPARE(w.Record(0).iPlayState, PlaybackWndInfo_t::kPlaying);

        // Recording: the mark follows what the player did; speed 4 stops it, 1 keeps it.
        w.logic.Video().Core().SetAnswer("StartRecord", 1);
        w.page->OnPlayBackStartRecord();
        QVERIFY(!w.Record(0).bRecording);
        QVERIFY(!w.Video()->Manager()->Bar(0)->IsRecording());
        w.logic.Video().Core().SetAnswer("StartRecord", 0);
        w.page->OnPlayBackStartRecord();
        QVERIFY(w.Record(0).bRecording);
        QVERIFY(w.Video()->Manager()->Bar(0)->IsRecording());
        w.page->OnPlayBackSetSpeed(1);
        QVERIFY(w.Record(0).bRecording);
        w.page->OnPlayBackSetSpeed(4);
        QVERIFY(!w.Record(0).bRecording);
        QVERIFY(!w.Video()->Manager()->Bar(0)->IsRecording());

        // A device window keeps its speed when paused.
        ShowRecords(w, 1, 0, {{"10:00:00", "10:05:00"}});
        w.Began(150);
        w.page->OnPlayBackSetSpeed(4);
        w.page->OnPlayBackPause();
        QCOMPARE(w.Record(0, 1).iSpeed, 4);
    }

    // The sound moves to a clicked window only when that window has its sound on.
    void soundFollowsTheClick()
    {
        World w;
        ShowRecords(w, 0, 0, {{"10:00:00", "10:05:00"}});
        w.Began(100);
        w.Select(0);
        w.page->OnPlayBackOpenSound();
        ShowRecords(w, 0, 1, {{"10:00:00", "10:05:00"}});
        w.Began(101);
        QCOMPARE(w.page->Engine()->AudioPlayId(), 100);
        w.page->OnClick(1, 5, 5);
        QCOMPARE(w.page->Engine()->AudioPlayId(), 100);
        w.Select(1);
        w.page->OnPlayBackOpenSound();
        QCOMPARE(w.page->Engine()->AudioPlayId(), 101);
        w.page->OnClick(0, 5, 5);
        QCOMPARE(w.page->Engine()->AudioPlayId(), 100);
    }

    // A drop asks for today, sets the bar's day to today and shows the window's axis with its
    // records; a group drop does nothing. Full screen is left by Esc. A screenshot is kept.
    void dropShowsTodayAndFullScreenLeavesOnEsc()
    {
        World w;
        BuiltResources look;
        w.Bar()->OnPrevBtnClicked();
        QByteArray group;
        w.page->OnAcceptDropEvent(group, 7);
        QVERIFY(w.RecordSeqs("QueryCloudRecord").empty());
        ShowRecords(w, 0, 3, {{"10:00:00", "10:05:00"}, {"11:00:00", "11:20:00"}});
        QCOMPARE(w.Bar()->GetDate(), Today());
        w.AnswerCloudMonth(w.LastRecordSeq("QueryCloudRecordBitmap"), kCam,
                           {{"202603", "1111111111111111111111111111111"}});
        w.Began(103);
        QCOMPARE(w.Bar()->TimeAxis(3)->TimeList(1).size(), 2);
        QVERIFY(w.Bar()->TimeAxis(3)->isVisible());
        QCOMPARE(w.Record(3).mapRecordDate.size(), size_t(1));
        w.page->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/playback_time_axis.png"));

        w.page->OnFullScreen();
        QVERIFY(w.page->IsFullScreen());
        QVERIFY(w.page->FullScreenTip()->isVisible());
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w.Video(), &esc);
        QVERIFY(!w.page->IsFullScreen());
        QVERIFY(!w.Video()->isWindow());
    }
};

QTEST_MAIN(PlaybackTimeAxisTest)
#include "PlaybackTimeAxisTest.moc"
