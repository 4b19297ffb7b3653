// The whole program over the real logic library, against devcloud with its MQTT broker and media
// server, offscreen, in a zone with daylight saving time (Europe/Berlin), while its day turns:
// once at midnight and once across the night the clocks go forward (02:00 CET -> 03:00 CEST).
// The program's clock and devcloud's demo clock are moved alike (devcloud's /_control/clock; the
// program's AppClock), ten minutes before each change for the checks of the day before, then to
// ten seconds before it, from where they run on as clocks do; the test waits for the program's
// clock to pass the change. On both sides of it:
//   - the alarm page's calendar, opened and set to "Today", picks the program's today, and the
//     list it loads is devcloud's list of that day up to devcloud's now;
//   - an alarm devcloud pushes heads today's list, its tile showing its own local time;
//   - the playback page's cloud file list, set to "Today" the same way, lists devcloud's records
//     of that day up to its now, and the time axis's next-day button goes on up to that day.
// After midnight the alarm pushed before it stays in the day before, and the new day's list
// does not hold it; across the clock change the day stays and both alarms are in it, newest
// first, the later one at 03:00.
//
// The steps run in order on one session (the library object cannot come back after UnInstance).
#include <QAbstractItemView>
#include <QDateTime>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>

#include "../PlaybackPage/PlaybackDevCloudSession.h"
#include "AlarmGenerator.h"
#include "ChannelRows.h"
#include "CloudTime.h"
#include "CloudWithBroker.h"
#include "Common/AppClock.h"
#include "Common/SingleCalendarWidget.h"
#include "EditedDemoFixture.h"
#include "RecordGenerator.h"
#include "Monitor/AlarmMessage/AlarmGraphicsView.h"
#include "Monitor/AlarmMessage/AlarmMessage.h"
#include "Monitor/AlarmMessage/AlarmMsgItem.h"
#include "Monitor/AlarmMessage/AlarmMsgView.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "vtl/JsonText.h"

using playback_devcloud::kWaitMs;

namespace {

// Alarms a day of the busy channel: some in every half hour, also just after midnight.
constexpr int kAlarmsPerDay = 1050;
const char* const kBusyChannel = "c-0003";  // "Aisle 2"
// Cloud records a day of "Back door" in the demo fixture: one every twenty minutes.
constexpr int kBackDoorRecordsPerDay = 72;
// From the moment the clocks are set to the change: ten seconds, and room for a loaded machine.
constexpr int kCrossingWaitMs = 180000;

// The machine's clock moved by an offset, installed as the program's clock while it exists.
// Any thread reads; the test's thread moves it.
class MovedClock : public AppClock {
public:
    MovedClock() : m_previous(AppClock::Install(this)) {}
    ~MovedClock() override { AppClock::Install(m_previous); }
    MovedClock(const MovedClock&) = delete;
    MovedClock& operator=(const MovedClock&) = delete;

    qint64 NowMs() const override { return QDateTime::currentMSecsSinceEpoch() + m_offsetMs.load(); }
    qint64 MonotonicMs() const override { return AppClock::MonotonicMs(); }
    void SetOffsetMs(qint64 offsetMs) { m_offsetMs.store(offsetMs); }

private:
    std::atomic<qint64> m_offsetMs{0};
    AppClock* m_previous;
};

QDateTime Berlin(const QDate& day, const QTime& time)
{
    return QDateTime(day, time, QTimeZone("Europe/Berlin"));
}

// A local-time text "yyyyMMddTHHmmss" as a tile shows it.
QString TileTime(const std::string& cloudTime)
{
    return QDateTime::fromString(QString::fromStdString(cloudTime), QStringLiteral("yyyyMMddTHHmmss"))
        .toString(QStringLiteral("MM/dd hh:mm:ss"));
}

}  // namespace

class DayChangeDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The zone the test asked for is the one the program, devcloud and the test run in.
        QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Berlin"));
        QCOMPARE(QDateTime(QDate(2027, 3, 28), QTime(3, 30)).offsetFromUtc(), 7200);
        m_previousId = DesktopServices::Install(&m_machine);
        QVERIFY(m_files.isValid());
        const QString fixture = m_files.filePath(QStringLiteral("alarms.json"));
        QVERIFY(WriteEditedDemoFixture(fixture, [](QJsonObject& channel) {
            if (channel.value(QStringLiteral("id")).toString() == QLatin1String(kBusyChannel))
                channel.insert(QStringLiteral("alarmsPerDay"), kAlarmsPerDay);
        }));
        std::vector<std::string> args = devcloudtest::DevCloudFixture::SignInArgs();
        args.insert(args.end(), {"--fixture", fixture.toStdString()});
        m_pushed = std::make_unique<CloudWithBroker>(args, devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        // The evening before: the program signs in and builds its pages on that day.
        SetClocks(Berlin(QDate(2027, 3, 27), QTime(20, 0)));
        playback_devcloud::Session::Options options;
        options.cloud = &Cloud();
        options.keepPopup = true;
        m_session = std::make_unique<playback_devcloud::Session>(options);
        const std::string failed = m_session->SignIn();
        QVERIFY2(failed.empty(), failed.c_str());
        QTRY_VERIFY_WITH_TIMEOUT(m_pushed->Subscribed(Cloud().DemoAccount()), kWaitMs);
        m_busy = playback_devcloud::Session::ChannelId("DEMO00000002", 2);
        QVERIFY(m_busy >= 0);
    }

    void cleanupTestCase()
    {
        if (m_session && m_session->prompts)
            QCOMPARE(m_session->prompts->Unexpected(), QStringList());
        m_session.reset();
        m_pushed.reset();
        DesktopServices::Install(m_previousId);
    }

    void theDayTurnsAtMidnight()
    {
        const QDate saturday(2027, 3, 27);
        const QDate sunday(2027, 3, 28);
        QString before;
        QString after;
        Cross(Berlin(saturday, QTime(23, 59, 50)), saturday, &before, sunday, &after,
              [&] { return AppClock::Instance().Now().date() == sunday; });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(TileTime(m_lastLocalTime).startsWith(QStringLiteral("03/28 00:0")));
        QVERIFY(!TileIds().contains(before));

        // The day before, chosen again: devcloud's whole day, with the alarm pushed before
        // midnight and without the one after.
        View()->DateEdit()->SetDate(saturday);
        const size_t calls = ListCalls().size();
        View()->OnDateTimeRangeChanged();
        QTRY_VERIFY_WITH_TIMEOUT(ListCalls().size() > calls && Loaded(), kWaitMs);
        QCOMPARE(TileIds(), ListedByDevcloud(ListCalls().back()));
        QVERIFY(TileIds().contains(before));
        QVERIFY(!TileIds().contains(after));
    }

    void theDayHoldsAcrossTheClockChange()
    {
        const QDate sunday(2027, 3, 28);
        QString before;
        QString after;
        Cross(Berlin(sunday, QTime(1, 59, 50)), sunday, &before, sunday, &after,
              [] { return AppClock::Instance().Now().offsetFromUtc() == 7200; });
        if (QTest::currentTestFailed())
            return;
        // An hour later on the wall clock than seconds before; the day is the same, and its
        // list holds both alarms, the later one first.
        QVERIFY(TileTime(m_lastLocalTime).startsWith(QStringLiteral("03/28 03:0")));
        const QStringList ids = TileIds();
        QCOMPARE(ids.first(), after);
        QVERIFY(ids.indexOf(before) > 0);
        // What a person sees: the alarm page on the day, the later alarm first.
        ShowAlarms();
        QVERIFY(m_session->window->grab().save(QCoreApplication::applicationDirPath() +
                                               QStringLiteral("/day_change_devcloud.png")));
    }

