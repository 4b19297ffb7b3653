// The alarms devcloud pushes are alarms of their channel: the alarm list of their day holds
// them (also just after midnight, before the channel's first made-up alarm of the day), they
// page by cursor and filter by type like the others, the day bitmap marks their day, deleting
// one drops it, and the history keeps only the latest alarms of each channel. In-process, with
// the APIs' injected "now".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AlarmApis.h"
#include "AlarmGenerator.h"
#include "AlarmPushControl.h"
#include "AlarmPushHistory.h"
#include "CloudTime.h"
#include "DeletedIds.h"
#include "DevCloudCodes.h"
#include "FixtureModel.h"
#include "PushControl.h"
#include "PushSubscriptions.h"
#include "RecordApis.h"
#include "RecordGenerator.h"

namespace devcloud {
namespace {

constexpr int64_t kDay = 20468;                                 // 2026-01-15
constexpr int64_t kMidnight = kDay * kSecondsPerDay;            // 00:00:00 UTC
constexpr int64_t kJustAfterMidnight = kMidnight + 30;          // 00:00:30
constexpr int64_t kMorning = kMidnight + 10 * 3600 + 7 * 60;    // 10:07:00

class AlarmPushHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        m_savedTz = tz ? tz : "";
        setenv("TZ", "UTC", 1);
        tzset();
        std::string error;
        ASSERT_TRUE(m_fixture.LoadFile(DEVCLOUD_DEMO_FIXTURE, &error)) << error;
        m_lobby = &m_fixture.channels.front();
        ASSERT_EQ(m_lobby->channelName, "Lobby entrance");
        m_apis = std::make_unique<AlarmApis>(m_fixture, "http://127.0.0.1:1", &m_history);
        m_records = std::make_unique<RecordApis>(m_fixture, "http://127.0.0.1:1", &m_history, &m_deletedRecords);
    }
    void TearDown() override {
        if (m_hadTz) {
            setenv("TZ", m_savedTz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    // What the alarm push control remembers once the alert went out: the alert, its alarm and
    // the record made for it, if one was.
    vtl::Json::Value Push(const std::string& type, int64_t nowSec, const FixtureChannel* channel = nullptr) {
        const FixtureChannel& ch = channel ? *channel : *m_lobby;
        vtl::Json::Value alert;
        GeneratedAlarm alarm;
        GeneratedRecord record;
        bool made = false;
        EXPECT_TRUE(m_control.BuildAlert(ch, type, nowSec, &alert, &alarm, &record, &made));
        if (made) {
            m_history.AddRecord(ch.deviceId, ch.channelId, record);
        }
        m_history.Add(ch.deviceId, ch.channelId, alarm);
        return alert;
    }
    ApiCall Call(int64_t nowSec, const FixtureChannel* channel = nullptr) const {
        const FixtureChannel& ch = channel ? *channel : *m_lobby;
        ApiCall c;
        c.caller.kind = CallerKind::Session;
        c.caller.session.account = "demo";
        c.body["corpId"] = "corp-demo";
        c.body["deviceId"] = ch.deviceId;
        c.body["channelNo"] = std::to_string(ch.channelId);
        c.nowMs = nowSec * 1000 + 250;
        return c;
    }
    const FixtureChannel* Channel(const std::string& name) const {
        for (const FixtureChannel& c : m_fixture.channels) {
            if (c.channelName == name) {
                return &c;
            }
        }
        return nullptr;
    }
    // The alarms of the day kDay, as the alarm page asks for them.
    vtl::Json::Value List(int64_t nowSec, const std::string& cursor, int count, const std::string& type = "-1") const {
        ApiCall c = Call(nowSec);
        c.body["count"] = count;
        c.body["alarmType"] = type;
        c.body["lastAlarmId"] = cursor;
        c.body["beginTime"] = FormatCloudTime(kMidnight);
        c.body["endTime"] = FormatCloudTime(kMidnight + kSecondsPerDay - 1);
        const ApiResult r = m_apis->AlarmMessageList(c);
        EXPECT_EQ(r.code, kCodeOk) << r.message;
        EXPECT_EQ(r.data["total"].asUInt(), r.data["alarms"].size());
        return r.data["alarms"];
    }
    // The day bitmap's character of kDay (January 2026, the 15th).
    char DayBit(int64_t nowSec) const {
        ApiCall c = Call(nowSec);
        c.body["year"] = 2026;
        c.body["month"] = 1;
        const std::string bits = m_apis->AlarmMessageBitmap(c).data["bitmap"].asString();
        return bits.size() == 31 ? bits[14] : '?';
    }
    static std::string IdOf(const vtl::Json::Value& alert) { return std::to_string(alert["msgId"].asInt64()); }
    // The record an alert's token names, asked for as the program asks, with the clock at nowSec.
    ApiResult RecordOf(const vtl::Json::Value& alert, int64_t nowSec, const FixtureChannel* channel) const {
        ApiCall byToken = Call(nowSec, channel);
        byToken.body["token"] = alert["msgToken"];
        return m_records->GetCloudRecordByToken(byToken);
    }
    // The record bitmap's character of a day, asked for with the clock at nowSec.
    char RecordDayBit(int64_t day, int64_t nowSec, const FixtureChannel* channel) const {
        int year = 0;
        int month = 0;
        int dayOfMonth = 0;
        CivilFromDays(day, &year, &month, &dayOfMonth);
        ApiCall c = Call(nowSec, channel);
        c.body["year"] = year;
        c.body["month"] = month;
        const std::string bits = m_records->CloudRecordBitmap(c).data["bitmap"].asString();
        return bits.size() >= static_cast<size_t>(dayOfMonth) ? bits[static_cast<size_t>(dayOfMonth) - 1] : '?';
    }

    bool m_hadTz = false;
    std::string m_savedTz;
    FixtureModel m_fixture;
    const FixtureChannel* m_lobby = nullptr;
    PushSubscriptions m_subscriptions;
    PushControl m_push{m_subscriptions, nullptr};
    AlarmPushHistory m_history;
    DeletedIds m_deletedRecords;
    AlarmPushControl m_control{m_fixture,           m_push,    "http://127.0.0.1:1", [] { return kMorning * 1000; },
                               m_history,           &m_deletedRecords};
    std::unique_ptr<AlarmApis> m_apis;  // made over the loaded fixture
    std::unique_ptr<RecordApis> m_records;
};

TEST_F(AlarmPushHistoryTest, PushedAlarmIsListedFirstWithTheTokenItWasPushedWith) {
    for (const int64_t now : {kJustAfterMidnight, kMorning}) {
        SCOPED_TRACE(FormatCloudTime(now));
        const size_t before = List(now, "-1", 200).size();
        const size_t secondBefore = List(now - 1, "-1", 200).size();
        if (now == kJustAfterMidnight) {
            EXPECT_EQ(before, 0u);  // no made-up alarm yet today
        }
        const vtl::Json::Value alert = Push("videoMotion", now);
        const vtl::Json::Value list = List(now, "-1", 200);
        ASSERT_EQ(list.size(), before + 1);
        const vtl::Json::Value& first = list[0];
        EXPECT_EQ(first["alarmId"].asString(), IdOf(alert));
        EXPECT_EQ(first["alarmType"].asString(), "videoMotion");
        EXPECT_EQ(first["time"].asString(), FormatCloudTime(now));
        EXPECT_EQ(first["token"].asString(), alert["msgToken"].asString());
        EXPECT_EQ(first["thumbUrl"].asString(), m_apis->PictureUrl(m_lobby->deviceId, m_lobby->channelId,
                                                                   alert["msgId"].asInt64(), 0));
        ASSERT_EQ(first["picUrls"].size(), 1u);
        EXPECT_EQ(first["picUrls"][0].asString(), alert["msgPicUrl"].asString());
        // Not before its time: a caller whose clock stands earlier does not see it yet.
        EXPECT_EQ(List(now - 1, "-1", 200).size(), secondBefore);
    }
}

TEST_F(AlarmPushHistoryTest, PushedAlarmsPageAndFilterLikeAnyAlarm) {
    const vtl::Json::Value motion = Push("videoMotion", kMorning - 100);
    const vtl::Json::Value human = Push("human", kMorning);
    const std::vector<std::string> all = [&] {
        std::vector<std::string> ids;
        for (const auto& a : List(kMorning, "-1", 200)) {
            ids.push_back(a["alarmId"].asString());
        }
        return ids;
    }();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], IdOf(human));
    EXPECT_EQ(all[1], IdOf(motion));

    // One at a time by the cursor: the same alarms in the same order, each once.
    std::vector<std::string> paged;
    std::string cursor = "-1";
    for (size_t i = 0; i <= all.size(); ++i) {
        const vtl::Json::Value page = List(kMorning, cursor, 1);
        if (page.empty()) {
            break;
        }
        ASSERT_EQ(page.size(), 1u);
        cursor = page[0]["alarmId"].asString();
        paged.push_back(cursor);
    }
    EXPECT_EQ(paged, all);

    struct Case {
        std::string type;
        std::string firstId;
        std::string absentId;
    };
    for (const Case& c : {Case{"videoMotion", IdOf(motion), IdOf(human)}, Case{"human", IdOf(human), IdOf(motion)}}) {
        const vtl::Json::Value list = List(kMorning, "-1", 200, c.type);
        ASSERT_FALSE(list.empty()) << c.type;
        EXPECT_EQ(list[0]["alarmId"].asString(), c.firstId) << c.type;
        for (const auto& a : list) {
            EXPECT_EQ(a["alarmType"].asString(), c.type);
            EXPECT_NE(a["alarmId"].asString(), c.absentId);
        }
    }
}

TEST_F(AlarmPushHistoryTest, BitmapMarksThePushDayAndDeletingThePushedAlarmDropsIt) {
    ASSERT_EQ(DayBit(kJustAfterMidnight), '0');
    const vtl::Json::Value alert = Push("human", kJustAfterMidnight);
    EXPECT_EQ(DayBit(kJustAfterMidnight), '1');

    ApiCall del = Call(kJustAfterMidnight);
    del.body["alarmIds"].append(IdOf(alert));
    EXPECT_EQ(m_apis->DeleteAlarmMessage(del).code, kCodeOk);
    EXPECT_TRUE(List(kJustAfterMidnight, "-1", 200).empty());
    EXPECT_EQ(DayBit(kJustAfterMidnight), '0');
}

TEST_F(AlarmPushHistoryTest, KeepsTheLatestAlarmsOfEachChannel) {
    AlarmPushHistory history(3);
    for (int64_t i = 1; i <= 5; ++i) {
        GeneratedAlarm a;
        a.id = i;
        history.Add("DEV", 1, a);
    }
    GeneratedAlarm other;
    other.id = 1;
    history.Add("DEV", 2, other);

    std::vector<int64_t> kept;
    for (const GeneratedAlarm& a : history.Of("DEV", 1)) {
        kept.push_back(a.id);
    }
    EXPECT_EQ(kept, (std::vector<int64_t>{3, 4, 5}));
    GeneratedAlarm found;
    EXPECT_FALSE(history.Find("DEV", 1, 2, &found));
    EXPECT_TRUE(history.Find("DEV", 1, 3, &found));
    EXPECT_TRUE(history.Find("DEV", 2, 1, &found));
    EXPECT_EQ(history.Of("DEV", 2).size(), 1u);
    EXPECT_TRUE(history.Of("DEV", 3).empty());
    EXPECT_EQ(AlarmPushHistory().Of("DEV", 1).size(), 0u);
}

// The control API adds while the REST API lists (run under the thread sanitizer too).
TEST_F(AlarmPushHistoryTest, AddsAndReadsFromManyThreads) {
    AlarmPushHistory history(50);
    std::thread writer([&] {
        for (int64_t i = 0; i < 2000; ++i) {
            GeneratedAlarm a;
            a.id = i;
            history.Add("DEV", 1, a);
        }
    });
    size_t largest = 0;
    for (int i = 0; i < 2000; ++i) {
        largest = std::max(largest, history.Of("DEV", 1).size());
        GeneratedAlarm a;
        history.Find("DEV", 1, i, &a);
    }
    writer.join();
    EXPECT_LE(largest, 50u);
    const std::vector<GeneratedAlarm> last = history.Of("DEV", 1);
    ASSERT_EQ(last.size(), 50u);
    EXPECT_EQ(last.back().id, 1999);
}

// A pushed alarm plays its moment at whatever time it is pushed: the record its token names
// (asked for as the program asks, by token, with the clock standing at the alarm) holds the
// alarm's time, on a day with made-up records (inside one, at its edges, in the gap after one,
// as run.sh's push at 23:22:57 for "Reception desk") and on a day without any. The record is
// one of the channel's: listed around the alarm and marked on the month's bitmap. A second
// alarm in the same gap names the same record.
TEST_F(AlarmPushHistoryTest, PushedAlarmNamesARecordThatHoldsItsMoment) {
    const FixtureChannel* desk = Channel("Reception desk");
    ASSERT_NE(desk, nullptr);
    const RecordGenerator gen(desk->deviceId, desk->channelId, desk->cloudRecordsPerDay);
    int64_t recordDay = -1;
    int64_t emptyDay = -1;
    for (int64_t day = kDay; day > kDay - 60; --day) {
        int64_t& found = gen.IsRecordDay(day) ? recordDay : emptyDay;
        found = found < 0 ? day : found;
    }
    ASSERT_GE(recordDay, 0);
    ASSERT_GE(emptyDay, 0);
    auto at = [](int64_t day, int h, int m, int s) { return day * kSecondsPerDay + h * 3600 + m * 60 + s; };
    const struct {
        const char* name;
        int64_t sec;
        bool nextSecondSameRecord;
    } cases[] = {
        {"gap after the 23:00 record", at(recordDay, 23, 22, 57), true},
        {"inside a record", at(recordDay, 23, 5, 0), true},
        {"midnight", at(recordDay, 0, 0, 0), true},
        {"a record's last second", at(recordDay, 12, 20, 0), false},
        {"just before the next record", at(recordDay, 12, 29, 59), false},
        {"last second of the day", at(recordDay, 23, 59, 59), false},
        {"day without records, evening", at(emptyDay, 23, 22, 57), true},
        {"day without records, morning", at(emptyDay, 10, 7, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + FormatCloudTime(c.sec));
        const vtl::Json::Value alert = Push("videoMotion", c.sec, desk);
        ApiCall byToken = Call(c.sec, desk);
        byToken.body["token"] = alert["msgToken"];
        const ApiResult record = m_records->GetCloudRecordByToken(byToken);
        ASSERT_EQ(record.code, kCodeOk) << record.message;
        int64_t begin = 0;
        int64_t end = 0;
        ASSERT_TRUE(ParseCloudTime(record.data["beginTime"].asString(), &begin));
        ASSERT_TRUE(ParseCloudTime(record.data["endTime"].asString(), &end));
        EXPECT_LE(begin, c.sec);
        EXPECT_GE(end, c.sec);
        EXPECT_EQ(record.data["extValue1"].asInt64(), end - begin);

        ApiCall list = Call(c.sec, desk);
        list.body["lastRecordId"] = "-1";
        list.body["pageSize"] = "100";
        list.body["beginTime"] = FormatCloudTime(c.sec - 60);
        list.body["endTime"] = FormatCloudTime(c.sec);
        const ApiResult listed = m_records->CloudRecordListDecrease(list);
        ASSERT_EQ(listed.code, kCodeOk);
        bool found = false;
        for (const auto& r : listed.data["records"]) {
            found = found || r["recordId"] == record.data["recordId"];
        }
        EXPECT_TRUE(found);

        ApiCall month = Call(c.sec, desk);
        const int64_t day = DayOfSeconds(c.sec);
        const std::string date = FormatCloudTime(c.sec);
        month.body["year"] = std::stoi(date.substr(0, 4));
        month.body["month"] = std::stoi(date.substr(4, 2));
        const std::string bits = m_records->CloudRecordBitmap(month).data["bitmap"].asString();
        const size_t dayOfMonth = static_cast<size_t>(std::stoi(date.substr(6, 2)));
        ASSERT_GE(bits.size(), dayOfMonth);
        EXPECT_EQ(bits[dayOfMonth - 1], '1') << day;

        // A second later in the same gap or record: the same record.
        if (c.nextSecondSameRecord) {
            const vtl::Json::Value next = Push("human", c.sec + 1, desk);
            EXPECT_EQ(next["msgToken"], alert["msgToken"]);
        }
    }
}

// A pushed alarm never names a deleted record: inside a made-up record that was deleted (at
// its first second too, whose id the deleted record had), and inside a record made for an
// earlier pushed alarm that was deleted (at the same second too), the alarm's token names a
// record the token look-up finds and that holds the alarm's moment, not the deleted one.
TEST_F(AlarmPushHistoryTest, PushedAlarmNeverNamesADeletedRecord) {
    const FixtureChannel* desk = Channel("Reception desk");
    ASSERT_NE(desk, nullptr);
    const RecordGenerator gen(desk->deviceId, desk->channelId, desk->cloudRecordsPerDay);
    std::vector<int64_t> recordDays;
    for (int64_t day = kDay; day > kDay - 60 && recordDays.size() < 4; --day) {
        if (gen.IsRecordDay(day)) {
            recordDays.push_back(day);
        }
    }
    ASSERT_EQ(recordDays.size(), 4u);
    auto at = [](int64_t day, int h, int m, int s) { return day * kSecondsPerDay + h * 3600 + m * 60 + s; };
    const struct {
        const char* name;
        int64_t first;  // the alarm whose record is deleted
        int64_t later;  // the alarm pushed after the deletion
    } cases[] = {
        {"inside a made-up record", at(recordDays[0], 12, 5, 0), at(recordDays[0], 12, 7, 0)},
        {"a made-up record's first second", at(recordDays[1], 12, 0, 0), at(recordDays[1], 12, 0, 0)},
        {"inside a record made for a pushed alarm", at(recordDays[2], 23, 22, 57), at(recordDays[2], 23, 25, 0)},
        {"the second a pushed alarm's record began", at(recordDays[3], 23, 22, 57), at(recordDays[3], 23, 22, 57)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + FormatCloudTime(c.later));
        const vtl::Json::Value first = Push("videoMotion", c.first, desk);
        const ApiResult named = RecordOf(first, c.first, desk);
        ASSERT_EQ(named.code, kCodeOk) << named.message;
        ApiCall remove = Call(c.first, desk);
        remove.body["recordIds"].append(named.data["recordId"]);
        ASSERT_EQ(m_records->DeleteCloudRecords(remove).code, kCodeOk);
        ASSERT_EQ(RecordOf(first, c.first, desk).code, kCodeNoSuchRecord);

        const vtl::Json::Value later = Push("videoMotion", c.later, desk);
        const ApiResult record = RecordOf(later, c.later, desk);
        ASSERT_EQ(record.code, kCodeOk) << record.message;
        EXPECT_NE(record.data["recordId"], named.data["recordId"]);
        int64_t begin = 0;
        int64_t end = 0;
        ASSERT_TRUE(ParseCloudTime(record.data["beginTime"].asString(), &begin));
        ASSERT_TRUE(ParseCloudTime(record.data["endTime"].asString(), &end));
        EXPECT_LE(begin, c.later);
        EXPECT_GE(end, c.later);
        EXPECT_GT(end, c.later) << "a record that plays on from the alarm";
    }
}

// The record calendar marks every day a record spans: one made for an alarm pushed late in the
// evening before a day without made-up records runs past midnight and marks both days; one
// within its day marks that day and leaves the next as it was.
TEST_F(AlarmPushHistoryTest, RecordCalendarMarksEveryDayARecordSpans) {
    const FixtureChannel* desk = Channel("Reception desk");
    ASSERT_NE(desk, nullptr);
    const RecordGenerator gen(desk->deviceId, desk->channelId, desk->cloudRecordsPerDay);
    int64_t beforeEmpty = -1;  // a day followed by one without made-up records
    int64_t bothEmpty = -1;    // a day without made-up records followed by another (none cut a record short)
    for (int64_t day = kDay; day > kDay - 400 && (beforeEmpty < 0 || bothEmpty < 0); --day) {
        if (gen.IsRecordDay(day + 1)) {
            continue;
        }
        if (!gen.IsRecordDay(day) && bothEmpty < 0) {
            bothEmpty = day;
        } else if (beforeEmpty < 0) {
            beforeEmpty = day;
        }
    }
    ASSERT_GE(beforeEmpty, 0);
    ASSERT_GE(bothEmpty, 0);
    const int64_t ordinary = std::min(beforeEmpty, bothEmpty) - 20;
    auto at = [](int64_t day, int h, int m, int s) { return day * kSecondsPerDay + h * 3600 + m * 60 + s; };
    const struct {
        const char* name;
        int64_t sec;
        bool crossesMidnight;
    } cases[] = {
        {"late evening", at(beforeEmpty, 23, 55, 0), true},
        // Its record ends at midnight itself: the next day holds none of it, as that day's list says.
        {"ending at midnight", at(bothEmpty, 24, 0, 0) - RecordGenerator::kRecordSeconds, false},
        {"within its day", at(ordinary, 10, 7, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + FormatCloudTime(c.sec));
        const int64_t day = DayOfSeconds(c.sec);
        const int64_t asked = (day + 2) * kSecondsPerDay;  // the clock when the calendar is asked
        const char nextBefore = RecordDayBit(day + 1, asked, desk);
        const vtl::Json::Value alert = Push("videoMotion", c.sec, desk);
        const ApiResult record = RecordOf(alert, asked, desk);
        ASSERT_EQ(record.code, kCodeOk) << record.message;
        int64_t end = 0;
        ASSERT_TRUE(ParseCloudTime(record.data["endTime"].asString(), &end));
        EXPECT_EQ(DayOfSeconds(end - 1) > day, c.crossesMidnight) << record.data["endTime"].asString();
        if (std::string(c.name) == "ending at midnight") {
            EXPECT_EQ(end, (day + 1) * kSecondsPerDay) << record.data["endTime"].asString();
        }
        EXPECT_EQ(RecordDayBit(day, asked, desk), '1');
        EXPECT_EQ(RecordDayBit(day + 1, asked, desk), c.crossesMidnight ? '1' : nextBefore);
        if (c.crossesMidnight) {
            EXPECT_EQ(nextBefore, '0');
        }
    }
}

}  // namespace
}  // namespace devcloud
