// The alarm manager against devcloud: month bitmap, pages of messages, deletion in batches of
// 30, unknown channels and refused inputs, with the calls devcloud saw.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CloudManagerTestSupport.h"
#include "vtl/DPrintLog.h"

namespace {

using namespace CloudManagerTest;

// Drives the alarm manager through its public interface and checks both ends of each request: the
// answer event and the calls devcloud put in its journal. A call on m_lib->Alarms() returns a
// sequence number at once, and WaitFor then blocks for the event of that type and number. Only
// after that wait is the journal read, since the cloud call happens while the request is being
// handled. Exact call counts rely on the journal holding no earlier calls of the same operation
// when a test starts. Page and Delete wrap the post and the wait for the tests that use the
// fixture's channel and month.
class AlarmManagerDevCloudTest : public CloudManagerSuite {
protected:
    AlarmManagerDevCloudTest() : CloudManagerSuite(MODULE_ALARM, "DEMO00000001", "Lobby entrance") {}

    // Posts a query over the fixture's month and waits for its answer. The sequence check is an
    // EXPECT because the ASSERT macros of gtest cannot be used in a function that returns a value,
    // so callers test the pointer before they use it.
    std::unique_ptr<AlarmManagerQueryAlarmEvent> Page(int64_t channel, const char* lastId, int count) {
        const int seq = m_lib->Alarms()->QueryAlarm(channel, m_month.strBegin.c_str(), m_month.strEnd.c_str(),
                                                    lastId, count);
        EXPECT_GT(seq, 0);
        return m_lib->Answers().WaitFor<AlarmManagerQueryAlarmEvent>(seq);
    }
    // Waits for the answer before returning, so the vector behind the pointer, even a temporary as
    // in Delete({}), outlives the whole request.
    std::unique_ptr<AlarmManagerDeleteAlarmEvent> Delete(const std::vector<AlarmMsgInfo_t>& alarms) {
        const int seq = m_lib->Alarms()->DeleteAlarm(m_iChannel, &alarms);
        EXPECT_GT(seq, 0);
        return m_lib->Answers().WaitFor<AlarmManagerDeleteAlarmEvent>(seq);
    }

    // Computed once per fixture object, so the bounds Page sends are the same strings that the
    // tests compare with the journal.
    const MonthSpan m_month = MonthSpanAgo(13);
};

TEST_F(AlarmManagerDevCloudTest, MonthBitmapOfTheChannel) {
    const int seq = m_lib->Alarms()->QueryAlarmBitmap(m_iChannel, m_month.iYear, m_month.iMonth, 7, 8);
    auto answer = m_lib->Answers().WaitFor<AlarmManagerQueryAlarmBitmapEvent>(seq);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->iResult, 0);
    EXPECT_EQ(answer->iYear, m_month.iYear);
    EXPECT_EQ(answer->iMonth, m_month.iMonth);
    // The bitmap has one character per day, so its length follows the month: 28 to 31. With only
    // '0' and '1' allowed, at least one '1' shows that the month holds alarms.
    EXPECT_GE(answer->strBitmap.size(), 28u);
    EXPECT_LE(answer->strBitmap.size(), 31u);
    EXPECT_EQ(answer->strBitmap.find_first_not_of("01"), std::string::npos);
    EXPECT_NE(answer->strBitmap.find('1'), std::string::npos);

    const auto calls = CallsOf(*s_cloud, "AlarmMessageBitmap");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body["year"].asInt(), m_month.iYear);
    EXPECT_EQ(calls[0].body["month"].asInt(), m_month.iMonth);
    EXPECT_EQ(calls[0].body["channelNo"].asString(), "1");
    EXPECT_EQ(calls[0].body["corpId"].asString(), "corp-demo");
    EXPECT_EQ(calls[0].body["deviceId"].asString(), "DEMO00000001");
}