private:
    devcloudtest::DevCloudFixture& Cloud() { return m_pushed->Cloud(); }
    AlarmMsgView* View() const { return m_alarmPage->View(); }

    // The day's checks (CheckToday) ten minutes before the change `runFrom` leads to, on
    // `dayBefore`; then both clocks at `runFrom`, left to run until `crossed` holds in the
    // program; then the checks again, on `dayAfter`. `before`, `after`: the alarms pushed.
    void Cross(const QDateTime& runFrom, const QDate& dayBefore, QString* before, const QDate& dayAfter,
               QString* after, const std::function<bool()>& crossed)
    {
        SetClocks(runFrom.addSecs(-600));
        CheckToday(dayBefore, before);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(QString::fromStdString(m_lastLocalTime).left(8), dayBefore.toString(QStringLiteral("yyyyMMdd")));
        QVERIFY2(AppClock::Instance().NowMs() < runFrom.toMSecsSinceEpoch(),
                 "the checks before the change took ten minutes");
        SetClocks(runFrom);
        QVERIFY(!crossed());
        QTRY_VERIFY_WITH_TIMEOUT(crossed(), kCrossingWaitMs);
        CheckToday(dayAfter, after);
    }

    // The program's clock and devcloud's demo clock both read `moment` now.
    void SetClocks(const QDateTime& moment)
    {
        m_offsetMs = moment.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch();
        m_clock.SetOffsetMs(m_offsetMs);
        QCOMPARE(Cloud().Control("POST", "/_control/clock",
                                 "{\"offsetMs\":" + std::to_string(m_offsetMs) + "}"),
                 200);
    }

    // On the program's today `day`: the alarm page's and the file list's calendars pick it as
    // "Today" and list it; an alarm pushed now heads the alarm list. `pushed`: its id.
    void CheckToday(const QDate& day, QString* pushed)
    {
        // The alarm page: the busy channel, today's list as devcloud has it.
        ShowAlarms();
        if (QTest::currentTestFailed())
            return;
        const size_t calls = ListCalls().size();
        PickToday(View()->DateEdit());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(View()->DateEdit()->GetDate(), day);
        QTRY_VERIFY_WITH_TIMEOUT(ListCalls().size() > calls && Loaded(), kWaitMs);
        const devcloudtest::DevCloudCall call = ListCalls().back();
        QCOMPARE(QString::fromStdString(call.body["beginTime"].asString()).left(8), day.toString(QStringLiteral("yyyyMMdd")));
        QCOMPARE(call.body["lastAlarmId"].asString(), std::string("-1"));
        QCOMPARE(TileIds(), ListedByDevcloud(call));

        // An alarm pushed now: the first tile, at its own local time, on today.
        const int count = View()->MessageCount();
        std::string answer;
        QCOMPARE(Cloud().Control("POST", "/_control/alarm/push",
                                 std::string("{\"channel\":\"") + kBusyChannel + "\",\"account\":\"" +
                                     Cloud().DemoAccount() + "\"}",
                                 &answer),
                 200);
        vtl::Json::Value v;
        QVERIFY(vtl::JsonText::Read(answer, &v, vtl::JsonReadOptions::Strict(100)));
        *pushed = QString::number(v["alert"]["msgId"].asInt64());
        m_pushedIds.push_back(v["alert"]["msgId"].asInt64());
        m_lastLocalTime = v["alert"]["localTime"].asString();
        QCOMPARE(QString::fromStdString(m_lastLocalTime).left(8), day.toString(QStringLiteral("yyyyMMdd")));
        QTRY_VERIFY_WITH_TIMEOUT(View()->Tile(*pushed) != nullptr, kWaitMs);
        QCOMPARE(View()->MessageCount(), count + 1);
        QCOMPARE(TileIds().first(), *pushed);
        QCOMPARE(View()->Tile(*pushed)->Time(), TileTime(m_lastLocalTime));

        // The playback page's cloud files of the lobby: today's list asked for.
        ShowFiles();
        if (QTest::currentTestFailed())
            return;
        PlayBackView* files = m_session->page->FileView();
        const size_t recordCalls = RecordListCalls().size();
        PickToday(files->DateWidget());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(files->DateWidget()->GetDate(), day);
        QTRY_VERIFY_WITH_TIMEOUT(RecordListCalls().size() > recordCalls && !files->IsPageRequestPending(true),
                                 kWaitMs);
        const devcloudtest::DevCloudCall recordCall = RecordListCalls().back();
        QCOMPARE(QString::fromStdString(recordCall.body["beginTime"].asString()).left(8),
                 day.toString(QStringLiteral("yyyyMMdd")));
        QStringList shown;
        for (const ZRLogic::CloudRecordInfo_t& record : files->CloudRecords()) {
            shown << QString::fromStdString(record.strRecordId);
            QCOMPARE(QString::fromStdString(record.strBeginTime).left(8), day.toString(QStringLiteral("yyyyMMdd")));
        }
        // The newest first, as many as the pages asked for so far; all of them once it is whole.
        const QStringList listed = RecordsByDevcloud(recordCall);
        QCOMPARE(shown.isEmpty(), listed.isEmpty());
        QCOMPARE(shown, listed.mid(0, shown.size()));
        if (files->IsCloudListComplete())
            QCOMPARE(shown.size(), listed.size());

        // The playback page's time axis: its next-day button goes on up to today, no further.
        QPushButton* mode = m_session->page->Button("btnMode");
        QTest::mouseClick(mode, Qt::LeftButton);
        QVERIFY(!mode->isChecked());
        PlaybackTimeAxis* axis = m_session->page->TimeAxis();
        QTRY_VERIFY_WITH_TIMEOUT(axis->isVisible(), kWaitMs);
        PlaybackBottomBar* bar = axis->BottomBar(axis->Mode());
        QVERIFY(bar);
        bar->SetDate(day.addDays(-1));
        bar->Button("btnNext")->click();
        QCOMPARE(bar->GetDate(), day);
        bar->Button("btnNext")->click();
        QCOMPARE(bar->GetDate(), day);
    }

    // The date field pressed, its calendar's "Today" and "OK": the day the program takes for
    // today is shown (the calendar's "Today" is off once it is the day on show).
    void PickToday(PlaybackDateEditWidget* edit)
    {
        QTest::mouseClick(edit, Qt::LeftButton);
        SingleCalendarWidget* calendar = edit->GetCalendar();
        QTRY_VERIFY_WITH_TIMEOUT(calendar->isVisible(), kWaitMs);
        QPushButton* today = calendar->findChild<QPushButton*>(QStringLiteral("btnToday"));
        QPushButton* ok = calendar->findChild<QPushButton*>(QStringLiteral("btnOK"));
        QVERIFY(today && ok);
        if (today->isEnabled())
            QTest::mouseClick(today, Qt::LeftButton);
        QVERIFY(!today->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!calendar->isVisible(), kWaitMs);
    }

    void ShowAlarms()
    {
        Monitor* monitor = m_session->window->MonitorPage();
        monitor->Button(Monitor::kAlarm)->click();
        m_alarmPage = dynamic_cast<AlarmMessage*>(monitor->GetAlarmMessage());
        QVERIFY(m_alarmPage);
        QTRY_VERIFY_WITH_TIMEOUT(m_alarmPage->isVisible(), kWaitMs);
        if (View()->GetCurrentChannel() != m_busy) {
            QVERIFY(ClickChannel(m_alarmPage->LeftBar()->Panel()->MainTree()->View(), QStringLiteral("Aisle 2"), kWaitMs));
            QTRY_VERIFY_WITH_TIMEOUT(Loaded(), kWaitMs);
        }
    }

    void ShowFiles()
    {
        Monitor* monitor = m_session->window->MonitorPage();
        monitor->Button(Monitor::kPlayback)->click();
        m_session->page = dynamic_cast<Playback*>(monitor->GetPlayback());
        QVERIFY(m_session->page);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->page->isVisible(), kWaitMs);
        QPushButton* mode = m_session->page->Button("btnMode");
        if (!mode->isChecked())
            QTest::mouseClick(mode, Qt::LeftButton);
        PlayBackView* files = m_session->page->FileView();
        QVERIFY(files->isVisible());
        QPushButton* cloud = m_session->page->Button("btnCloud");
        QTest::mouseClick(cloud, Qt::LeftButton);
        QVERIFY(cloud->isChecked());
        if (!m_lobbyShown) {
            const size_t calls = RecordListCalls().size();
            QVERIFY(ClickChannel(m_session->page->LeftBar()->Panel()->MainTree()->View(),
                                 QStringLiteral("Back door"), kWaitMs, true));
            QTRY_VERIFY_WITH_TIMEOUT(RecordListCalls().size() > calls && !files->IsPageRequestPending(true), kWaitMs);
            m_lobbyShown = true;
        }
    }

    // The back door's cloud records of the day of a list request, newest first, as devcloud has
    // them at the demo time of its answer (its records follow one another, so none runs into the
    // day from the day before).
    QStringList RecordsByDevcloud(const devcloudtest::DevCloudCall& call) const
    {
        int64_t begin = 0;
        int64_t end = 0;
        if (!devcloud::ParseCloudTime(call.body["beginTime"].asString(), &begin) ||
            !devcloud::ParseCloudTime(call.body["endTime"].asString(), &end))
            return {QStringLiteral("unreadable window")};
        const devcloud::RecordGenerator gen("DEMO00000002", 4, kBackDoorRecordsPerDay);
        QStringList ids;
        for (const devcloud::GeneratedRecord& r :
             gen.ListDecrease(begin - gen.SlotSeconds(), end, std::numeric_limits<int64_t>::max(),
                              devcloud::LocalCalendarSeconds(call.timeMs + m_offsetMs),
                              devcloud::RecordGenerator::kSlotsPerDay * 4, nullptr))
            if (r.endSec > begin)
                ids << QString::number(r.id);
        return ids;
    }

    // The busy channel on show with its first page shown, nothing on its way.
    bool Loaded() const
    {
        return View()->GetCurrentChannel() == m_busy && !View()->IsPagePending() && View()->ViewState() != 1;
    }

    // What devcloud lists for a first-page alarm list request, at the demo time of its answer:
    // its generated alarms and those pushed so far (ids count local calendar seconds alike),
    // newest first.
    QStringList ListedByDevcloud(const devcloudtest::DevCloudCall& call) const
    {
        const devcloud::AlarmGenerator gen("DEMO00000002", 2, 0, kAlarmsPerDay);
        int64_t begin = 0;
        int64_t end = 0;
        if (!devcloud::ParseCloudTime(call.body["beginTime"].asString(), &begin) ||
            !devcloud::ParseCloudTime(call.body["endTime"].asString(), &end))
            return {};
        const int64_t now = devcloud::LocalCalendarSeconds(call.timeMs + m_offsetMs);
        const size_t count = static_cast<size_t>(call.body["count"].asInt());
        std::vector<int64_t> ids;
        for (const devcloud::GeneratedAlarm& a : gen.ListDecrease(begin, end, std::numeric_limits<int64_t>::max(),
                                                                  now, count, call.body["alarmType"].asString(),
                                                                  nullptr))
            ids.push_back(a.id);
        for (const int64_t id : m_pushedIds)
            if (id / 1000 >= begin && id / 1000 <= std::min(end, now))
                ids.push_back(id);
        std::sort(ids.begin(), ids.end(), std::greater<int64_t>());
        QStringList out;
        for (size_t i = 0; i < ids.size() && i < count; ++i)
            out << QString::number(ids[i]);
        return out;
    }

    std::vector<devcloudtest::DevCloudCall> Calls(const char* operation)
    {
        std::vector<devcloudtest::DevCloudCall> calls;
        for (const devcloudtest::DevCloudCall& call : Cloud().Journal())
            if (call.operation == operation)
                calls.push_back(call);
        return calls;
    }
    std::vector<devcloudtest::DevCloudCall> ListCalls() { return Calls("AlarmMessageList"); }
    std::vector<devcloudtest::DevCloudCall> RecordListCalls() { return Calls("CloudRecordListDecrease"); }

    QStringList TileIds() const
    {
        QStringList ids;
        for (QGraphicsItem* item : View()->Grid()->ItemList())
            ids << item->data(AlarmMsgItem::kKeyRole).toString();
        return ids;
    }

    MovedClock m_clock;
    qint64 m_offsetMs = 0;
    desktop::MachineIdDouble m_machine{QStringLiteral("0123456789abcdef0123456789abcdef")};
    desktop::MachineId* m_previousId = nullptr;
    QTemporaryDir m_files;
    std::unique_ptr<CloudWithBroker> m_pushed;
    std::unique_ptr<playback_devcloud::Session> m_session;
    AlarmMessage* m_alarmPage = nullptr;
    int64_t m_busy = -1;
    bool m_lobbyShown = false;
    std::string m_lastLocalTime;
    std::vector<int64_t> m_pushedIds;
};

QTEST_MAIN(DayChangeDevCloudTest)
#include "DayChangeDevCloudTest.moc"
