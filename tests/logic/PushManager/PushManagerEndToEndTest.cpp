// The whole push road: devcloud -> broker -> push client -> push manager -> observers and the
// device manager, with the push manager registering its subscriptions on devcloud and devcloud
// keeping the clients' "200" acknowledgements; then the broker goes away and comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <DevCloudFixture.h>
#include <MosquittoBroker.h>
#include <vtl/Json.h>

#include "DevCloudTestSupport.h"
#include "PushCloudSuite.h"
#include "PushManagerTestSupport.h"

namespace {

using namespace PushManagerTest;
using DevCloudTest::Eventually;

constexpr const char* kEmployeeParam = "emp-P";

bool ParseJson(const std::string& text, vtl::Json::Value* out) {
    vtl::Json::CharReaderBuilder b;
    std::unique_ptr<vtl::Json::CharReader> reader(b.newCharReader());
    std::string errs;
    return reader->parse(text.data(), text.data() + text.size(), out, &errs);
}

std::string Element(const std::string& alertMembers) {
    return R"({"content":{"alert":{)" + alertMembers + "}}}";
}

class PushEndToEndTest : public PushCloudSuite<PushEndToEndTest> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PushCloudSuite::SetUp());
        m_pTimer = new RecordingTimer();
        StartLibrary("pm-e2e", kEmployeeParam, std::unique_ptr<IPushRestartTimer>(m_pTimer));
    }

    // Publishes one delivery through devcloud; the delivery ids (empty when refused).
    static std::vector<std::string> Inject(const vtl::Json::Value& target, const std::string& message) {
        vtl::Json::Value body = target;
        body["message"] = message;
        std::string answer;
        std::vector<std::string> ids;
        if (s_cloud->Control("POST", "/_control/push", DevCloudTest::Compact(body), &answer) != 200)
            return ids;
        vtl::Json::Value v;
        if (ParseJson(answer, &v)) {
            for (const auto& d : v["deliveries"])
                ids.push_back(d["id"].asString());
        }
        return ids;
    }
    static vtl::Json::Value Target(const char* key, const std::string& value) {
        vtl::Json::Value v(vtl::Json::objectValue);
        v[key] = value;
        return v;
    }
    static vtl::Json::Value Acks() {
        std::string answer;
        vtl::Json::Value v;
        if (s_cloud->Control("GET", "/_control/push/acks", "", &answer) == 200 && ParseJson(answer, &v))
            return v["acks"];
        return vtl::Json::Value(vtl::Json::arrayValue);
    }
    bool SubscriptionsSetFor(const std::string& pushId, size_t n) {
        return CallsFor("SetPushConfig", pushId) >= n;
    }

    RecordingTimer* m_pTimer = nullptr;  // owned by the push manager
};

TEST_F(PushEndToEndTest, OnlineRegistersSubscriptionsAndDeliveriesReachObserversAndDevices) {
    IPushManager* push = m_lib->Interface();
    // Before the client is online the subscriptions are only remembered.
    EXPECT_EQ(m_lib->Observer().WaitResult(push->SetAppPush(nullptr)), 1);
    EXPECT_EQ(m_lib->Observer().WaitResult(push->SetAppPush("app9")), 1);
    EXPECT_TRUE(Calls("SetPushConfig").empty());

    StartPush();
    ASSERT_TRUE(Eventually([&] { return SubscriptionsSetFor(m_strPushId, 2); }));
    const auto sets = Calls("SetPushConfig");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].body["pushParam"].asString(), kEmployeeParam);  // the employee push first
    EXPECT_EQ(sets[1].body["pushParam"].asString(), std::string("app9:") + kEmployeeParam);
    for (const auto& c : sets) {
        EXPECT_EQ(c.body["pushId"].asString(), m_strPushId);
        EXPECT_EQ(c.body["clientType"].asString(), "PC");
        EXPECT_EQ(c.code, 10000);
    }
    EXPECT_TRUE(Calls("CleanPushConfig").empty());  // nothing was registered under an empty id

    // An alarm for the employee push reaches the observer as 1110.
    const std::string alarm =
        "[" +
        Element(R"("msgType":"videoMotion","msgId":501,"msgTime":1700000001,"msgDeviceId":"DEMO00000001",)"
                R"("msgChannelId":1,"msgChannelName":"Lobby entrance","msgToken":"t1","msgPicUrl":"u")") +
        "]";
    const auto alarmIds = Inject(Target("pushParam", kEmployeeParam), alarm);
    ASSERT_EQ(alarmIds.size(), 1u);
    auto messages = m_lib->Observer().WaitMessages(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].iMsgId, 501);
    EXPECT_EQ(messages[0].strMsgType, "videoMotion");
    EXPECT_EQ(messages[0].strDeviceId, "DEMO00000001");
    EXPECT_EQ(messages[0].strChannelName, "Lobby entrance");

    // "offline" tells the device manager.
    const auto offlineIds = Inject(
        Target("pushId", m_strPushId),
        "[" +
            Element(R"("msgType":"offline","msgId":502,"msgTime":1700000002,"msgDeviceId":"DEMO00000001",)"
                    R"("msgChannelId":1)") +
            "]");
    ASSERT_EQ(offlineIds.size(), 1u);
    const auto status = m_lib->Device().WaitFor(1);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].strDeviceId, "DEMO00000001");
    EXPECT_EQ(status[0].iChannelId, 1);
    EXPECT_FALSE(status[0].bOnline);
    EXPECT_EQ(status[0].iTime, 1700000002);
    EXPECT_EQ(m_lib->Observer().WaitMessages(2).size(), 2u);

    // devcloud keeps the "200" of both deliveries.
    ASSERT_TRUE(Eventually([&] {
        int found = 0;
        for (const auto& a : Acks()) {
            const std::string id = a["id"].asString();
            if (a["pushId"].asString() == m_strPushId && a["reply"].asString() == "200" &&
                (id == alarmIds[0] || id == offlineIds[0]))
                ++found;
        }
        return found == 2;
    }));

    // Subscriptions made while online are sent at once.
    ASSERT_TRUE(s_cloud->ClearJournal());
    EXPECT_EQ(m_lib->Observer().WaitResult(push->SetAppPush("app10")), 0);
    EXPECT_EQ(m_lib->Observer().WaitResult(push->CleanAppPush("app9")), 0);
    const auto cleans = Calls("CleanPushConfig");
    ASSERT_EQ(cleans.size(), 1u);
    EXPECT_EQ(cleans[0].body["pushParam"].asString(), std::string("app9:") + kEmployeeParam);
    EXPECT_EQ(cleans[0].body["pushId"].asString(), m_strPushId);
    ASSERT_EQ(Calls("SetPushConfig").size(), 1u);
}

