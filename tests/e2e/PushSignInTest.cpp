// Push as run.sh sets it up: the broker started with the one configuration run.sh uses
// (scripts/make-broker-config.py), devcloud giving every signed-in client its own broker user.
// The real library signs in and receives an alarm pushed through devcloud's control API, with
// no user added by the test; a second sign-in under another client id gets a user of its own
// that can't read the first client's topic, and each user goes at its sign-out (devcloud gives
// and takes users without making the sign-in wait for the broker: the test waits for them).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <DevCloudFixture.h>
#include <MosquittoBroker.h>
#include <MqttTestClient.h>
#include <push/PushIdentity.h>
#include <push/PushSettings.h>
#include <tamrix/tamrix.h>
#include <vtl/JsonText.h>

#include "DevCloudTestSupport.h"
#include "TempDir.h"
#include "ZRLogicInterface.h"

namespace {

using namespace ZRLogic;
using Tarvolin::SDK::PushIdentity;
using Tarvolin::SDK::PushSettings;

constexpr const char* kMacA = "02:00:00:00:00:a1";
constexpr const char* kMacB = "02:00:00:00:00:b2";
constexpr const char* kPushParam = "emp-sign-in";
constexpr int kBrokerAccepted = 0;
constexpr int kBrokerNotAuthorised = 5;
constexpr int kSubscriptionRefused = 0x80;
constexpr int kWaitSeconds = 60;

// What the library's observers are told: answers by sequence number, pushed alarms by id.
class Observer : public IZRLogicObserver {
public:
    virtual ~Observer() = default;
    int OnLogicEvent(ZRLogicEvent* e) override { return Add(e); }
    int OnNotifyEvent(ZRLogicEvent* e) override { return Add(e); }

