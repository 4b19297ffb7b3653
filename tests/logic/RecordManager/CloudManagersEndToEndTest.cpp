// The record and alarm managers on the library's own device manager: the organisation is
// loaded from devcloud, and the channel found in it is what the cloud record and alarm
// requests name.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "CloudManagerTestSupport.h"
#include "DeviceManager/IDeviceManager.h"
#include "TempDir.h"

namespace {

using namespace CloudManagerTest;

TEST(CloudManagersEndToEndTest, RequestsNameTheChannelOfTheLoadedOrganisation) {
    devcloudtest::DevCloudFixture cloud;
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    logictest::TempDir dir("vesk-e2e-records");
    ASSERT_FALSE(dir.Path().empty());
    const std::string strDir = dir.Path();

    // Declared outside the inner block so that it outlives impl, which holds its address as an
    // observer until the removal at the end.
    AnswerCollector answers;
    // Stays below zero until the lookup succeeds. It is both the loop condition and the value the
    // later assertion checks.
    int64_t channel = -1;
    {
        ZRLogicImpl impl;  // the library's own managers
        LogicParam_t param;
        param.strPublicDir = strDir;
        param.iLogLevel = 1;
        impl.Init(param);
        impl.SetCurUserDataDir(strDir);
        const tamrix_client_handle client =
            tamrix_client_create(cloud.Host().c_str(), cloud.HttpPort(), false);
        ASSERT_NE(client, 0u);
        ASSERT_TRUE(SignIn(client, cloud));
        // The client is handed over only after it has signed in, so the managers' requests run on
        // a live session.
        impl.SetRestClient(client, 1);
        impl.SetCurCorpId("corp-demo", "", "");

        auto* device = static_cast<IDeviceManager*>(impl.GetLogicMdl(MODULE_DEVICE));
        auto* records = static_cast<IRecordManager*>(impl.GetLogicMdl(MODULE_RECORD));
        auto* alarms = static_cast<IAlarmManager*>(impl.GetLogicMdl(MODULE_ALARM));
        ASSERT_TRUE(device && records && alarms);
        records->AddObserver(&answers);
        alarms->AddObserver(&answers);

        // A positive return only says that the load was started. The channel appears later, which
        // is why the lookup below is polled.
        ASSERT_GT(device->ChangeCorp("corp-demo", false), 0);
        // At most 600 tries with 100 ms between them, so about a minute before the test gives up.
        // A found channel ends the loop without another sleep.
        for (int i = 0; i < 600 && channel < 0; ++i) {
            channel = device->GetChannelUID("DEMO00000002", 3);
            if (channel < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_GE(channel, 0) << "the organisation did not load";
        // Drops the calls made while signing in and loading, so the journal read below holds what
        // the two queries sent.
        ASSERT_TRUE(cloud.ClearJournal());

        const MonthSpan month = MonthSpanAgo(13);
        const char* begin = month.strBegin.c_str();
        const char* end = month.strEnd.c_str();
        // Both queries are posted before either is waited for. The sequence numbers tell the
        // answers apart, whichever comes first.
        const int listSeq = records->QueryCloudRecord(channel, "", begin, end, "-1", 10);
        const int alarmSeq = alarms->QueryAlarm(channel, begin, end, "-1", 10);
        auto list = answers.WaitFor<RecordManagerQueryCloudRecordEvent>(listSeq);
        auto page = answers.WaitFor<AlarmManagerQueryAlarmEvent>(alarmSeq);
        ASSERT_TRUE(list);
        ASSERT_TRUE(page);
        EXPECT_EQ(list->iResult, 0);
        EXPECT_EQ(list->vecRecord.size(), 10u);
        EXPECT_EQ(page->iResult, 0);
        ASSERT_EQ(page->vecAlarmMsg.size(), 10u);
        EXPECT_EQ(page->vecAlarmMsg[0].strDeviceId, "DEMO00000002");
        EXPECT_EQ(page->vecAlarmMsg[0].strChannelNo, "3");
        EXPECT_FALSE(page->vecAlarmMsg[0].strChannelName.empty());
        // Ten entries fit in one page, so each operation must appear exactly once. A second call
        // would mean needless paging.
        for (const char* operation : {"CloudRecordListDecrease", "AlarmMessageList"}) {
            const auto calls = CallsOf(cloud, operation);
            ASSERT_EQ(calls.size(), 1u) << operation;
            EXPECT_EQ(calls[0].body["deviceId"].asString(), "DEMO00000002");
            EXPECT_EQ(calls[0].body["channelNo"].asString(), "3");
            EXPECT_EQ(calls[0].body["corpId"].asString(), "corp-demo");
        }

        // The order matters: observers go first, then the managers are shut down, then the client
        // is taken from the library, and only after that is the handle destroyed. Destroying it
        // earlier would leave the library with a dead handle.
        records->RemoveObserver(&answers);
        alarms->RemoveObserver(&answers);
        impl.UnInit();
        impl.SetRestClient(0, 1);
        tamrix_client_destroy(client);
    }
}

}  // namespace