TEST_F(PushEndToEndTest, AfterTheBrokerRestartsTheClientComesBackAndRegistersAgain) {
    EXPECT_EQ(m_lib->Observer().WaitResult(m_lib->Interface()->SetAppPush(nullptr)), 1);
    StartPush();
    ASSERT_TRUE(Eventually([&] { return SubscriptionsSetFor(m_strPushId, 1); }));
    ASSERT_TRUE(s_cloud->ClearJournal());

    std::string error;
    ASSERT_TRUE(s_broker->Restart(&error)) << error;
    // Back online: the subscription is cleaned under the old id and set again.
    ASSERT_TRUE(Eventually([&] { return SubscriptionsSetFor(m_strPushId, 1); }));
    const auto cleans = Calls("CleanPushConfig");
    ASSERT_EQ(cleans.size(), 1u);
    EXPECT_EQ(cleans[0].body["pushId"].asString(), m_strPushId);
    EXPECT_EQ(cleans[0].body["pushParam"].asString(), kEmployeeParam);

    // Deliveries flow again (devcloud's own publisher may need a moment to reconnect).
    const std::string text = "[" + Element(R"("msgType":"system","msgId":900)") + "]";
    std::vector<std::string> ids;
    ASSERT_TRUE(Eventually([&] {
        ids = Inject(Target("pushId", m_strPushId), text);
        return !ids.empty();
    }));
    const auto messages = m_lib->Observer().WaitMessages(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].iMsgId, 900);
}

// What the manager registers again when its client comes back (the broker restarted) and
// after a sign-out and in: an app subscribed once or twice comes back as often as it was
// subscribed; a cleaned app never does, however often it was subscribed before, because the
// cloud's one clean ended it. Each row is its own app; the cloud's subscriptions agree.
TEST_F(PushEndToEndTest, ReconnectsAndSignInsRegisterAgainOnlyWhatIsStillSubscribed) {
    struct Row {
        const char* appId;
        int sets;
        int cleans;
        size_t registeredAgain;  // SetPushConfig calls of the app at each come-back
    };
    const Row rows[] = {
        {"once", 1, 0, 1},
        {"twice", 2, 0, 2},
        {"once-cleaned", 1, 1, 0},
        {"twice-cleaned", 2, 1, 0},
        {"never-set-cleaned", 0, 1, 0},
    };
    IPushManager* push = m_lib->Interface();
    EXPECT_EQ(m_lib->Observer().WaitResult(push->SetAppPush(nullptr)), 1);
    StartPush();
    ASSERT_TRUE(Eventually([&] { return SubscriptionsSetFor(m_strPushId, 1); }));
    for (const Row& row : rows) {
        for (int i = 0; i < row.sets; ++i)
            EXPECT_EQ(m_lib->Observer().WaitResult(push->SetAppPush(row.appId)), 0) << row.appId;
        for (int i = 0; i < row.cleans; ++i)
            m_lib->Observer().WaitResult(push->CleanAppPush(row.appId));
    }
    auto param = [](const char* appId) { return std::string(appId) + ":" + kEmployeeParam; };
    auto subscribedAtTheCloud = [this](const std::string& pushParam) {
        std::string answer;
        vtl::Json::Value v;
        if (s_cloud->Control("GET", "/_control/push/subscriptions", "", &answer) != 200 || !ParseJson(answer, &v))
            return false;
        for (const auto& s : v["subscriptions"]) {
            if (s["pushId"].asString() == m_strPushId && s["pushParam"].asString() == pushParam)
                return true;
        }
        return false;
    };
    int probe = 1000;
    // After the come-back: every registration of it is done once a delivery sent after it has
    // reached the observer (the manager handles both in order on the bus).
    auto verifyComeBack = [&](const char* what) {
        ASSERT_TRUE(Eventually([&] { return SubscriptionsSetFor(m_strPushId, 1); })) << what;
        const std::string text = "[" + Element(R"("msgType":"system","msgId":)" + std::to_string(++probe)) + "]";
        const size_t before = m_lib->Observer().Messages().size();
        ASSERT_TRUE(Eventually([&] { return !Inject(Target("pushId", m_strPushId), text).empty(); })) << what;
        ASSERT_GT(m_lib->Observer().WaitMessages(before + 1).size(), before) << what;
        for (const Row& row : rows) {
            size_t sets = 0;
            for (const auto& c : Calls("SetPushConfig"))
                sets += c.body["pushParam"].asString() == param(row.appId) ? 1 : 0;
            EXPECT_EQ(sets, row.registeredAgain) << what << ": " << row.appId;
            EXPECT_EQ(subscribedAtTheCloud(param(row.appId)), row.registeredAgain > 0) << what << ": " << row.appId;
        }
    };

    ASSERT_TRUE(s_cloud->ClearJournal());
    std::string error;
    ASSERT_TRUE(s_broker->Restart(&error)) << error;
    verifyComeBack("broker restart");

    ASSERT_TRUE(s_cloud->ClearJournal());
    ASSERT_TRUE(m_lib->PostToPush<InternalNotifyStopPushEvent>([](InternalNotifyStopPushEvent&) {}));
    StartPush();
    verifyComeBack("sign-out and in");
}