    // The result of the answer to request seq; -1000 when none came.
    int WaitResult(int seq) {
        std::unique_lock<std::mutex> l(m_mutex);
        m_cv.wait_for(l, std::chrono::seconds(kWaitSeconds), [&] { return m_results.count(seq) > 0; });
        return m_results.count(seq) > 0 ? m_results[seq] : -1000;
    }
    // Waits until `count` pushed messages satisfy pred; false after the limit.
    bool WaitPushed(size_t count, const std::function<bool(const PushMessage_t&)>& pred) {
        std::unique_lock<std::mutex> l(m_mutex);
        return m_cv.wait_for(l, std::chrono::seconds(kWaitSeconds), [&] {
            size_t n = 0;
            for (const PushMessage_t& m : m_pushed)
                n += pred(m) ? 1 : 0;
            return n >= count;
        });
    }

private:
    int Add(ZRLogicEvent* e) {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            if (e->iKind == ZRLogicEvent::KIND_RESPONSE)
                m_results[e->iSeq] = e->iResult;
            auto* pushed = dynamic_cast<PushManagerNotifyMessageEvent*>(e);
            if (pushed && pushed->pPushMessage)
                m_pushed.push_back(*pushed->pPushMessage);
        }
        m_cv.notify_all();
        return 0;
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::map<int, int> m_results;
    std::vector<PushMessage_t> m_pushed;
};

template <class I>
I* Manager(int moduleId) {
    return static_cast<I*>(const_cast<IZRLogic*>(::ZRLogic::ZRLogic::Instance()->GetLogicMdl(moduleId)));
}

std::string PushIdOf(const std::string& mac) {
    return PushIdentity::MakePushId("pc", mac, PushSettings::AppId());
}

// The broker's answer to a sign-in with the push user of this client id.
int BrokerSignIn(const MosquittoBroker& broker, const std::string& mac) {
    MqttTestClient probe;
    const std::string pushId = PushIdOf(mac);
    return probe.Connect(broker.Host(), broker.Port(), pushId,
                         PushIdentity::MakePassword(pushId, PushSettings::AppSecret()));
}

// devcloud gives and takes broker users without making sign-ins wait for the broker: true once
// the broker answers a sign-in of this client id's push user with `code`.
bool BrokerSignInBecomes(const MosquittoBroker& broker, const std::string& mac, int code) {
    return DevCloudTest::Eventually([&] { return BrokerSignIn(broker, mac) == code; }, kWaitSeconds);
}

TEST(PushSignInTest, EverySignedInClientGetsItsOwnBrokerUserAndThePushedAlarmArrives) {
    MosquittoBroker broker;
    std::string error;
    ASSERT_TRUE(broker.Start(&error)) << error;
    devcloudtest::DevCloudFixture cloud(broker.DevCloudArgs(PushSettings::AppId(), PushSettings::AppSecret()));
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    const logictest::TempDir folder("vesk-push-sign-in");
    ASSERT_FALSE(folder.Path().empty());
    // No client has a broker user before it signs in.
    EXPECT_EQ(BrokerSignIn(broker, kMacA), kBrokerNotAuthorised);

    const ::ZRLogic::ZRLogic* logic = ::ZRLogic::ZRLogic::Instance();
    ASSERT_NE(logic, nullptr);
    LogicParam_t param;
    param.strPublicDir = folder.Path();
    param.iLogLevel = 1;
    ASSERT_EQ(logic->Init(param), 0);
    auto* user = Manager<IUserManager>(MODULE_USER);
    auto* push = Manager<IPushManager>(MODULE_PUSH);
    ASSERT_TRUE(user && push);
    Observer observer;
    user->AddObserver(&observer);
    push->AddObserver(&observer);

    // Connect and sign in as the program does; the push client starts after the sign-in on the
    // broker devcloud's server configuration names.
    ConnectParam_t connect;
    connect.strHost = cloud.Host();
    connect.iPort = cloud.HttpPort();
    connect.strMac = kMacA;
    connect.strClientVersion = "1.0.0";
    connect.strClientOS = "Linux";
    connect.strOSVersion = "Debian 12";
    ASSERT_EQ(observer.WaitResult(user->Connect(&connect)), 0);
    logic->SetCurCorpId("corp-demo", "", kPushParam);
    ASSERT_EQ(observer.WaitResult(user->LoginAccount("", cloud.DemoAccount().c_str(), cloud.DemoPassword().c_str())),
              0);
    EXPECT_TRUE(BrokerSignInBecomes(broker, kMacA, kBrokerAccepted));

    // Online: the push client registers the organisation's push parameter under its push id.
    const std::string pushA = PushIdOf(kMacA);
    const int subscribe = push->SetAppPush(nullptr);
    EXPECT_GE(observer.WaitResult(subscribe), 0);
    ASSERT_TRUE(DevCloudTest::Eventually(
        [&] {
            for (const auto& call : DevCloudTest::CallsOf(cloud, "SetPushConfig"))
                if (call.body["pushId"].asString() == pushA && call.code == 10000)
                    return true;
            return false;
        },
        kWaitSeconds))
        << "the push client did not come online:\n"
        << broker.Output();

    // An alarm of the lobby channel pushed to the account through devcloud's control API.
    vtl::Json::Value alarm(vtl::Json::objectValue);
    alarm["channel"] = "c-0001";
    alarm["account"] = cloud.DemoAccount();
    std::string answer;
    ASSERT_EQ(cloud.Control("POST", "/_control/alarm/push", vtl::JsonText::WriteCompact(alarm), &answer), 200)
        << answer;
    const auto lobbyAlarm = [](const PushMessage_t& m) {
        return m.strMsgType == "videoMotion" && m.strDeviceId == "DEMO00000001" && m.iChannelId == 1;
    };
    ASSERT_TRUE(observer.WaitPushed(1, lobbyAlarm));

    // A second client signs in under another client id (the REST library's identity is shared by
    // the process: the library has made its calls by now).
    tamrix_client_set_client("web", kMacB);
    tamrix_client_set_client_ua_info("pc", "1.0.0", "Linux", "", "", "", "", "", "", "", "");
    const tamrix_client_handle second = tamrix_client_create(cloud.Host().c_str(), cloud.HttpPort(), false);
    ASSERT_NE(second, 0u);
    ASSERT_TRUE(DevCloudTest::SignIn(second, cloud));
    // Its user comes, and it is its own.
    const std::string pushB = PushIdOf(kMacB);
    ASSERT_TRUE(BrokerSignInBecomes(broker, kMacB, kBrokerAccepted));
    MqttTestClient intruder;
    ASSERT_EQ(intruder.Connect(broker.Host(), broker.Port(), pushB,
                               PushIdentity::MakePassword(pushB, PushSettings::AppSecret())),
              kBrokerAccepted);
    EXPECT_EQ(intruder.Subscribe(PushIdentity::DeliveryTopic(pushA), 1), kSubscriptionRefused);
    EXPECT_EQ(intruder.Subscribe("push/#", 1), kSubscriptionRefused);
    EXPECT_EQ(intruder.Subscribe(PushIdentity::DeliveryTopic(pushB), 1), 1);
    // A's own password is no key to B's user, nor B's to A's.
    MqttTestClient crossed;
    EXPECT_EQ(crossed.Connect(broker.Host(), broker.Port(), pushB,
                              PushIdentity::MakePassword(pushA, PushSettings::AppSecret())),
              kBrokerNotAuthorised);
    // A second alarm reaches A, never B: B's first delivery is the marker sent after it.
    ASSERT_EQ(cloud.Control("POST", "/_control/alarm/push", vtl::JsonText::WriteCompact(alarm), &answer), 200)
        << answer;
    ASSERT_TRUE(observer.WaitPushed(2, lobbyAlarm));
    vtl::Json::Value marker(vtl::Json::objectValue);
    marker["pushId"] = pushB;
    marker["message"] = "marker";
    ASSERT_EQ(cloud.Control("POST", "/_control/push", vtl::JsonText::WriteCompact(marker), &answer), 200)
        << answer;
    MqttTestClient::Message first;
    ASSERT_TRUE(intruder.WaitMessage(first, kWaitSeconds * 1000));
    EXPECT_EQ(first.topic, PushIdentity::DeliveryTopic(pushB));
    EXPECT_NE(first.payload.find("\"marker\""), std::string::npos) << first.payload;

    // Each user goes at its own sign-out.
    ASSERT_TRUE(DevCloudTest::SignOut(second));
    tamrix_client_destroy(second);
    EXPECT_TRUE(BrokerSignInBecomes(broker, kMacB, kBrokerNotAuthorised));
    EXPECT_EQ(BrokerSignIn(broker, kMacA), kBrokerAccepted);
    EXPECT_EQ(observer.WaitResult(user->Logout()), 0);
    EXPECT_TRUE(BrokerSignInBecomes(broker, kMacA, kBrokerNotAuthorised));

    EXPECT_EQ(observer.WaitResult(user->Disconnect()), 0);
    user->RemoveObserver(&observer);
    push->RemoveObserver(&observer);
    EXPECT_EQ(logic->UnInit(), 0);
}

}  // namespace
