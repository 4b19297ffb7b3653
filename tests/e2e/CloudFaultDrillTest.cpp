// Fault drills for the cloud managers: devcloud answers a 5xx status, a business code, hangs,
// drops the connection, or sends a body that is not JSON or too large at one step; the request is answered
// with its result code (no crash, no answer lost), and the next request goes through again.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CloudManagerTestSupport.h"
#include "FaultDrillTable.h"

namespace {

using namespace CloudManagerTest;
using FaultDrill::BusinessCode;
using FaultDrill::FaultFor;
using FaultDrill::FaultKind;

const std::vector<FaultKind> kDrills = FaultDrill::TransportFaultsAnd({
    BusinessCode("too frequent", 10013, 5),
    BusinessCode("forced logout", 10003, 8),
});

std::string MonthText(int year, int month, const char* rest) {
    char text[32];
    std::snprintf(text, sizeof(text), "%04d%02d%s", year, month, rest);
    return text;
}

// Each drill with a devcloud of its own, and the month 13 months back (its 1st to 28th), in
// which the demo channel has records and alarms.
class CloudFaultDrillTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cloud.Started()) << cloud.StartError();
        int year = 0;
        int month = 0;
        MonthsAgo(13, &year, &month);
        begin = MonthText(year, month, "01T000000");
        end = MonthText(year, month, "28T235959");
    }

    devcloudtest::DevCloudFixture cloud;
    std::string begin;
    std::string end;
};

TEST_F(CloudFaultDrillTest, AnOversizeBodyIsAFaultKindOfItsOwn) {
    const std::string target = R"("group":"smbCloud","operation":"CloudRecordListDecrease",)";
    EXPECT_EQ(cloud.Control("POST", "/_control/faults", "{" + target + R"("oversize":true,"delayMs":10})"),
              200);
    std::string answer;
    EXPECT_EQ(
        cloud.Control("POST", "/_control/faults", "{" + target + R"("oversize":true,"code":10013})", &answer),
        400);
    EXPECT_NE(answer.find("oversize"), std::string::npos) << answer;
    EXPECT_EQ(cloud.Control("POST", "/_control/faults", "{" + target + R"("oversize":"yes"})"), 400);
}

TEST_F(CloudFaultDrillTest, RecordRequestsAnswerTheFaultThenRecover) {
    LibrarySetUp lib(cloud, MODULE_RECORD);
    ASSERT_TRUE(lib.Ready());
    const int64_t channel = lib.Device().AddChannel("DEMO00000002", 3, "Aisle 3");

    for (const FaultKind& d : kDrills) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(cloud.InjectFault(FaultFor(d, "smbCloud", "CloudRecordListDecrease")));
        const int seq = lib.Records()->QueryCloudRecord(channel, "", begin.c_str(), end.c_str(), "-1", 5);
        auto answer = lib.Answers().WaitFor<RecordManagerQueryCloudRecordEvent>(seq);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->iSeq, seq);
        EXPECT_EQ(answer->iResult, d.result);
        ASSERT_TRUE(cloud.ClearFaults());
        if (d.code == 10003) {
            // The session was ended by the fault: sign in again for the next drill.
            ASSERT_TRUE(SignIn(lib.Impl().GetRestClient(1), cloud));
        }
        const int next = lib.Records()->QueryCloudRecord(channel, "", begin.c_str(), end.c_str(), "-1", 5);
        auto fine = lib.Answers().WaitFor<RecordManagerQueryCloudRecordEvent>(next);
        ASSERT_TRUE(fine);
        EXPECT_EQ(fine->iResult, 0);
        EXPECT_EQ(fine->vecRecord.size(), 5u);
    }
}

TEST_F(CloudFaultDrillTest, AlarmRequestsAnswerTheFaultThenRecover) {
    LibrarySetUp lib(cloud, MODULE_ALARM);
    ASSERT_TRUE(lib.Ready());
    const int64_t channel = lib.Device().AddChannel("DEMO00000002", 3, "Aisle 3");

    for (const FaultKind& d : kDrills) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(cloud.InjectFault(FaultFor(d, "smbMessage", "AlarmMessageList")));
        const int seq = lib.Alarms()->QueryAlarm(channel, begin.c_str(), end.c_str(), "-1", 5);
        auto answer = lib.Answers().WaitFor<AlarmManagerQueryAlarmEvent>(seq);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->iSeq, seq);
        EXPECT_EQ(answer->iResult, d.result);
        EXPECT_TRUE(answer->vecAlarmMsg.empty());
        ASSERT_TRUE(cloud.ClearFaults());
        if (d.code == 10003) {
            ASSERT_TRUE(SignIn(lib.Impl().GetRestClient(1), cloud));
        }
        const int next = lib.Alarms()->QueryAlarm(channel, begin.c_str(), end.c_str(), "-1", 5);
        auto fine = lib.Answers().WaitFor<AlarmManagerQueryAlarmEvent>(next);
        ASSERT_TRUE(fine);
        EXPECT_EQ(fine->iResult, 0);
        EXPECT_EQ(fine->vecAlarmMsg.size(), 5u);
    }
}

}  // namespace
