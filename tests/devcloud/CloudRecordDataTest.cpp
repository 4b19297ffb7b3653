// devcloud's cloud records and alarm messages: the time texts, the generators (stable,
// newest first, cursor paging), and the APIs' channel checks, deletion and tokens, in-process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AlarmApis.h"
#include "AlarmGenerator.h"
#include "ChannelScope.h"
#include "CloudTime.h"
#include "DecimalDigits.h"
#include "DevCloudCodes.h"
#include "DeviceApis.h"
#include "FixtureModel.h"
#include "RecordApis.h"
#include "RecordGenerator.h"
#include "vtl/JsonText.h"

namespace {

using namespace devcloud;

// Checks devcloud's generated history in layers that rest on each other. The time and digit
// helpers are tested alone, then RecordGenerator and AlarmGenerator, then RecordApis and AlarmApis
// through calls that CloudDataApiTest builds on the demo fixture. Tests pass "now" in, mostly as
// kNowSec, so that the expected counts hold on whatever day they run. An alarm is tied to a record
// by its recordId and its token, and several tests follow that link to check that the alarm's
// moment lies inside the record. Tests that need a day with records search for one with
// IsRecordDay first.
struct TimeCase {
    std::string text;
    bool valid;
};

class CloudTimeText : public ::testing::TestWithParam<TimeCase> {};

// A valid text is checked in both directions: it must parse, and formatting the parsed seconds
// must give back the same text. That catches a parser and a formatter that disagree about a field.
// For a refused text only the return value counts.
TEST_P(CloudTimeText, ParsesOnlyValidTextsAndFormatsThemBack) {
    int64_t seconds = 0;
    EXPECT_EQ(ParseCloudTime(GetParam().text, &seconds), GetParam().valid) << GetParam().text;
    if (GetParam().valid) {
        EXPECT_EQ(FormatCloudTime(seconds), GetParam().text);
    }
}

// The refused texts cover different rules: 20230229 is a day that a common year lacks, 20241301
// has a 13th month, T240000 an hour past 23, and the next one a space in place of the T. The
// dashed text has 16 characters where the accepted form has 15. Year 0000 is refused, while 9999
// is accepted.
INSTANTIATE_TEST_SUITE_P(
    Texts, CloudTimeText,
    ::testing::Values(TimeCase{"19700101T000000", true}, TimeCase{"20240229T235959", true},
                      TimeCase{"20230229T000000", false}, TimeCase{"20241301T000000", false},
                      TimeCase{"20240101T240000", false}, TimeCase{"20240101 000000", false},
                      TimeCase{"2024-01-01T00:00", false}, TimeCase{"", false},
                      TimeCase{"00000101T000000", false}, TimeCase{"99991231T235959", true}));

TEST(CloudTimeTest, KnownInstants) {
    int64_t seconds = 0;
    ASSERT_TRUE(ParseCloudTime("20200411T085511", &seconds));
    // The text is read without any zone shift: 2020-04-11 is day 18363 since 1970, and 18363 *
    // 86400 + 8 * 3600 + 55 * 60 + 11 = 1586595311.
    EXPECT_EQ(seconds, 1586595311);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    // 2100 is divisible by 100 but not by 400, so it is no leap year, although it is divisible by
    // 4.
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    // A month outside the calendar has 0 days; the function does not wrap it into the next year.
    EXPECT_EQ(DaysInMonth(2024, 13), 0);
    // Days are rounded down, not towards zero: one second before 1970 belongs to day -1. Plain
    // integer division would give -1 / 86400 = 0 and merge it into 1970-01-01.
    EXPECT_EQ(DayOfSeconds(-1), -1);
}

// Counted in days since 1970-01-01, the unit the generators use for days. It makes the midnight
// 20000 * 86400 = 1728000000, and kNowSec 54000 seconds later, 1728054000.
constexpr int64_t kToday = 20000;  // 2024-10-04
// "Now": 15:00 on that day; no record begins and no alarm is raised after it.
constexpr int64_t kNowSec = kToday * kSecondsPerDay + 15 * 3600;

// One text with its digit limit; value is compared only when valid is true.
struct DigitsCase {
    std::string text;
    size_t maxDigits;
    bool valid;
    int64_t value;
};

TEST(DecimalDigitsTest, ReadsOnlyPlainDigitsUpToTheLimit) {
    // Leading zeros count towards the limit, so "0042" needs 4. A text that is too long is
    // refused, not cut: "1234" with a limit of 3 does not become 123. Eighteen nines still fit an
    // int64_t, whose largest value has 19 digits.
    const DigitsCase cases[] = {
        {"0", 1, true, 0},   {"0042", 4, true, 42}, {"999999999999999999", 18, true, 999999999999999999},
        {"", 9, false, 0},   {"1234", 3, false, 0}, {"-1", 9, false, 0},
        {"+1", 9, false, 0}, {" 1", 9, false, 0},   {"12a", 9, false, 0},
    };
    for (const DigitsCase& c : cases) {
        // None of the cases parses to -7, so finding it afterwards proves that the parser wrote
        // nothing.
        int64_t v = -7;
        EXPECT_EQ(ParseDecimalDigits(c.text, c.maxDigits, &v), c.valid) << c.text;
        EXPECT_EQ(v, c.valid ? c.value : -7) << c.text;  // untouched when refused
    }
}

// Two separate generators for one device and channel must agree record by record, since ids handed
// out by one have to be found by another. Both the ids and the begin times must fall strictly,
// which also rules out duplicates.
TEST(RecordGeneratorTest, SameChannelSameRecordsNewestFirst) {
    const RecordGenerator a("DEMO00000002", 1);
    const RecordGenerator b("DEMO00000002", 1);
    const RecordGenerator other("DEMO00000002", 2);
    const int64_t begin = 19900 * kSecondsPerDay;
    // The window's end is inclusive, so one second is taken off to stop before the midnight of day
    // 19931.
    const int64_t end = 19931 * kSecondsPerDay - 1;
    // INT64_MAX as the cursor lies above the ids, so the list starts at the newest record of the
    // window. The 200 caps the list; at 48 records on a record day it is filled from five such
    // days.
    const auto listA = a.ListDecrease(begin, end, INT64_MAX, kNowSec, 200, nullptr);
    const auto listB = b.ListDecrease(begin, end, INT64_MAX, kNowSec, 200, nullptr);
    ASSERT_EQ(listA.size(), 200u);
    ASSERT_EQ(listB.size(), listA.size());
    for (size_t i = 0; i < listA.size(); ++i) {
        EXPECT_EQ(listA[i].id, listB[i].id);
        if (i > 0) {
            EXPECT_LT(listA[i].id, listA[i - 1].id);
            EXPECT_LT(listA[i].beginSec, listA[i - 1].beginSec);
        }
        EXPECT_GE(listA[i].beginSec, begin);
        EXPECT_LE(listA[i].beginSec, end);
        GeneratedRecord found;
        ASSERT_TRUE(a.FindRecord(listA[i].id, kNowSec, &found));
        EXPECT_EQ(found.beginSec, listA[i].beginSec);
    }
    // The channel number takes part in the seed, so two channels of one device do not share it.
    EXPECT_NE(other.Seed(), a.Seed());
}

TEST(RecordGeneratorTest, PagesAfterACursorJoinWithoutGapOrRepeat) {
    const RecordGenerator gen("SHOP00000001", 1);
    const int64_t begin = 19800 * kSecondsPerDay;
    const int64_t end = 19900 * kSecondsPerDay;
    const auto all = gen.ListDecrease(begin, end, INT64_MAX, kNowSec, 100, nullptr);
    ASSERT_EQ(all.size(), 100u);
    std::vector<GeneratedRecord> paged;
    int64_t cursor = INT64_MAX;
    // Pages of 30 give 30, 60, 90 and then 120 records, so the loop ends past 100 and only the
    // first 100 are compared below.
    while (paged.size() < 100) {
        const auto page = gen.ListDecrease(begin, end, cursor, kNowSec, 30, nullptr);
        // An empty page would leave the loop without progress and make page.back() undefined, so
        // the test stops here.
        ASSERT_FALSE(page.empty());
        paged.insert(paged.end(), page.begin(), page.end());
        // The cursor is exclusive: the next page starts with the record just older than this id.
        // If it were inclusive, the last record of one page would open the next, and the
        // comparison would fail at index 30.
        cursor = page.back().id;
    }
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(paged[i].id, all[i].id);
    }
}