TEST_F(AlarmManagerDevCloudTest, PagesFollowTheLastAlarmId) {
    auto first = Page(m_iChannel, "-1", 10);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->iResult, 0);
    ASSERT_EQ(first->vecAlarmMsg.size(), 10u);
    EXPECT_EQ(first->iCount, 10);
    // The last id of the page is the cursor for the next one: passing it back as lastId continues
    // after that alarm.
    EXPECT_EQ(first->strLastAlarmId, first->vecAlarmMsg.back().strAlarmId);
    for (const AlarmMsgInfo_t& a : first->vecAlarmMsg) {
        EXPECT_EQ(a.strChannelNo, "1");
        EXPECT_EQ(a.strChannelName, "Lobby entrance");
        EXPECT_EQ(a.strDeviceId, "DEMO00000001");
        EXPECT_FALSE(a.strToken.empty());
        EXPECT_FALSE(a.strAlarmType.empty());
        // Eight date digits, a T and six time digits, as in 20200411T085522, make 15 characters.
        EXPECT_EQ(a.strTime.size(), 15u);
        EXPECT_FALSE(a.vecPicUrl.empty());
        EXPECT_FALSE(a.strThumbUrl.empty());
    }

    auto second = Page(m_iChannel, first->strLastAlarmId.c_str(), 10);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->vecAlarmMsg.size(), 10u);
    std::set<std::string> ids;
    for (const auto* page : {first.get(), second.get()}) {
        for (const AlarmMsgInfo_t& a : page->vecAlarmMsg)
            ids.insert(a.strAlarmId);
    }
    // Two pages of ten with 20 distinct ids: the second page repeats nothing from the first, not
    // even the alarm whose id was the cursor.
    EXPECT_EQ(ids.size(), 20u);
    // Pages run from newest to oldest. Comparing the times as text gives time order because the
    // format has a fixed width with the largest unit first.
    EXPECT_LT(second->vecAlarmMsg.front().strTime, first->vecAlarmMsg.back().strTime);

    const auto calls = CallsOf(*s_cloud, "AlarmMessageList");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].body["count"].asInt(), 10);
    EXPECT_EQ(calls[0].body["alarmType"].asString(), "-1");
    EXPECT_EQ(calls[0].body["lastAlarmId"].asString(), "-1");
    EXPECT_EQ(calls[0].body["beginTime"].asString(), m_month.strBegin);
    EXPECT_EQ(calls[0].body["endTime"].asString(), m_month.strEnd);
    EXPECT_EQ(calls[1].body["lastAlarmId"].asString(), first->strLastAlarmId);
}

// An answer of 5,000 alarms to a page of 100: the page keeps the 100 asked for, the rest is
// dropped with a log line (the whole-program test and the benchmark send 70,000).
TEST_F(AlarmManagerDevCloudTest, APageNeverHoldsMoreThanTheCountAsked) {
    // Makes one AlarmMessageList call answer with 5000 entries whatever count was asked for.
    devcloudtest::DevCloudFault fault;
    fault.group = "smbMessage";
    fault.operation = "AlarmMessageList";
    fault.listEntries = 5000;
    fault.times = 1;
    ASSERT_TRUE(s_cloud->InjectFault(fault));
    // The sink captures both by reference, so they are declared before it is set. The mutex is
    // there because log lines can come from a thread other than the one running the test.
    std::vector<std::string> lines;
    std::mutex mutex;
    vtl::DPrintLog::instance()->SetCaptureSink([&](int, const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });
    auto page = Page(m_iChannel, "-1", 100);
    // The sink is taken out before the first ASSERT: a failed ASSERT returns from the test, and a
    // sink still in place would write to locals that are gone.
    vtl::DPrintLog::instance()->SetCaptureSink({});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->iResult, 0);
    ASSERT_EQ(page->vecAlarmMsg.size(), 100u);
    // The cursor must come from the hundredth alarm that was kept, not from the last of the 5000;
    // otherwise the next page would skip the dropped ones.
    EXPECT_EQ(page->strLastAlarmId, page->vecAlarmMsg.back().strAlarmId);
    int dropped = 0;
    // Each matching line adds 1, so the drop must be logged once for the whole answer, not once
    // per dropped entry.
    for (const std::string& line : lines)
        dropped += line.find("the cloud answered 5000 entries, 100 asked; the rest dropped") != std::string::npos;
    EXPECT_EQ(dropped, 1);
}

TEST_F(AlarmManagerDevCloudTest, AnEmptyPageKeepsTheIdItWasAskedWith) {
    // Ask after an id older than every alarm of the range: the page is empty.
    const int seq = m_lib->Alarms()->QueryAlarm(m_iChannel, "19800101T000000", "19800101T235959", "12345", 5);
    auto answer = m_lib->Answers().WaitFor<AlarmManagerQueryAlarmEvent>(seq);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->iResult, 0);
    EXPECT_TRUE(answer->vecAlarmMsg.empty());
    // With no alarm to take an id from, the answer hands back the id of the request, so a caller
    // that pages on keeps its place.
    EXPECT_EQ(answer->strLastAlarmId, "12345");
    EXPECT_EQ(answer->iCount, 0);
}

