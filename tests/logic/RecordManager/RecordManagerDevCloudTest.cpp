// The record manager against devcloud: month bitmaps, record pages, deletion and the record
// of an alarm token, with the calls devcloud saw.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "CloudManagerTestSupport.h"

namespace {

using namespace CloudManagerTest;

// Builds the key used in mapBitmap. The zero padding matters: March 2024 is "202403", and "20243"
// would not be found.
std::string MonthText(int year, int month) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%04d%02d", year, month);
    return buf;
}

// The base suite supplies the library, the channel id and the shared devcloud. The tests here post
// a request, wait for the event with its sequence number and then compare the journal with the
// answer.
class RecordManagerDevCloudTest : public CloudManagerSuite {
protected:
    // Channel 1 of the demo recorder.
    RecordManagerDevCloudTest() : CloudManagerSuite(MODULE_RECORD, "DEMO00000002", "Warehouse 1") {}

    // Posts a list request and blocks until its answer arrives. Callers check the pointer before
    // use, since a wait without an answer gives null.
    std::unique_ptr<RecordManagerQueryCloudRecordEvent> List(const std::string& begin, const std::string& end,
                                                             const char* cursor, int count) {
        const int seq =
            m_lib->Records()->QueryCloudRecord(m_iChannel, "", begin.c_str(), end.c_str(), cursor, count);
        EXPECT_GT(seq, 0);
        return m_lib->Answers().WaitFor<RecordManagerQueryCloudRecordEvent>(seq);
    }
    // The records of the month's range.
    std::unique_ptr<RecordManagerQueryCloudRecordEvent> List(const MonthSpan& month, const char* cursor,
                                                             int count) {
        return List(month.strBegin, month.strEnd, cursor, count);
    }
};

// A range is sent as one request per month, yet it comes back as a single event whose map holds a
// bitmap for each month. November to February also crosses a year end, so the year in the requests
// has to change with the month.
TEST_F(RecordManagerDevCloudTest, NovemberToFebruarySendsFourMonthRequests) {
    int year = 0;
    int month = 0;
    MonthsAgo(24, &year, &month);  // a year well in the past
    const int seq = m_lib->Records()->QueryCloudRecordBitmap(m_iChannel, "", year, 11, year + 1, 2);
    ASSERT_GT(seq, 0);
    auto answer = m_lib->Answers().WaitFor<RecordManagerQueryCloudRecordBitmapEvent>(seq);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->iResult, 0);
    EXPECT_EQ(answer->iChnlUID, m_iChannel);

    const auto calls = CallsOf(*s_cloud, "CloudRecordBitmap");
    ASSERT_EQ(calls.size(), 4u);
    // The order counts: the months must be asked from oldest to newest.
    const int expected[4][2] = {{year, 11}, {year, 12}, {year + 1, 1}, {year + 1, 2}};
    // February follows the full Gregorian rule. With year + 1 = 2024 it has 29 days; 2100 would
    // have 28, since it divides by 100 but not by 400.
    const int days[4] = {30, 31, 31,
                         (year + 1) % 4 == 0 && ((year + 1) % 100 != 0 || (year + 1) % 400 == 0) ? 29 : 28};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].body["year"].asInt(), expected[i][0]);
        EXPECT_EQ(calls[i].body["month"].asInt(), expected[i][1]);
        EXPECT_EQ(calls[i].body["channelNo"].asString(), "1");
        EXPECT_EQ(calls[i].body["deviceId"].asString(), "DEMO00000002");
        EXPECT_EQ(calls[i].body["corpId"].asString(), "corp-demo");
        const std::string key = MonthText(expected[i][0], expected[i][1]);
        // Checked before the subscript below, because operator[] on a map inserts a missing key.
        // Without this check a missing month would be added here and would also distort the size
        // check at the end.
        ASSERT_EQ(answer->mapBitmap.count(key), 1u) << key;
        const std::string& bitmap = answer->mapBitmap[key];
        EXPECT_EQ(bitmap.size(), static_cast<size_t>(days[i])) << key;
        // One character per day, either 0 or 1; anything else in the text is a failure.
        EXPECT_EQ(bitmap.find_first_not_of("01"), std::string::npos) << key;
    }
    EXPECT_EQ(answer->mapBitmap.size(), 4u);
}

