// The push manager on the library bus without a broker: deliveries to observers (1110) and to
// the device manager (1131), the "200" answer, the alarm switch, subscriptions before the
// client is online, the restart back-off on status reports, and the trace without secrets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PushManagerTestSupport.h"
#include "TempDir.h"
#include "vtl/DPrintLog.h"
#include "vtl/LogBudget.h"

namespace {

using namespace PushManagerTest;

std::string Element(const std::string& alertMembers) {
    return R"({"content":{"alert":{)" + alertMembers + "}}}";
}

TEST(PushManagerBusTest, EveryDeliveryIsAnsweredTwoHundredAndReachesTheObservers) {
    PushLibrary lib;
    ASSERT_TRUE(lib.Ready());
    const std::string text = "[" + Element(R"("msgType":"system","msgId":1,"msgTitle":"Hello")") + "," +
                             Element(R"("msgType":"user","msgId":2)") + "]";
    EXPECT_EQ(lib.Deliver(text), "200");
    EXPECT_EQ(lib.Deliver("not json at all"), "200");
    const auto messages = lib.Observer().WaitMessages(2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].iMsgId, 1);
    EXPECT_EQ(messages[0].strMsgTitle, "Hello");
    EXPECT_EQ(messages[1].strMsgType, "user");
    EXPECT_TRUE(lib.Device().Received().empty());
}

TEST(PushManagerBusTest, OnlineAndOfflineMessagesTellTheDeviceManager) {
    PushLibrary lib;
    ASSERT_TRUE(lib.Ready());
    lib.Deliver(
        "[" + Element(R"("msgType":"online","msgDeviceId":"DEV7","msgChannelId":2,"msgTime":111)") + "," +
        Element(R"("msgType":"offlineNotify","msgDeviceId":"DEV7","msgChannelId":3,"msgTime":222)") + "]");
    const auto status = lib.Device().WaitFor(2);
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0].strDeviceId, "DEV7");
    EXPECT_EQ(status[0].iChannelId, 2);
    EXPECT_TRUE(status[0].bOnline);
    EXPECT_EQ(status[0].iTime, 111);
    EXPECT_FALSE(status[1].bOnline);
    EXPECT_EQ(status[1].iChannelId, 3);
    EXPECT_EQ(status[1].iTime, 222);
    const auto messages = lib.Observer().WaitMessages(2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].strDeviceId, "DEV7");
    EXPECT_TRUE(messages[0].strChannelName.empty());
}

TEST(PushManagerBusTest, WithAlarmsOffOnlyTheAlarmIsDropped) {
    PushLibrary lib;
    ASSERT_TRUE(lib.Ready());
    EXPECT_EQ(lib.Interface()->SetAlarmPushEnable(false), 0);
    lib.Deliver("[" + Element(R"("msgType":"system","msgId":1)") + "," +
                Element(R"("msgType":"human","msgId":2,"msgDeviceId":"D","msgChannelId":1)") + "," +
                Element(R"("msgType":"system","msgId":3)") + "]");
    auto messages = lib.Observer().WaitMessages(2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].iMsgId, 1);
    EXPECT_EQ(messages[1].iMsgId, 3);

    EXPECT_EQ(lib.Interface()->SetAlarmPushEnable(true), 0);
    lib.Deliver("[" + Element(R"("msgType":"human","msgId":4,"msgDeviceId":"D","msgChannelId":1)") + "]");
    messages = lib.Observer().WaitMessages(3);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2].iMsgId, 4);
    EXPECT_EQ(messages[2].strDeviceId, "D");
}

TEST(PushManagerBusTest, SubscriptionsBeforeTheClientIsOnlineAreAnsweredOneAndKept) {
    PushLibrary lib;
    ASSERT_TRUE(lib.Ready());
    IPushManager* push = lib.Interface();
    lib.Impl().SetCurCorpId("corp-1", "", "");
    // Empty corp push parameter: nothing to subscribe for the employee push.
    int seq = push->SetAppPush(nullptr);
    ASSERT_GT(seq, 0);
    EXPECT_EQ(lib.Observer().WaitResult(seq), 1);
    lib.Impl().SetCurCorpId("corp-1", "", "P1");
    seq = push->SetAppPush(nullptr);
    ASSERT_GT(seq, 0);
    EXPECT_EQ(lib.Observer().WaitResult(seq), 1);  // not online: nothing was sent
    seq = push->SetAppPush("7");
    EXPECT_EQ(lib.Observer().WaitResult(seq), 1);
    seq = push->CleanAppPush("7");
    EXPECT_EQ(lib.Observer().WaitResult(seq), 1);
    EXPECT_TRUE(lib.Push().GetClientPushId().empty());
}

