// Fault drills for the cloud managers: devcloud answers a 5xx status, a business code, hangs
// or drops the connection at one step; the request is answered with its result code (no
// crash, no answer lost), and the next request goes through again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CloudManagerTestSupport.h"

namespace {

using namespace CloudManagerTest;
using devcloudtest::DevCloudFault;

struct Drill {
    const char* name;
    int code;
    int httpStatus;
    bool hang;
    bool drop;
    bool malformed;
    int result;  // the answer's result code
};

// clang-format off
const Drill kDrills[] = {
    {"server error",       0,     503, false, false, false, 1},
    {"internal error",     0,     500, false, false, false, 1},
    {"too frequent",       10013, 0,   false, false, false, 5},
    {"forced logout",      10003, 0,   false, false, false, 8},
    {"dropped connection", 0,     0,   false, true,  false, 1},
    {"malformed JSON",     0,     0,   false, false, true,  1},
    {"hang",               0,     0,   true,  false, false, 1},
};
// clang-format on

DevCloudFault FaultFor(const Drill& d, const std::string& group, const std::string& operation) {
    DevCloudFault f;
    f.group = group;
    f.operation = operation;
    f.code = d.code;
    f.httpStatus = d.httpStatus;
    f.hang = d.hang;
    f.drop = d.drop;
    f.malformed = d.malformed;
    f.times = 1;
    return f;
}

std::string MonthText(int year, int month, const char* rest) {
    char text[32];
    std::snprintf(text, sizeof(text), "%04d%02d%s", year, month, rest);
    return text;
}

TEST(CloudFaultDrillTest, RecordRequestsAnswerTheFaultThenRecover) {
    devcloudtest::DevCloudFixture cloud;
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    LibrarySetUp lib(cloud, MODULE_RECORD);
    ASSERT_TRUE(lib.Ready());
    const int64_t channel = lib.Device().AddChannel("DEMO00000002", 3, "Aisle 3");
    int year = 0;
    int month = 0;
    MonthsAgo(13, &year, &month);
    const std::string begin = MonthText(year, month, "01T000000");
    const std::string end = MonthText(year, month, "28T235959");

    for (const Drill& d : kDrills) {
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

TEST(CloudFaultDrillTest, AlarmRequestsAnswerTheFaultThenRecover) {
    devcloudtest::DevCloudFixture cloud;
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    LibrarySetUp lib(cloud, MODULE_ALARM);
    ASSERT_TRUE(lib.Ready());
    const int64_t channel = lib.Device().AddChannel("DEMO00000002", 3, "Aisle 3");
    int year = 0;
    int month = 0;
    MonthsAgo(13, &year, &month);
    const std::string begin = MonthText(year, month, "01T000000");
    const std::string end = MonthText(year, month, "28T235959");

    for (const Drill& d : kDrills) {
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