// A failure does not discard the whole range. The walk leaves the failed year and goes on with the
// next, and the caller gets both an error code and the months that worked, so a non-zero result
// does not mean an empty map.
TEST_F(RecordManagerDevCloudTest, AFailedMonthKeepsTheOthersAndItsCode) {
    int year = 0;
    int month = 0;
    MonthsAgo(24, &year, &month);
    devcloudtest::DevCloudFault fault;
    fault.group = "smbCloud";
    fault.operation = "CloudRecordBitmap";
    fault.code = 10013;  // "too frequent": result 5
    fault.times = 1;     // November only
    ASSERT_TRUE(s_cloud->InjectFault(fault));

    const int seq = m_lib->Records()->QueryCloudRecordBitmap(m_iChannel, "", year, 11, year + 1, 2);
    auto answer = m_lib->Answers().WaitFor<RecordManagerQueryCloudRecordBitmapEvent>(seq);
    ASSERT_TRUE(answer);
    // The failed month's code is the answer although the later months succeeded; December
    // (rest of the failed year) is not asked, January and February are kept.
    EXPECT_EQ(answer->iResult, 5);
    // The three calls are the failed November, then January and February.
    EXPECT_EQ(CallsOf(*s_cloud, "CloudRecordBitmap").size(), 3u);
    EXPECT_EQ(answer->mapBitmap.size(), 2u);
    EXPECT_EQ(answer->mapBitmap.count(MonthText(year + 1, 1)), 1u);
    EXPECT_EQ(answer->mapBitmap.count(MonthText(year + 1, 2)), 1u);
}

// The server's text is not taken at its own length. Each bitmap is cut to the days of its month,
// so an oversized answer can't grow the map's strings.
TEST_F(RecordManagerDevCloudTest, AHugeBitmapKeepsOneCharacterADayOfItsMonth) {
    int year = 0;
    int month = 0;
    MonthsAgo(24, &year, &month);
    devcloudtest::DevCloudFault fault;
    fault.group = "smbCloud";
    fault.operation = "CloudRecordBitmap";
    // 1 << 20 is 1048576 characters, far more than the 30 or 31 that may remain.
    fault.longText = 1 << 20;  // a mebibyte of days
    fault.longTextMembers = {"bitmap"};
    fault.times = 2;  // November and December
    ASSERT_TRUE(s_cloud->InjectFault(fault));

    const int seq = m_lib->Records()->QueryCloudRecordBitmap(m_iChannel, "", year, 11, year, 12);
    auto answer = m_lib->Answers().WaitFor<RecordManagerQueryCloudRecordBitmapEvent>(seq);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->iResult, 0);
    // If the month were missing, the subscript would create an empty string and the size check
    // would fail, so presence is covered too.
    EXPECT_EQ(answer->mapBitmap[MonthText(year, 11)].size(), 30u);
    EXPECT_EQ(answer->mapBitmap[MonthText(year, 12)].size(), 31u);
}

// Requests that can't lead to a call still get a sequence number and an answer with result 1. A
// caller waiting for the event is therefore not left hanging.
TEST_F(RecordManagerDevCloudTest, EmptyRangeOrUnknownChannelSendsNothingAndAnswersOne) {
    // An id well away from the fixture's channel, used as one that belongs to no loaded channel.
    const int64_t unknown = m_iChannel + 1000;
    std::vector<int> seqs;
    // March 2025 to March 2024 begins after it ends, so the walk gives no month to ask for.
    seqs.push_back(m_lib->Records()->QueryCloudRecordBitmap(m_iChannel, "", 2025, 3, 2024, 3));
    seqs.push_back(m_lib->Records()->QueryCloudRecordBitmap(unknown, "", 2024, 3, 2024, 3));
    // A count of zero plans no pages, although the channel and the times are valid.
    seqs.push_back(
        m_lib->Records()->QueryCloudRecord(m_iChannel, "", "20240301T000000", "20240301T235959", "-1", 0));
    seqs.push_back(
        m_lib->Records()->QueryCloudRecord(unknown, "", "20240301T000000", "20240301T235959", "-1", 50));
    // Two entries, so that the unknown channel and not an empty list is what stops the deletion.
    std::vector<CloudRecordInfo_t> records(2);
    seqs.push_back(m_lib->Records()->DeleteCloudRecord(unknown, &records));
    ExpectAnsweredOneWithoutACall(seqs);
}