TEST(RecordGeneratorTest, NothingAfterTodayOrBefore1970) {
    const RecordGenerator gen("DEMO00000001", 1);
    // The window opens at tomorrow's midnight, after kNowSec, so the list is empty even if some of
    // those days are record days.
    EXPECT_TRUE(gen.ListDecrease((kToday + 1) * kSecondsPerDay, (kToday + 30) * kSecondsPerDay, INT64_MAX,
                                 kNowSec, 10, nullptr)
                    .empty());
    EXPECT_TRUE(gen.ListDecrease(-100 * kSecondsPerDay, -1, INT64_MAX, kNowSec, 10, nullptr).empty());
    EXPECT_FALSE(gen.IsRecordDay(-1));
}

// Today's lists end at "now": a record that has not begun yet and an alarm not raised yet are
// nowhere, not in the list, the bitmap or a look-up by id.
TEST(RecordGeneratorTest, ADayGrowsAsItGoesOn) {
    const AlarmGenerator alarms("DEMO00000001", 1);
    const RecordGenerator& records = alarms.Records();
    int64_t day = kToday;
    // Not all days have records, so the test steps back from kToday to the nearest one that does.
    // The times below are all built from that day, including the "now" that is passed in.
    while (!records.IsRecordDay(day))
        --day;
    const int64_t midnight = day * kSecondsPerDay;
    const int64_t endOfDay = midnight + kSecondsPerDay - 1;
    const int64_t tenOClock = midnight + 10 * 3600 + 5;  // 10:00:05
    const auto morning = records.ListDecrease(midnight, endOfDay, INT64_MAX, tenOClock, 100, nullptr);
    // A record that began five seconds ago already counts: slots 0 to 20 begin at 00:00 to 10:00,
    // half an hour apart, which makes 21.
    ASSERT_EQ(morning.size(), 21u);  // 00:00, 00:30, ... 10:00
    EXPECT_EQ(morning.front().beginSec, midnight + 10 * 3600);
    EXPECT_EQ(records.ListDecrease(midnight, endOfDay, INT64_MAX, endOfDay, 100, nullptr).size(), 48u);
    GeneratedRecord found;
    // Slots count from 0, so slot 21 begins 21 * 30 minutes after midnight. RecordAt takes no
    // "now" and gives the record even before it has begun, which is how the test gets an id that
    // must not be found yet.
    const GeneratedRecord next = records.RecordAt(day, 21);  // 10:30
    EXPECT_FALSE(records.FindRecord(next.id, tenOClock, &found));
    // A record exists from its very first second: "now" equal to its beginSec is enough.
    EXPECT_TRUE(records.FindRecord(next.id, next.beginSec, &found));

    const auto raised = alarms.ListDecrease(midnight, endOfDay, INT64_MAX, tenOClock, 100, "-1", nullptr);
    ASSERT_FALSE(raised.empty());
    EXPECT_LE(raised.front().timeSec, tenOClock);
    const auto whole = alarms.ListDecrease(midnight, endOfDay, INT64_MAX, endOfDay, 100, "-1", nullptr);
    ASSERT_GT(whole.size(), raised.size());
    // Both lists run newest first, so the alarms raised by ten are the tail of the whole day. With
    // 40 alarms in all and 17 raised, indexes 23 to 39 are the raised ones and 40 - 17 - 1 = 22 is
    // the oldest that is still to come. The size check above keeps the index from going below 0.
    const GeneratedAlarm& later = whole[whole.size() - raised.size() - 1];  // the first after 10:00:05
    EXPECT_GT(later.timeSec, tenOClock);
    GeneratedAlarm alarm;
    EXPECT_FALSE(alarms.FindAlarm(later.id, tenOClock, &alarm));
    EXPECT_TRUE(alarms.FindAlarm(later.id, later.timeSec, &alarm));
    // Just after midnight no alarm has been raised yet (the first comes a minute into a record).
    EXPECT_FALSE(alarms.HasAlarms(day, midnight + 59, nullptr));
    EXPECT_TRUE(alarms.HasAlarms(day, tenOClock, nullptr));
}