TEST_F(AlarmManagerDevCloudTest, SixtyFiveAlarmsAreDeletedAsThirtyThirtyAndFive) {
    auto page = Page(m_iChannel, "-1", 65);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->vecAlarmMsg.size(), 65u);
    // From here the journal no longer holds the query that fetched the page.
    ASSERT_TRUE(s_cloud->ClearJournal());

    auto deleted = Delete(page->vecAlarmMsg);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->iResult, 0);
    const auto calls = CallsOf(*s_cloud, "DeleteAlarmMessage");
    ASSERT_EQ(calls.size(), 3u);
    const size_t sizes[3] = {30, 30, 5};
    // Runs on across the batches instead of restarting: call 0 is compared with alarms 0 to 29,
    // call 1 with 30 to 59 and call 2 with 60 to 64. This proves order as well as completeness.
    size_t next = 0;
    for (size_t c = 0; c < 3; ++c) {
        ASSERT_EQ(calls[c].body["alarmIds"].size(), sizes[c]);
        for (const auto& id : calls[c].body["alarmIds"])
            EXPECT_EQ(id.asString(), page->vecAlarmMsg[next++].strAlarmId);
        EXPECT_EQ(calls[c].body["channelNo"].asString(), "1");
        EXPECT_EQ(calls[c].body["deviceId"].asString(), "DEMO00000001");
    }

    // Asks again from the start of the same month. Whatever alarms come back, none may carry an id
    // from the deleted page.
    auto after = Page(m_iChannel, "-1", 65);
    ASSERT_TRUE(after);
    std::set<std::string> gone;
    for (const AlarmMsgInfo_t& a : page->vecAlarmMsg)
        gone.insert(a.strAlarmId);
    for (const AlarmMsgInfo_t& a : after->vecAlarmMsg)
        EXPECT_EQ(gone.count(a.strAlarmId), 0u) << a.strAlarmId;
}

TEST_F(AlarmManagerDevCloudTest, AnEmptyListMakesNoCallAndAnswersOne) {
    auto deleted = Delete({});
    ASSERT_TRUE(deleted);
    // The same 1 that AlarmIdBatches::CombineResults gives for a list without results: no batch,
    // so no success.
    EXPECT_EQ(deleted->iResult, 1);
    EXPECT_TRUE(CallsOf(*s_cloud, "DeleteAlarmMessage").empty());
}

TEST_F(AlarmManagerDevCloudTest, AFailedBatchMakesTheDeleteFailWithItsCode) {
    // 40 ids make two batches, 30 and 10, so one can fail while the other succeeds. The ids are
    // made up; the test looks only at the codes and the combined result.
    std::vector<AlarmMsgInfo_t> alarms(40);
    for (size_t i = 0; i < alarms.size(); ++i)
        alarms[i].strAlarmId = std::to_string(1000 + i);
    devcloudtest::DevCloudFault fault;
    fault.group = "smbMessage";
    fault.operation = "DeleteAlarmMessage";
    fault.code = 10013;  // result 5
    fault.times = 1;     // the first batch only
    ASSERT_TRUE(s_cloud->InjectFault(fault));

    auto deleted = Delete(alarms);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->iResult, 5);  // the second batch succeeded, the answer still says failure
    const auto calls = CallsOf(*s_cloud, "DeleteAlarmMessage");
    // Both calls are in the journal: a failed batch does not keep the later ones from being sent.
    // The results 5 and 0 then combine to 5.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].code, 10013);
    EXPECT_EQ(calls[1].code, 10000);
}

TEST_F(AlarmManagerDevCloudTest, AnUnknownChannelAnswersOneWithoutACall) {
    const int64_t unknown = m_iChannel + 1000;
    // The list is not empty on purpose. An empty one also answers 1, so it could not show that the
    // unknown channel is the cause.
    std::vector<AlarmMsgInfo_t> alarms(3);
    const std::vector<int> seqs = {
        m_lib->Alarms()->QueryAlarmBitmap(unknown, m_month.iYear, m_month.iMonth, 0, 0),
        m_lib->Alarms()->QueryAlarm(unknown, m_month.strBegin.c_str(), m_month.strEnd.c_str(), "-1", 5),
        m_lib->Alarms()->DeleteAlarm(unknown, &alarms)};
    ExpectAnsweredOneWithoutACall(seqs);
}