// Follows one list across a page border. 45 records need a request for 30 from the start and one
// for 15 that continues after the 30th record, and the caller sees them as one answer.
TEST_F(RecordManagerDevCloudTest, FortyFiveRecordsComeAsThirtyThenFifteen) {
    const MonthSpan month = MonthSpanAgo(13);
    auto answer = List(month, "-1", 45);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->iResult, 0);
    ASSERT_EQ(answer->vecRecord.size(), 45u);

    const auto calls = CallsOf(*s_cloud, "CloudRecordListDecrease");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].body["lastRecordId"].asString(), "-1");
    EXPECT_EQ(calls[0].body["pageSize"].asString(), "30");
    // Index 29 is the 30th record, the last of the first page. Its id is the cursor of the second
    // request, while the time range stays the same.
    EXPECT_EQ(calls[1].body["lastRecordId"].asString(), answer->vecRecord[29].strRecordId);
    EXPECT_EQ(calls[1].body["pageSize"].asString(), "15");
    EXPECT_EQ(calls[1].body["beginTime"].asString(), month.strBegin);
    EXPECT_EQ(calls[1].body["endTime"].asString(), month.strEnd);

    // The set drops equal ids, so 45 ids at the end prove that no record came twice across the
    // page border.
    std::set<std::string> ids;
    for (size_t i = 0; i < answer->vecRecord.size(); ++i) {
        const CloudRecordInfo_t& r = answer->vecRecord[i];
        ids.insert(r.strRecordId);
        // The number and the text are the same id; the text is what the paging cursor and the
        // deletion request carry.
        EXPECT_EQ(std::to_string(r.iRecordId), r.strRecordId);
        EXPECT_FALSE(r.strThumbUrl.empty());
        EXPECT_TRUE(r.strRecordPath.empty());
        EXPECT_EQ(r.iEncryptMode, 1);  // the demo recorder uses its own stream key
        // Fifteen characters is the length of a time such as 20240301T000000.
        EXPECT_EQ(r.strBeginTime.size(), 15u);
        if (i > 0) {
            // Strictly smaller, also between index 29 and 30, so the second page really continues
            // the first.
            EXPECT_LT(r.iRecordId, answer->vecRecord[i - 1].iRecordId) << "newest first";
        }
    }
    EXPECT_EQ(ids.size(), 45u);
    // After two pages this field holds the id of the 30th record and not of the 45th: it is the
    // cursor the last request was sent with. Code that wants to continue the list should not take
    // it for the id of the last record.
    EXPECT_EQ(answer->strLastRecordId, answer->vecRecord[29].strRecordId);
}

// Asks for more records than the range holds. Fifty would be planned as 30 and 20, but a first
// page with fewer than 30 shows that the range is exhausted, so the second request is not sent.
TEST_F(RecordManagerDevCloudTest, AShortFirstPageEndsTheList) {
    int year = 0;
    int month = 0;
    MonthsAgo(13, &year, &month);
    // A day that has records, from the month's bitmap.
    const int bitmapSeq = m_lib->Records()->QueryCloudRecordBitmap(m_iChannel, "", year, month, year, month);
    auto bitmap = m_lib->Answers().WaitFor<RecordManagerQueryCloudRecordBitmapEvent>(bitmapSeq);
    ASSERT_TRUE(bitmap);
    const std::string days = bitmap->mapBitmap[MonthText(year, month)];
    // Position 0 stands for the first of the month, hence the + 1 below: a first '1' at position 4
    // means day 5.
    const size_t day = days.find('1');
    ASSERT_NE(day, std::string::npos);
    char begin[32];
    char end[32];
    std::snprintf(begin, sizeof(begin), "%04d%02d%02dT000000", year, month, static_cast<int>(day) + 1);
    // The range is only part of one day to keep the page short. The test depends on it holding
    // between 1 and 29 records, which is checked below.
    std::snprintf(end, sizeof(end), "%04d%02d%02dT140000", year, month, static_cast<int>(day) + 1);
    // Leaves only the list calls to be counted, without the bitmap request that found the day.
    ASSERT_TRUE(s_cloud->ClearJournal());

    auto answer = List(begin, end, "-1", 50);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->iResult, 0);
    EXPECT_GT(answer->vecRecord.size(), 0u);
    EXPECT_LT(answer->vecRecord.size(), 30u);
    EXPECT_EQ(CallsOf(*s_cloud, "CloudRecordListDecrease").size(), 1u);
}

// Guards against endless paging when the server keeps answering with the same page. 900 records
// would be 30 pages, but the second page ends at the very cursor it was asked with, so it is
// discarded and the list stops with result 0.
TEST_F(RecordManagerDevCloudTest, ARepeatedCursorEndsThePaging) {
    devcloudtest::DevCloudFault fault;
    fault.group = "smbCloud";
    fault.operation = "CloudRecordListDecrease";
    fault.repeatCursor = true;
    ASSERT_TRUE(s_cloud->InjectFault(fault));
    const MonthSpan month = MonthSpanAgo(13);

    auto answer = List(month, "-1", 900);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->iResult, 0);
    // The second page repeated the first: paging stopped there and nothing came twice.
    EXPECT_EQ(CallsOf(*s_cloud, "CloudRecordListDecrease").size(), 2u);
    ASSERT_EQ(answer->vecRecord.size(), 30u);
    std::set<std::string> ids;
    for (const CloudRecordInfo_t& r : answer->vecRecord)
        ids.insert(r.strRecordId);
    EXPECT_EQ(ids.size(), 30u);
}