// LocalCalendarSeconds gives the wall clock's reading counted as if it were UTC. At 09:00 UTC a
// clock in Berlin shows 10:00, so the result is 3600 more than the instant; New York shows 04:00
// and gives 18000 less. The date is in January, so no zone in the table is on summer time.
TEST(CloudTimeTest, LocalCalendarSecondsFollowTheLocalClock) {
    const char* const before = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer serves only to tell whether TZ was set at all.
    const std::string saved = before ? before : "";
    const int64_t instantMs = 1768467600000;  // 2026-01-15 09:00:00 UTC
    const std::pair<const char*, int64_t> zones[] = {
        {"UTC", 0}, {"Europe/Berlin", 3600}, {"Asia/Shanghai", 8 * 3600}, {"America/New_York", -5 * 3600}};
    for (const auto& zone : zones) {
        setenv("TZ", zone.first, 1);
        // The C library's local time follows the new TZ once tzset has read it.
        tzset();
        EXPECT_EQ(LocalCalendarSeconds(instantMs), instantMs / 1000 + zone.second) << zone.first;
    }
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(AlarmGeneratorTest, AlarmsLieInsideTheRecordTheirTokenNames) {
    const AlarmGenerator gen("DEMO00000001", 1);
    const auto alarms = gen.ListDecrease(19900 * kSecondsPerDay, 19910 * kSecondsPerDay, INT64_MAX, kNowSec,
                                         100, "-1", nullptr);
    ASSERT_EQ(alarms.size(), 100u);
    for (const GeneratedAlarm& a : alarms) {
        int64_t recordId = 0;
        // The token is made from the record's id and read back, so the look-up below uses what
        // survived the round trip and not a.recordId itself.
        ASSERT_TRUE(AlarmGenerator::RecordIdOfToken(AlarmGenerator::TokenOf(a.recordId), &recordId));
        GeneratedRecord r;
        ASSERT_TRUE(gen.Records().FindRecord(recordId, kNowSec, &r));
        EXPECT_GE(a.timeSec, r.beginSec);
        EXPECT_LE(a.timeSec, r.endSec);
        GeneratedAlarm found;
        ASSERT_TRUE(gen.FindAlarm(a.id, kNowSec, &found));
        EXPECT_EQ(found.timeSec, a.timeSec);
        EXPECT_GE(a.pictures, 1);
        EXPECT_LE(a.pictures, 3);
    }
    int64_t id = 0;
    // Refused are a prefix without digits, digits followed by a letter, and another prefix.
    EXPECT_FALSE(AlarmGenerator::RecordIdOfToken("tok-", &id));
    EXPECT_FALSE(AlarmGenerator::RecordIdOfToken("tok-12a", &id));
    EXPECT_FALSE(AlarmGenerator::RecordIdOfToken("x-12", &id));
}

// Gives a test its own model and APIs: gtest builds a new object of this class for each TEST_F, so
// records deleted through one test's APIs are not missing from another's. The helpers build a call
// as the APIs receive it, with a session caller, a JSON body and a "now".
class CloudDataApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A failed ASSERT in SetUp keeps the test body from running, so tests can use m_records
        // and m_alarms without a null check.
        ASSERT_TRUE(m_fixture.LoadFile(DEVCLOUD_DEMO_FIXTURE, &error)) << error;
        m_records.reset(new RecordApis(m_fixture, "http://127.0.0.1:1"));
        m_alarms.reset(new AlarmApis(m_fixture, "http://127.0.0.1:1"));
    }
    ApiCall Call(const std::string& account, const std::string& corp, const std::string& device,
                 const std::string& channel) const {
        ApiCall c;
        c.caller.kind = CallerKind::Session;
        c.caller.session.account = account;
        c.body["corpId"] = corp;
        c.body["deviceId"] = device;
        c.body["channelNo"] = channel;
        // Calls carry milliseconds, while the generators take seconds.
        c.nowMs = kNowSec * 1000;
        return c;
    }
    // Asks for the whole of September 2024. It ended more than three days before kNowSec, so "now"
    // cuts nothing off in any time zone and the results do not depend on the machine's zone.
    ApiCall ListCall(const std::string& cursor, const std::string& pageSize) const {
        ApiCall c = Call("demo", "corp-demo", "DEMO00000001", "1");
        c.body["lastRecordId"] = cursor;
        c.body["pageSize"] = pageSize;
        c.body["beginTime"] = "20240901T000000";
        c.body["endTime"] = "20240930T235959";
        return c;
    }

    // Declared before the APIs that are built from it: members are destroyed in reverse order, so
    // the model outlives them.
    FixtureModel m_fixture;
    std::unique_ptr<RecordApis> m_records;
    std::unique_ptr<AlarmApis> m_alarms;
};