TEST_F(AlarmManagerDevCloudTest, NullInputsPostNothing) {
    // Empty but not null: the final request with it is posted and answered, whereas a null list
    // returns -1 and posts nothing.
    std::vector<AlarmMsgInfo_t> alarms;
    EXPECT_EQ(m_lib->Alarms()->QueryAlarm(m_iChannel, nullptr, "20240101T000000", "-1", 5), -1);
    EXPECT_EQ(m_lib->Alarms()->QueryAlarm(m_iChannel, "20240101T000000", nullptr, "-1", 5), -1);
    EXPECT_EQ(m_lib->Alarms()->QueryAlarm(m_iChannel, "20240101T000000", "20240101T000000", nullptr, 5), -1);
    EXPECT_EQ(m_lib->Alarms()->DeleteAlarm(m_iChannel, nullptr), -1);
    // Nothing was posted: the next request is the first answer the observer sees.
    const int seq = m_lib->Alarms()->DeleteAlarm(m_iChannel, &alarms);
    ASSERT_TRUE(m_lib->Answers().WaitFor<AlarmManagerDeleteAlarmEvent>(seq));
    EXPECT_EQ(m_lib->Answers().Responses(), 1);
}

TEST_F(AlarmManagerDevCloudTest, TheChannelNumberIsSentAsWholeDecimalText) {
    // Channel numbers that devcloud does not have: the calls fail, the journal shows the text.
    const int numbers[] = {12, 123456789, -2147483647 - 1};
    for (int number : numbers) {
        const int64_t channel = m_lib->Device().AddChannel("DEMO00000001", number, "x");
        const int seq = m_lib->Alarms()->QueryAlarmBitmap(channel, m_month.iYear, m_month.iMonth, 0, 0);
        auto answer = m_lib->Answers().WaitFor<AlarmManagerQueryAlarmBitmapEvent>(seq);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->iResult, 1);
    }
    const auto calls = CallsOf(*s_cloud, "AlarmMessageBitmap");
    // Result 1 alone would also fit a request stopped before the cloud, as with an unknown
    // channel. Three journal entries show that these requests were sent.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].body["channelNo"].asString(), "12");
    EXPECT_EQ(calls[1].body["channelNo"].asString(), "123456789");
    EXPECT_EQ(calls[2].body["channelNo"].asString(), "-2147483648");
}

TEST_F(AlarmManagerDevCloudTest, BuiltInTestDataAnswersWithoutTheCloud) {
    AlarmManager* manager = m_lib->AlarmManagerObject();
    ASSERT_NE(manager, nullptr);
    // Loaded before the first request, so that every query and delete below works on the built-in
    // alarms.
    manager->LoadTestData();
    const int64_t unknown = m_iChannel + 1000;  // the test data needs no channel

    auto page = Page(unknown, "-1", 10);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->iResult, 0);
    // Ten were asked for and three exist, so iCount reports the alarms returned, not the count
    // requested.
    ASSERT_EQ(page->vecAlarmMsg.size(), 3u);
    EXPECT_EQ(page->iCount, 3);
    EXPECT_EQ(page->strLastAlarmId, "alarmId3");
    EXPECT_EQ(page->vecAlarmMsg[0].strToken, "cloudToken1");
    EXPECT_EQ(page->vecAlarmMsg[1].strTime, "20200411T085522");
    EXPECT_EQ(page->vecAlarmMsg[2].vecPicUrl, std::vector<std::string>{"testurl:c:/111.png"});

    std::vector<AlarmMsgInfo_t> gone(1);
    gone[0].strAlarmId = "alarmId2";
    const int delSeq = m_lib->Alarms()->DeleteAlarm(unknown, &gone);
    auto deleted = m_lib->Answers().WaitFor<AlarmManagerDeleteAlarmEvent>(delSeq);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->iResult, 0);
    auto after = Page(unknown, "-1", 10);
    ASSERT_TRUE(after);
    // The delete changed the built-in list itself: with alarmId2 gone, alarmId3 moves up from
    // index 2 to index 1.
    ASSERT_EQ(after->vecAlarmMsg.size(), 2u);
    EXPECT_EQ(after->vecAlarmMsg[1].strAlarmId, "alarmId3");

    const int bitmapSeq = m_lib->Alarms()->QueryAlarmBitmap(unknown, 2020, 4, 0, 0);
    auto bitmap = m_lib->Answers().WaitFor<AlarmManagerQueryAlarmBitmapEvent>(bitmapSeq);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->iResult, 0);
    // The ones stand at the third, fifth and seventh place.
    EXPECT_EQ(bitmap->strBitmap, "0010101000000000000000000000000");
    // Covers all four requests of the test: two queries, one delete and one bitmap.
    EXPECT_TRUE(s_cloud->Journal().empty());
}

}  // namespace