TEST(PushManagerBusTest, LostFailedAndRefusedConnectionsAreRestartedWithAGrowingDelay) {
    auto* timer = new HandTimer();
    PushLibrary lib{std::unique_ptr<IPushRestartTimer>(timer)};
    ASSERT_TRUE(lib.Ready());
    using Tarvolin::SDK::loginStatus;
    PushManager::PushStatusCallback(Tarvolin::SDK::CPM_STATUS_CONNECT_FAILED, &lib.Push());
    PushManager::PushStatusCallback(Tarvolin::SDK::CPM_STATUS_CONNECT_FAILED, &lib.Push());
    PushManager::PushStatusCallback(Tarvolin::SDK::CPM_STATUS_CONNECTION_LOST, &lib.Push());
    // A refusal too: the cloud may give the client its broker user later.
    PushManager::PushStatusCallback(Tarvolin::SDK::CPM_STATUS_REFUSED, &lib.Push());
    EXPECT_EQ(timer->Delays(), (std::vector<int>{100, 200, 400, 800}));
    // The other states restart nothing.
    PushManager::PushStatusCallback(Tarvolin::SDK::CPM_STATUS_CONNECTING, &lib.Push());
    PushManager::PushStatusCallback(Tarvolin::SDK::CPM_STATUS_CONNECTED, &lib.Push());
    EXPECT_EQ(timer->Delays().size(), 4u);
    // Online again: the next lost connection starts from the first delay.
    PushManager::PushStatusCallback(Tarvolin::SDK::CPM_STATUS_ONLINE, &lib.Push());
    PushManager::PushStatusCallback(Tarvolin::SDK::CPM_STATUS_CONNECTION_LOST, &lib.Push());
    EXPECT_EQ(timer->Delays(), (std::vector<int>{100, 200, 400, 800, 100}));
    // The restart fires; the client was never started, so nothing restarts it (no crash, no loop).
    EXPECT_TRUE(timer->Fire());
    EXPECT_FALSE(timer->Fire());
    // A stop drops a pending restart.
    PushManager::PushStatusCallback(Tarvolin::SDK::CPM_STATUS_CONNECT_FAILED, &lib.Push());
    const int cancels = timer->Cancels();
    ASSERT_TRUE(lib.PostToPush<InternalNotifyStopPushEvent>([](InternalNotifyStopPushEvent&) {}));
    for (int i = 0; i < 2000 && timer->Cancels() == cancels; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(timer->Cancels(), cancels);
    EXPECT_FALSE(timer->Fire());
}

TEST(PushManagerBusTest, TheDeliveryTraceIsWrittenAtLevelTwoWithoutSecrets) {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> lines;
    vtl::DPrintLog::instance()->SetCaptureSink([&](int level, const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(level, line);
    });
    {
        PushLibrary lib{nullptr, 0};
        ASSERT_TRUE(lib.Ready());
        lib.Deliver(
            "[" + Element(R"("msgType":"human","msgToken":"tok-hidden-1","msgTitle":"visible-title")") + "]");
        lib.Observer().WaitMessages(1);
    }
    vtl::DPrintLog::instance()->SetCaptureSink({});
    bool bTraced = false;
    for (const auto& line : lines) {
        EXPECT_EQ(line.second.find("tok-hidden-1"), std::string::npos) << line.second;
        if (line.second.find("PMS[") != std::string::npos) {
            bTraced = true;
            EXPECT_EQ(line.first, 2);
            EXPECT_NE(line.second.find("visible-title"), std::string::npos);
        }
    }
    EXPECT_TRUE(bTraced);
}

// The cloud chooses how many deliveries come and how long each is: at the verbose level an
// ordinary delivery is traced whole; of a flood of large ones at most the budget's lines a
// minute are traced, each cut with its length, and one line says how many were not.
TEST(PushManagerBusTest, TheDeliveryTraceIsBoundedInLinesAndLength) {
    const int savedLevel = vtl::DPrintLog::instance()->GetLevel();
    vtl::DPrintLog::instance()->SetLevel(2);
    std::mutex mutex;
    std::vector<std::string> lines;
    vtl::DPrintLog::instance()->SetCaptureSink([&](int, const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });
    const int kFlood = 300;
    const std::string ordinary = Element(R"("msgType":"human","msgTitle":"ordinary-title")");
    const std::string large = Element(R"("msgType":"human","msgTitle":")" + std::string(100000, 'L') + R"(")");
    const auto start = std::chrono::steady_clock::now();
    {
        PushLibrary lib{nullptr, 0};
        ASSERT_TRUE(lib.Ready());
        lib.Deliver("[" + ordinary + "]");
        for (int i = 0; i < kFlood; ++i)
            lib.Deliver("[" + large + "]");
        lib.Observer().WaitMessages(1 + kFlood);
    }
    vtl::DPrintLog::instance()->SetCaptureSink({});
    vtl::DPrintLog::instance()->SetLevel(savedLevel);
    // A machine slow enough to take more than a minute gets a window more each minute.
    const int64_t windows = 1 + std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start).count() / vtl::LogBounds::kWindowMs;
    int traced = 0;
    bool ordinaryWhole = false;
    for (const std::string& line : lines) {
        if (line.find("PMS[") == std::string::npos)
            continue;
        ++traced;
        ordinaryWhole = ordinaryWhole || line.find("ordinary-title") != std::string::npos;
        EXPECT_LT(line.size(), 4096u + 300u);
        if (line.find("LLLL") != std::string::npos)
            EXPECT_NE(line.find(" bytes, cut)"), std::string::npos);
    }
    EXPECT_TRUE(ordinaryWhole);
    EXPECT_GE(traced, 1);
    EXPECT_LE(traced, vtl::LogBounds::kMaxLines * windows);
}

// Test mode: every 10 seconds the first line of ./mock_push.txt takes the road of a delivery.
TEST(PushManagerBusTest, InTestModeTheMockFileIsDelivered) {
    logictest::TempDir dir("vesk-push-mock");
    ASSERT_FALSE(dir.Path().empty());
    char szOld[4096];
    ASSERT_NE(getcwd(szOld, sizeof(szOld)), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    {
        std::ofstream out("mock_push.txt");
        out << "[" << Element(R"("msgType":"system","msgId":4242,"msgTitle":"from the mock file")")
            << "]\nsecond line, never read\n";
    }
    {
        PushLibrary lib{nullptr, 1, true};
        ASSERT_TRUE(lib.Ready());
        const auto messages = lib.Observer().WaitMessages(1);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].iMsgId, 4242);
        EXPECT_EQ(messages[0].strMsgTitle, "from the mock file");
    }
    EXPECT_EQ(chdir(szOld), 0);
}

}  // namespace