// Sixty records need two pages. The first one fails, so its code becomes the answer, the list
// stays empty and the second page is not requested.
TEST_F(RecordManagerDevCloudTest, AFailedPageAnswersItsCodeAndStops) {
    const MonthSpan month = MonthSpanAgo(13);
    devcloudtest::DevCloudFault fault;
    fault.group = "smbCloud";
    fault.operation = "CloudRecordListDecrease";
    fault.code = 10003;  // signed in elsewhere: result 8
    ASSERT_TRUE(s_cloud->InjectFault(fault));

    auto answer = List(month, "-1", 60);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->iResult, 8);
    EXPECT_TRUE(answer->vecRecord.empty());
    EXPECT_EQ(CallsOf(*s_cloud, "CloudRecordListDecrease").size(), 1u);
}

// Lists, deletes and lists again, so the deletion is judged by what the cloud returns afterwards
// and not by the result code alone.
TEST_F(RecordManagerDevCloudTest, DeletedRecordsAreGoneFromTheList) {
    const MonthSpan month = MonthSpanAgo(14);
    auto before = List(month, "-1", 5);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->vecRecord.size(), 5u);

    // Copies of the first and third record. Leaving the second in place shows that only the named
    // ids are removed and not a whole run.
    std::vector<CloudRecordInfo_t> gone = {before->vecRecord[0], before->vecRecord[2]};
    const int seq = m_lib->Records()->DeleteCloudRecord(m_iChannel, &gone);
    auto deleted = m_lib->Answers().WaitFor<RecordManagerDeleteCloudRecordEvent>(seq);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->iResult, 0);
    const auto calls = CallsOf(*s_cloud, "DeleteCloudRecords");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].body["recordIds"].size(), 2u);
    // The ids go out as text, in the order of the vector and in a single request.
    EXPECT_EQ(calls[0].body["recordIds"][0].asString(), gone[0].strRecordId);
    EXPECT_EQ(calls[0].body["recordIds"][1].asString(), gone[1].strRecordId);

    auto after = List(month, "-1", 5);
    ASSERT_TRUE(after);
    // Still five, because older records move up to fill the places of the two deleted ones.
    ASSERT_EQ(after->vecRecord.size(), 5u);
    for (const CloudRecordInfo_t& r : after->vecRecord) {
        EXPECT_NE(r.strRecordId, gone[0].strRecordId);
        EXPECT_NE(r.strRecordId, gone[1].strRecordId);
    }
    // With the first record gone, the former second one now leads the list.
    EXPECT_EQ(after->vecRecord[0].strRecordId, before->vecRecord[1].strRecordId);
}

// The token has to come from a real alarm, so the test uses two managers: the alarm query supplies
// device, channel and token, and the record manager looks up the recording that covers that
// moment.
TEST_F(RecordManagerDevCloudTest, TheRecordOfAnAlarmTokenLeavesTheIdAtMinusOne) {
    // An alarm of the channel, through the alarm manager.
    m_lib->Watch(MODULE_ALARM);
    const MonthSpan month = MonthSpanAgo(13);
    const int alarmSeq = m_lib->AlarmManagerObject()->QueryAlarm(m_iChannel, month.strBegin.c_str(),
                                                                 month.strEnd.c_str(), "-1", 1);
    auto alarms = m_lib->Answers().WaitFor<AlarmManagerQueryAlarmEvent>(alarmSeq);
    ASSERT_TRUE(alarms);
    ASSERT_EQ(alarms->vecAlarmMsg.size(), 1u);
    const AlarmMsgInfo_t& alarm = alarms->vecAlarmMsg[0];
    ASSERT_FALSE(alarm.strToken.empty());

    const int seq = m_lib->Records()->GetCloudRecordByToken(
        alarm.strDeviceId.c_str(), alarm.strChannelNo.c_str(), alarm.strToken.c_str());
    auto answer = m_lib->Answers().WaitFor<RecordManagerGetCloudRecordByTokenEvent>(seq);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->iResult, 0);
    const CloudRecordInfo_t& r = answer->stuRecordInfo;
    // Only the text id is filled in on this path. Code that uses the numeric id of such a record
    // would get -1.
    EXPECT_EQ(r.iRecordId, -1);
    EXPECT_FALSE(r.strRecordId.empty());
    EXPECT_TRUE(r.strRecordType.empty());
    EXPECT_TRUE(r.strRecordPath.empty());
    EXPECT_FALSE(r.strThumbUrl.empty());
    // Times are compared as text, which gives the order in time because the format has a fixed
    // width with the largest unit first. The alarm must lie within the recording, borders
    // included.
    EXPECT_LE(r.strBeginTime, alarm.strTime);
    EXPECT_GE(r.strEndTime, alarm.strTime);
    // Read before the second lookup below, so exactly one call is expected here.
    const auto calls = CallsOf(*s_cloud, "GetCloudRecordByToken");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].body["token"].asString().empty());  // the journal masks it
    EXPECT_EQ(calls[0].body["channelNo"].asString(), "1");
    EXPECT_EQ(calls[0].body["deviceId"].asString(), "DEMO00000002");

    // An unknown token is still answered, with result 1 and an empty record, so callers must check
    // the result before they use the record.
    const int badSeq = m_lib->Records()->GetCloudRecordByToken("DEMO00000002", "1", "no-such-token");
    auto bad = m_lib->Answers().WaitFor<RecordManagerGetCloudRecordByTokenEvent>(badSeq);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->iResult, 1);
    EXPECT_TRUE(bad->stuRecordInfo.strRecordId.empty());
}