TEST_F(PushEndToEndTest, AgainstADeadBrokerRestartsBackOffAndResumeWhenItReturns) {
    EXPECT_EQ(m_lib->Observer().WaitResult(m_lib->Interface()->SetAppPush(nullptr)), 1);
    StartPush();
    ASSERT_TRUE(Eventually([&] { return SubscriptionsSetFor(m_strPushId, 1); }));
    ASSERT_TRUE(s_cloud->ClearJournal());

    s_broker->Stop();
    // While the broker is away every attempt fails; the delays grow instead of spinning.
    ASSERT_TRUE(Eventually([&] { return m_pTimer->Delays().size() >= 4; }));
    std::string error;
    ASSERT_TRUE(s_broker->Start(&error)) << error;
    ASSERT_TRUE(Eventually([&] { return SubscriptionsSetFor(m_strPushId, 1); }));

    const auto delays = m_pTimer->Delays();
    ASSERT_GE(delays.size(), 4u);
    EXPECT_EQ(delays[0], PushRestartBackoff::kFirstDelayMs);
    for (size_t i = 1; i < delays.size(); ++i)
        EXPECT_EQ(delays[i], std::min(delays[i - 1] * 2, PushRestartBackoff::kMaxDelayMs)) << i;
}

TEST_F(PushEndToEndTest, ARefusedClientTriesAgainAndComesOnlineOnceTheCloudGivesItItsUser) {
    EXPECT_EQ(m_lib->Observer().WaitResult(m_lib->Interface()->SetAppPush(nullptr)), 1);
    // Signed out: devcloud took the client's broker user away, so the broker refuses it.
    ASSERT_TRUE(DevCloudTest::SignOut(m_hClient));
    StartPush();
    // The refusals are tried again with growing delays, not given up.
    ASSERT_TRUE(Eventually([&] { return m_pTimer->Delays().size() >= 3; }));
    EXPECT_EQ(CallsFor("SetPushConfig", m_strPushId), 0u);
    const auto delays = m_pTimer->Delays();
    EXPECT_EQ(delays[0], PushRestartBackoff::kFirstDelayMs);
    EXPECT_EQ(delays[1], 2 * PushRestartBackoff::kFirstDelayMs);
    // Signed in again: the user is back and the client comes online by itself.
    ASSERT_TRUE(DevCloudTest::SignIn(m_hClient, *s_cloud));
    ASSERT_TRUE(Eventually([&] { return SubscriptionsSetFor(m_strPushId, 1); }));
}

TEST_F(PushEndToEndTest, InjectingForAnUnknownSubscriptionIsRefused) {
    std::string answer;
    vtl::Json::Value body = Target("pushParam", "nobody-subscribed-this");
    body["message"] = "[]";
    EXPECT_EQ(s_cloud->Control("POST", "/_control/push", DevCloudTest::Compact(body), &answer), 404);
    EXPECT_EQ(s_cloud->Control("POST", "/_control/push", "{\"message\":\"[]\"}", &answer), 400);
    EXPECT_EQ(
        s_cloud->Control("POST", "/_control/push", "{\"pushId\":\"bad/id\",\"message\":\"[]\"}", &answer),
        400);
}

}  // namespace