TEST_F(CloudDataApiTest, OnlyChannelsOfTheCallersCorps) {
    struct Case {
        const char* name;
        ApiCall call;
        int code;
    };
    // The refusals all give the same code, so a caller cannot tell a channel of somebody else's
    // corp from one that does not exist. Only the first row may pass; the others change one part
    // of it.
    const Case cases[] = {
        {"own corp", Call("demo", "corp-demo", "DEMO00000001", "1"), kCodeOk},
        {"corp of another account", Call("second", "corp-demo", "DEMO00000001", "1"), kCodeNoSuchChannel},
        {"device of another corp", Call("demo", "corp-shops", "DEMO00000001", "1"), kCodeNoSuchChannel},
        {"unknown channel number", Call("demo", "corp-demo", "DEMO00000001", "9"), kCodeNoSuchChannel},
        {"channel number not a number", Call("demo", "corp-demo", "DEMO00000001", "1x"), kCodeNoSuchChannel},
        {"unknown account", Call("nobody", "corp-demo", "DEMO00000001", "1"), kCodeNoSuchChannel},
    };
    for (const Case& c : cases) {
        // The case is const, so the year and month that both bitmap calls need go into a copy.
        ApiCall call = c.call;
        call.body["year"] = 2024;
        call.body["month"] = 9;
        EXPECT_EQ(m_records->CloudRecordBitmap(call).code, c.code) << c.name;
        EXPECT_EQ(m_alarms->AlarmMessageBitmap(call).code, c.code) << c.name;
    }
}

TEST_F(CloudDataApiTest, ListPagesFollowTheCursorAndRefuseBadInput) {
    // A cursor of "-1" asks for the newest page; later pages pass the last recordId received.
    const ApiResult first = m_records->CloudRecordListDecrease(ListCall("-1", "30"));
    ASSERT_EQ(first.code, kCodeOk);
    ASSERT_EQ(first.data["records"].size(), 30u);
    const std::string last = first.data["records"][29]["recordId"].asString();
    const ApiResult second = m_records->CloudRecordListDecrease(ListCall(last, "30"));
    ASSERT_EQ(second.code, kCodeOk);
    ASSERT_EQ(second.data["records"].size(), 30u);
    // Ids travel as text and are compared as numbers, because text order would put "9" after "10".
    EXPECT_LT(std::stoll(second.data["records"][0]["recordId"].asString()), std::stoll(last));

    ApiCall repeated = ListCall(last, "30");
    // With repeatCursor set, asking again with the cursor last gives a page that ends at last,
    // where the same cursor without it moved on to older records.
    repeated.repeatCursor = true;
    const ApiResult again = m_records->CloudRecordListDecrease(repeated);
    EXPECT_EQ(again.data["records"][29]["recordId"].asString(), last);

    // Page sizes 0 and 101 lie outside the accepted range; 100 is still accepted, as
    // TodaysListEndsNow shows. A cursor that is no number and a size with a trailing letter are
    // refused as well, not read up to the first bad character.
    for (const auto& bad : {std::make_pair(std::string("-1"), std::string("0")),
                            std::make_pair(std::string("-1"), std::string("101")),
                            std::make_pair(std::string("abc"), std::string("30")),
                            std::make_pair(std::string("-1"), std::string("3x"))}) {
        EXPECT_EQ(m_records->CloudRecordListDecrease(ListCall(bad.first, bad.second)).code, kCodeBadParameter)
            << bad.first << " " << bad.second;
    }
}