// A required pointer that is null is refused at once with -1 instead of a sequence number. No
// event follows, so a caller must not wait for one.
TEST_F(RecordManagerDevCloudTest, NullInputsPostNothing) {
    IRecordManager* records = m_lib->Records();
    EXPECT_EQ(records->QueryCloudRecord(m_iChannel, "", nullptr, "20240101T000000", "-1", 5), -1);
    EXPECT_EQ(records->QueryCloudRecord(m_iChannel, "", "20240101T000000", nullptr, "-1", 5), -1);
    EXPECT_EQ(records->QueryLocalRecord(m_iChannel, nullptr, "x", 1, 1), -1);
    EXPECT_EQ(records->DeleteCloudRecord(m_iChannel, nullptr), -1);
    EXPECT_EQ(records->GetCloudRecordByToken(nullptr, "1", "t"), -1);
    EXPECT_EQ(records->GetCloudRecordByToken("d", nullptr, "t"), -1);
    EXPECT_EQ(records->GetCloudRecordByToken("d", "1", nullptr), -1);
    EXPECT_EQ(records->QueryDevRecordFile(nullptr, 1, 0, 2024, 1, 1, 0, 0, 0, 2024, 1, 1, 23, 59, 59, 0, 0),
              -1);
    // A null cursor and a null text argument are taken as "from the start" and empty.
    const int seq =
        records->QueryCloudRecord(m_iChannel, nullptr, "20240101T000000", "20240101T000100", nullptr, 1);
    ASSERT_GT(seq, 0);
    auto answer = m_lib->Answers().WaitFor<RecordManagerQueryCloudRecordEvent>(seq);
    ASSERT_TRUE(answer);
    const auto calls = CallsOf(*s_cloud, "CloudRecordListDecrease");
    // The single call belongs to the accepted request, so the two refused list queries above sent
    // nothing.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body["lastRecordId"].asString(), "-1");
}

// These requests return ordinary sequence numbers but bring no event, so waiting for one of them
// would only run into the timeout. Silence can't be waited for directly, so the test uses a later
// request as a marker.
TEST_F(RecordManagerDevCloudTest, DeviceRecordRequestsAreNeverAnswered) {
    IRecordManager* records = m_lib->Records();
    const int a = records->QueryLocalRecordBitmap(m_iChannel, 2024, 1, 2024, 1);
    const int b = records->QueryLocalRecord(m_iChannel, "20240101T000000", "20240101T235959", 1, 1);
    const int c =
        records->QueryDevRecordFile("DEMO00000002", 1, 0, 2024, 1, 1, 0, 0, 0, 2024, 1, 1, 23, 59, 59, 0, 0);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    // The channel is unknown on purpose: the marker is answered without a cloud call, which keeps
    // the journal empty for the last check.
    EXPECT_GT(c, b);
    // A request posted after them is answered; by then the bus has handled the three.
    const int last = records->QueryCloudRecordBitmap(m_iChannel + 1000, "", 2024, 1, 2024, 1);
    ASSERT_TRUE(m_lib->Answers().WaitFor<RecordManagerQueryCloudRecordBitmapEvent>(last));
    // One response in total, the marker's own, so none of the three earlier requests was answered.
    EXPECT_EQ(m_lib->Answers().Responses(), 1);
    EXPECT_TRUE(s_cloud->Journal().empty());
}

}  // namespace