// A channel whose media is protected (the device password, or a custom stream key) lists its
// cloud records as encrypted, so the program opens them and their pictures with the password it
// remembers; an open channel's records are not.
TEST_F(CloudDataApiTest, RecordsOfProtectedChannelsAreListedEncrypted) {
    struct Case {
        const char* name;
        const char* device;
        const char* channel;
        int encryptMode;
    };
    const Case cases[] = {
        {"Reception desk: device password", "DEMO00000004", "1", 1},
        {"Warehouse recorder: custom stream key", "DEMO00000002", "1", 1},
        {"Lobby camera: open", "DEMO00000001", "1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApiCall call = ListCall("-1", "10");
        call.body["deviceId"] = c.device;
        call.body["channelNo"] = c.channel;
        const ApiResult list = m_records->CloudRecordListDecrease(call);
        ASSERT_EQ(list.code, kCodeOk);
        // Without this check an empty list would skip the loop and pass.
        ASSERT_GT(list.data["records"].size(), 0u);
        for (const auto& record : list.data["records"]) {
            EXPECT_EQ(record["encryptMode"].asInt(), c.encryptMode) << record["recordId"].asString();
        }
    }
}

// The APIs end today's lists at the caller's "now", on the local clock.
TEST_F(CloudDataApiTest, TodaysListEndsNow) {
    const char* const before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    // The APIs turn nowMs into local calendar time. In UTC that equals nowMs / 1000, so the day
    // arithmetic below gives the wall clock directly.
    setenv("TZ", "UTC", 1);
    tzset();
    const RecordGenerator gen("DEMO00000001", 1);
    int64_t day = kToday;
    while (!gen.IsRecordDay(day))
        --day;
    ApiCall call = ListCall("-1", "100");
    call.body["beginTime"] = FormatCloudTime(day * kSecondsPerDay);
    call.body["endTime"] = FormatCloudTime(day * kSecondsPerDay + kSecondsPerDay - 1);
    call.nowMs = (day * kSecondsPerDay + 10 * 3600 + 5) * 1000;  // 10:00:05 of that day
    const ApiResult morning = m_records->CloudRecordListDecrease(call);
    ASSERT_EQ(morning.code, kCodeOk);
    ASSERT_EQ(morning.data["records"].size(), 21u);
    EXPECT_EQ(morning.data["records"][0]["beginTime"].asString(), FormatCloudTime(day * kSecondsPerDay + 10 * 3600));
    // A bitmap shows no later day.
    ApiCall bitmap = Call("demo", "corp-demo", "DEMO00000001", "1");
    bitmap.nowMs = call.nowMs;
    int year = 0, month = 0, dayOfMonth = 0;
    CivilFromDays(day, &year, &month, &dayOfMonth);
    bitmap.body["year"] = year;
    bitmap.body["month"] = month;
    const std::string bits = m_records->CloudRecordBitmap(bitmap).data["bitmap"].asString();
    // The bitmap has one character per day of the month, also for days still to come.
    ASSERT_EQ(bits.size(), static_cast<size_t>(DaysInMonth(year, month)));
    // Day n sits at index n - 1. The search on the next line starts at index dayOfMonth, which is
    // the day after: for the 4th, index 3 must be '1' and none may follow from index 4 on.
    EXPECT_EQ(bits[dayOfMonth - 1], '1');
    EXPECT_EQ(bits.find('1', dayOfMonth), std::string::npos);
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(CloudDataApiTest, DeletedRecordsAndAlarmsStayGone) {
    const ApiResult before = m_records->CloudRecordListDecrease(ListCall("-1", "3"));
    ASSERT_EQ(before.data["records"].size(), 3u);
    ApiCall del = Call("demo", "corp-demo", "DEMO00000001", "1");
    del.body["recordIds"].append(before.data["records"][0]["recordId"]);
    // An entry that is no id does not fail the call, and the valid id next to it is still deleted.
    del.body["recordIds"].append("not-an-id");
    EXPECT_EQ(m_records->DeleteCloudRecords(del).code, kCodeOk);
    const ApiResult after = m_records->CloudRecordListDecrease(ListCall("-1", "3"));
    // The list closes up over the deleted record: the former second one now comes first.
    EXPECT_EQ(after.data["records"][0]["recordId"], before.data["records"][1]["recordId"]);

    ApiCall list = Call("demo", "corp-demo", "DEMO00000001", "1");
    list.body["count"] = 5;
    list.body["alarmType"] = "-1";
    list.body["lastAlarmId"] = "-1";
    list.body["beginTime"] = "20240901T000000";
    list.body["endTime"] = "20240930T235959";
    const ApiResult alarms = m_alarms->AlarmMessageList(list);
    ASSERT_EQ(alarms.code, kCodeOk);
    ASSERT_EQ(alarms.data["alarms"].size(), 5u);
    // The total equals the 5 alarms returned here, the count that was asked for.
    EXPECT_EQ(alarms.data["total"].asInt(), 5);
    ApiCall delAlarm = Call("demo", "corp-demo", "DEMO00000001", "1");
    delAlarm.body["alarmIds"].append(alarms.data["alarms"][0]["alarmId"]);
    EXPECT_EQ(m_alarms->DeleteAlarmMessage(delAlarm).code, kCodeOk);
    const ApiResult alarmsAfter = m_alarms->AlarmMessageList(list);
    EXPECT_EQ(alarmsAfter.data["alarms"][0]["alarmId"], alarms.data["alarms"][1]["alarmId"]);

    // The token of an alarm names its record, until that record is deleted.
    ApiCall byToken = Call("demo", "corp-demo", "DEMO00000001", "1");
    byToken.body["token"] = alarms.data["alarms"][1]["token"];
    const ApiResult record = m_records->GetCloudRecordByToken(byToken);
    ASSERT_EQ(record.code, kCodeOk);
    // The times are compared as text, which follows time order for fixed-width digits such as
    // 20240930T235959.
    EXPECT_LE(record.data["beginTime"].asString(), alarms.data["alarms"][1]["time"].asString());
    ApiCall delRecord = Call("demo", "corp-demo", "DEMO00000001", "1");
    // This step comes last because it takes away the record that the token look-up above needs.
    // The same call is then sent again unchanged, so only the deletion can explain the other code.
    delRecord.body["recordIds"].append(record.data["recordId"]);
    ASSERT_EQ(m_records->DeleteCloudRecords(delRecord).code, kCodeOk);
    EXPECT_EQ(m_records->GetCloudRecordByToken(byToken).code, kCodeNoSuchRecord);
}

TEST(RecordGeneratorTest, RecordsPerDayAreRefusedUnlessTheyDivideADayIntoTwentyMinutesOrMore) {
    // A day must split into whole seconds and slots of at least 1200 seconds: 50 gives 1728 and 72
    // gives exactly 1200. 96 divides evenly but gives only 900, and 7 does not divide 86400. 0 is
    // accepted and stands for the usual density.
    const std::pair<int, bool> cases[] = {{0, true},  {1, true},   {24, true},  {48, true}, {50, true},
                                          {72, true}, {73, false}, {96, false}, {7, false}, {-1, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(RecordGenerator::ValidRecordsPerDay(c.first), c.second) << c.first;
    }
}

// A denser channel's one day fills a first page of 50 tiles: 72 records of 20 minutes, back to
// back, found again by id; its alarms still lie in the records their tokens name.
TEST(RecordGeneratorTest, DenseChannelsFillAPageOfFiftyFromOneDay) {
    const RecordGenerator usual("DEMO00000001", 1);
    const RecordGenerator dense("DEMO00000001", 1, 72);
    int64_t day = 19900;
    // The day is found with the dense generator and also used for the usual one: both have records
    // on it, 72 and 48.
    while (!dense.IsRecordDay(day))
        ++day;
    const int64_t begin = day * kSecondsPerDay;
    const int64_t end = begin + kSecondsPerDay - 1;
    EXPECT_EQ(usual.ListDecrease(begin, end, INT64_MAX, kNowSec, 100, nullptr).size(), 48u);
    const auto all = dense.ListDecrease(begin, end, INT64_MAX, kNowSec, 100, nullptr);
    ASSERT_EQ(all.size(), 72u);
    for (size_t i = 0; i < all.size(); ++i) {
        // The slot is as long as the record, so endSec of one record equals beginSec of the next.
        // With the usual 48 a day the slots are 1800 seconds long.
        EXPECT_EQ(all[i].endSec - all[i].beginSec, 1200);
        if (i > 0) {
            EXPECT_EQ(all[i - 1].beginSec - all[i].beginSec, 1200);
        }
        GeneratedRecord found;
        ASSERT_TRUE(dense.FindRecord(all[i].id, kNowSec, &found));
        EXPECT_EQ(found.beginSec, all[i].beginSec);
    }
    EXPECT_EQ(dense.ListDecrease(begin, end, INT64_MAX, kNowSec, 50, nullptr).size(), 50u);

    const AlarmGenerator alarms("DEMO00000001", 1, 72);
    const auto list = alarms.ListDecrease(begin, end, INT64_MAX, kNowSec, 100, "-1", nullptr);
    ASSERT_FALSE(list.empty());
    for (const GeneratedAlarm& a : list) {
        GeneratedRecord r;
        ASSERT_TRUE(alarms.Records().FindRecord(a.recordId, kNowSec, &r));
        EXPECT_GE(a.timeSec, r.beginSec);
        EXPECT_LE(a.timeSec, r.endSec);
        GeneratedAlarm found;
        ASSERT_TRUE(alarms.FindAlarm(a.id, kNowSec, &found));
    }
}

// A device's "now" well after 2024-10-03 in any time zone: 2024-10-05 00:00:00 UTC.
constexpr time_t kDeviceNow = 1728086400;

TEST(DeviceRecordsTest, NothingIsRecordedAfterNow) {
    struct tm local = {};
    ASSERT_NE(strptime("20241003T101005", "%Y%m%dT%H%M%S", &local), nullptr);
    // Lets mktime work out whether summer time applies on that date. The 0 left by the initialiser
    // would mean standard time, and "now" would be an hour off in zones that still have summer
    // time in early October.
    local.tm_isdst = -1;
    const time_t tenOClock = mktime(&local);
    const vtl::Json::Value records = MakeLocalRecords("20241003T000000", "20241003T235959", 100, 24, tenOClock);
    ASSERT_EQ(records.size(), 11u);  // 00:00 ... 10:00, the last one still running
    EXPECT_EQ(records[10]["beginTime"].asString(), "20241003T100000");
    // The running record's end is cut to "now". A finished one lasts 20 minutes, so this one would
    // otherwise end at 10:19:59.
    EXPECT_EQ(records[10]["endTime"].asString(), "20241003T101005");
    EXPECT_TRUE(MakeLocalRecords("20241004T000000", "20241004T235959", 100, 24, tenOClock).empty());
    // The month's bitmap: days after today have none.
    const std::string bits = MakeRecordBitmap(2024, 10, tenOClock);
    ASSERT_EQ(bits.size(), 31u);
    EXPECT_EQ(bits.substr(0, 3), "111");
    EXPECT_EQ(bits.substr(3), std::string(28, '0'));
    // September is over at both moments, so "now" must make no difference to its bitmap.
    EXPECT_EQ(MakeRecordBitmap(2024, 9, tenOClock), MakeRecordBitmap(2024, 9, kDeviceNow));
    EXPECT_EQ(MakeRecordBitmap(2024, 9, tenOClock).find('1'), 0u);
}

TEST(DeviceRecordsTest, DenseDevicesListFiftyRecordsOfADay) {
    struct Case {
        int perDay;
        int max;
        size_t count;
        int64_t step;
    };
    // A density of 0 gives the same as 24, one record an hour. With 72 a day, a limit of 50 cuts
    // the list while 100 leaves all 72.
    const Case cases[] = {{0, 50, 24u, 3600}, {24, 50, 24u, 3600}, {72, 50, 50u, 1200}, {72, 100, 72u, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perDay);
        const vtl::Json::Value records =
            MakeLocalRecords("20241003T000000", "20241003T235959", c.max, c.perDay, kDeviceNow);
        ASSERT_EQ(records.size(), c.count);
        int64_t first = 0;
        int64_t second = 0;
        ASSERT_TRUE(ParseCloudTime(records[0]["beginTime"].asString(), &first));
        ASSERT_TRUE(ParseCloudTime(records[1]["beginTime"].asString(), &second));
        // The device's list runs oldest first, unlike the cloud lists, so the second record minus
        // the first is positive.
        EXPECT_EQ(second - first, c.step);
        int64_t recordEnd = 0;
        ASSERT_TRUE(ParseCloudTime(records[0]["endTime"].asString(), &recordEnd));
        // The end time is the record's last second: 20 minutes from 00:00:00 end at 00:19:59,
        // which is 1199 seconds later.
        EXPECT_EQ(recordEnd - first, 1199);
    }
}

// The fixture option: a channel asks for its records per day, checked when the fixture loads,
// and the record list of that channel answers a page of 50 from one day.
TEST_F(CloudDataApiTest, FixtureChannelsMayBeDenser) {
    std::string text;
    {
        std::ifstream in(DEVCLOUD_DEMO_FIXTURE);
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    vtl::Json::Value root;
    ASSERT_TRUE(vtl::JsonText::Read(text, &root, vtl::JsonReadOptions::Standard()));
    // Points into root, so the values set through it below change the document that LoadJson is
    // given.
    vtl::Json::Value* channel = nullptr;
    for (auto& c : root["channels"]) {
        if (c["deviceId"].asString() == "DEMO00000001" && c["channelId"].asInt() == 1)
            channel = &c;
    }
    ASSERT_NE(channel, nullptr);
    std::string error;
    (*channel)["cloudRecordsPerDay"] = 7;
    FixtureModel refused;
    EXPECT_FALSE(refused.LoadJson(root, &error));
    EXPECT_NE(error.find("records per day"), std::string::npos) << error;
    (*channel)["cloudRecordsPerDay"] = 72;
    (*channel)["deviceRecordsPerDay"] = 72;
    FixtureModel dense;
    ASSERT_TRUE(dense.LoadJson(root, &error)) << error;
    RecordApis records(dense, "http://127.0.0.1:1");
    // Yesterday or earlier, so the whole day lies before "now" in any time zone and no record is
    // cut off.
    int64_t day = kToday - 1;
    while (!RecordGenerator("DEMO00000001", 1).IsRecordDay(day))
        --day;
    ApiCall call = Call("demo", "corp-demo", "DEMO00000001", "1");
    call.body["lastRecordId"] = "-1";
    call.body["pageSize"] = "50";
    call.body["beginTime"] = FormatCloudTime(day * kSecondsPerDay);
    call.body["endTime"] = FormatCloudTime(day * kSecondsPerDay + kSecondsPerDay - 1);
    const ApiResult page = records.CloudRecordListDecrease(call);
    ASSERT_EQ(page.code, kCodeOk);
    EXPECT_EQ(page.data["records"].size(), 50u);
    // The same call to the APIs of the unchanged fixture gets 48 records, so the full page above
    // comes from the density setting alone.
    EXPECT_EQ(m_records->CloudRecordListDecrease(call).data["records"].size(), 48u);
}

// A dense alarm channel's alarms lie inside the record their token names wherever that record
// exists (a record day), also where an alarm's slot begins between two records: the record an
// alarm opens holds its moment. Slots of an hour (the demo's reception desk: 24 a day over
// records of 20 minutes every 30), of 55 minutes (not a multiple of the records' slots) and of
// 20 minutes (slots that begin in a gap take the next record).
TEST(AlarmGeneratorTest, DenseAlarmsLieInsideTheRecordTheirTokenNames) {
    for (int alarmsPerDay : {24, 26, 72}) {
        SCOPED_TRACE(alarmsPerDay);
        const AlarmGenerator gen("DEMO00000004", 1, 0, alarmsPerDay);
        int inside = 0;
        // The eight days end with yesterday, so kNowSec hides none of their records or alarms.
        for (int64_t day = kToday - 8; day < kToday; ++day) {
            if (!gen.Records().IsRecordDay(day))
                continue;
            for (int slot = 0; slot < alarmsPerDay; ++slot) {
                GeneratedAlarm a;
                ASSERT_TRUE(gen.AlarmAt(day, slot, &a));
                GeneratedRecord r;
                ASSERT_TRUE(gen.Records().FindRecord(a.recordId, kNowSec, &r)) << a.recordId;
                // Whole seconds, rounded down: 26 alarms a day give slots of 3323 seconds. With 72
                // a day, slot 1 runs from 00:20 to 00:40 while the records run 00:00 to 00:20 and
                // 00:30 to 00:50, so its alarm has to fall between 00:30 and 00:40.
                const int64_t slotSeconds = 86400 / alarmsPerDay;
                EXPECT_GE(a.timeSec, day * kSecondsPerDay + slot * slotSeconds);
                EXPECT_LT(a.timeSec, day * kSecondsPerDay + (slot + 1) * slotSeconds);
                EXPECT_GE(a.timeSec, r.beginSec) << slot;
                EXPECT_LT(a.timeSec, r.endSec) << slot;
                GeneratedAlarm found;
                ASSERT_TRUE(gen.FindAlarm(a.id, kNowSec, &found));
                EXPECT_EQ(found.timeSec, a.timeSec);
                ++inside;
            }
        }
        // Guards against a pass without a single check, should none of the eight days be a record
        // day.
        EXPECT_GT(inside, 0);
    }
}

TEST(AlarmGeneratorTest, DenseAlarmDayPagesByCursor) {
    const AlarmGenerator gen("DEMO00000001", 1, 0, 10000);
    const int64_t day = kToday - 1;
    std::vector<GeneratedAlarm> all;
    int64_t before = INT64_MAX;
    // 10000 alarms in pages of 200 take 50 pages, and the 51st comes back empty and ends the loop.
    // The bound of 60 stops it if the cursor ever fails to move on.
    for (int page = 0; page < 60; ++page) {
        const auto part = gen.ListDecrease(day * kSecondsPerDay, day * kSecondsPerDay + kSecondsPerDay - 1, before,
                                           kNowSec, 200, "-1", nullptr);
        if (part.empty())
            break;
        all.insert(all.end(), part.begin(), part.end());
        before = part.back().id;
    }
    ASSERT_EQ(all.size(), 10000u);
    std::set<int64_t> ids;
    for (size_t i = 0; i < all.size(); ++i) {
        ids.insert(all[i].id);
        if (i > 0) {
            EXPECT_LT(all[i].id, all[i - 1].id);
        }
        GeneratedAlarm found;
        ASSERT_TRUE(gen.FindAlarm(all[i].id, kNowSec, &found));
        EXPECT_EQ(found.timeSec, all[i].timeSec);
    }
    EXPECT_EQ(ids.size(), 10000u);
    EXPECT_TRUE(gen.HasAlarms(day, kNowSec, nullptr));
    EXPECT_FALSE(gen.HasAlarms(kToday + 1, kNowSec, nullptr));
    EXPECT_TRUE(AlarmGenerator::ValidAlarmsPerDay(0));
    // One alarm a second is the densest accepted, and 0 stands for no dense alarms.
    EXPECT_TRUE(AlarmGenerator::ValidAlarmsPerDay(86400));
    EXPECT_FALSE(AlarmGenerator::ValidAlarmsPerDay(-1));
    EXPECT_FALSE(AlarmGenerator::ValidAlarmsPerDay(86401));
}

}  // namespace

namespace {

// The demo channels with dense alarms (the fixture's "alarmsPerDay", the reception desk
// among them): every alarm of a week's record days lies inside the record its token names, so
// that playing its record shows the alarm's moment.
TEST(AlarmGeneratorTest, DemoAlarmsLieInsideTheirRecords) {
    std::string error;
    FixtureModel fixture;
    ASSERT_TRUE(fixture.LoadFile(DEVCLOUD_DEMO_FIXTURE, &error)) << error;
    int dense = 0;
    for (const auto& ch : fixture.channels) {
        // A channel without its own alarm density is left out; the count of the others must not
        // end at 0, or the test would have checked nothing.
        if (ch.alarmsPerDay == 0)
            continue;
        ++dense;
        SCOPED_TRACE(ch.id);
        const AlarmGenerator gen(ch.deviceId, ch.channelId, ch.cloudRecordsPerDay, ch.alarmsPerDay);
        for (int64_t day = kToday - 7; day < kToday; ++day) {
            if (!gen.Records().IsRecordDay(day))
                continue;
            // The limit lies above the 86400 alarms a day that are allowed at most, so one call
            // returns the whole day and no cursor is needed.
            const auto alarms = gen.ListDecrease(day * kSecondsPerDay, day * kSecondsPerDay + kSecondsPerDay - 1,
                                                 INT64_MAX, kNowSec, 100000, "-1", nullptr);
            EXPECT_FALSE(alarms.empty()) << day;
            for (const GeneratedAlarm& a : alarms) {
                GeneratedRecord r;
                ASSERT_TRUE(gen.Records().FindRecord(a.recordId, kNowSec, &r)) << a.id;
                EXPECT_GE(a.timeSec, r.beginSec) << a.id;
                // Strictly before endSec, since an alarm at the end itself would lie past the last
                // moment the record can show.
                EXPECT_LT(a.timeSec, r.endSec) << a.id;
            }
        }
    }
    EXPECT_GT(dense, 0);
}

}  // namespace
