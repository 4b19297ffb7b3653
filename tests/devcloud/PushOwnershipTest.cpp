// devcloud and the push broker keep each client's push channel its own: a push id belongs to the
// account that signed in with it until that account's last session ends, subscriptions act only
// on the session's own push id, a session that ends in any way takes its broker user along,
// sign-ins never wait for the broker, a client whose push id the broker would refuse cannot sign
// in (nor hold back other clients' users), and the broker refuses oversized and retained messages and
// client ids that are not the user's own.
#include <gtest/gtest.h>

#include <ZRSecurity.h>
#include <push/PushIdentity.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DevCloudFixture.h"
#include "MosquittoBroker.h"
#include "MqttTestClient.h"
#include "SignedTestClient.h"

using devcloudtest::ApiReply;
using devcloudtest::DevCloudFixture;
using devcloudtest::SignedTestClient;
using Tarvolin::SDK::PushIdentity;

namespace {

const char kAppId[] = "{push-ownership-app}";
const char kAppSecret[] = "push-ownership-secret";
const char kSecondAccount[] = "second";
const char kSecondPassword[] = "second-Pass-2026";
constexpr int kCodePushIdTaken = 10008;
constexpr int kCodeNotOwnPushId = 10009;
constexpr int kCodeBadParameter = 10001;
// Generous: the broker and devcloud only have to get scheduled.
constexpr int kBrokerLimitMs = 60000;

std::string Md5(const std::string& s) {
    return ZRSecurity::Md5Digest(s.data(), static_cast<int>(s.size()));
}

std::string PushIdOf(const std::string& clientId) {
    return PushIdentity::MakePushId("pc", clientId, kAppId);
}

// One client of kind "pc" with its client id, signed in (or refused) as an account.
struct Client {
    Client(const DevCloudFixture& cloud, const std::string& clientId) : api(cloud.Host(), cloud.HttpPort()) {
        api.SetClientId(clientId);
        api.SetClientUa("pc");
        pushId = PushIdOf(clientId);
    }
    // The sign-in's business code (0: no answer); on success later calls use the session.
    int SignIn(const std::string& account, const std::string& password) {
        api.SetAuth("account\\" + account, Md5(password));
        const ApiReply login = api.Post("smbAccount", "LoginAccount");
        if (login.Code() == 10000) {
            sessionId = login.json["data"]["sessionId"].asString();
            api.SetAuth("uuid\\" + login.json["data"]["uuid"].asString(), login.json["data"]["token"].asString());
            api.SetSession(sessionId);
        }
        return login.httpStatus == 200 ? login.Code() : 0;
    }
    int Subscription(const char* operation, const std::string& forPushId, const std::string& param) {
        vtl::Json::Value body(vtl::Json::objectValue);
        body["pushId"] = forPushId;
        body["pushParam"] = param;
        body["clientType"] = "PC";
        vtl::Json::StreamWriterBuilder w;
        return api.Post("smbClient", operation, vtl::Json::writeString(w, body)).Code();
    }

    // A client of another kind (the first text of its X-Client-Ua).
    Client(const DevCloudFixture& cloud, const std::string& clientId, const std::string& kind)
        : Client(cloud, clientId) {
        api.SetClientUa(kind);
        pushId = PushIdentity::MakePushId(kind, clientId, kAppId);
    }

    SignedTestClient api;
    std::string pushId;
    std::string sessionId;
};

// True once the broker answers a sign-in of the push id's user with accepted (wanted true) or
// refused (wanted false), within kBrokerLimitMs.
bool WaitBrokerUser(const MosquittoBroker& broker, const std::string& pushId, bool wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBrokerLimitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        MqttTestClient probe;
        const int rc = probe.Connect(broker.Host(), broker.Port(), pushId, PushIdentity::MakePassword(pushId, kAppSecret));
        if (rc >= 0 && (rc == 0) == wanted) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

vtl::Json::Value ControlJson(DevCloudFixture& cloud, const std::string& path) {
    std::string answer;
    EXPECT_EQ(cloud.Control("GET", path, "", &answer), 200) << answer;
    vtl::Json::Value v;
    vtl::Json::CharReaderBuilder b;
    std::unique_ptr<vtl::Json::CharReader> reader(b.newCharReader());
    std::string errors;
    reader->parse(answer.data(), answer.data() + answer.size(), &v, &errors);
    return v;
}

class PushOwnershipTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_broker.Start(&error)) << error;
    }
    std::vector<std::string> CloudArgs(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = m_broker.DevCloudArgs(kAppId, kAppSecret);
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    MosquittoBroker m_broker;
};

}  // namespace

TEST_F(PushOwnershipTest, AnotherAccountCannotSignInWithAClientWhosePushIdIsTaken) {
    DevCloudFixture cloud(CloudArgs());
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    Client demo(cloud, "02:00:00:00:00:71");
    ASSERT_EQ(demo.SignIn(cloud.DemoAccount(), cloud.DemoPassword()), 10000);
    ASSERT_EQ(demo.Subscription("SetPushConfig", demo.pushId, "corp-demo"), 10000);

    // The same client id under another account: refused while demo's session lives.
    Client intruder(cloud, "02:00:00:00:00:71");
    EXPECT_EQ(intruder.SignIn(kSecondAccount, kSecondPassword), kCodePushIdTaken);
    EXPECT_TRUE(intruder.sessionId.empty());

    // Once demo signed out the client id is free; what demo registered for it does not follow
    // it to the new account.
    ASSERT_EQ(demo.api.Post("smbAccount", "Logout").Code(), 10000);
    Client second(cloud, "02:00:00:00:00:71");
    ASSERT_EQ(second.SignIn(kSecondAccount, kSecondPassword), 10000);
    std::string answer;
    EXPECT_EQ(cloud.Control("POST", "/_control/push", R"({"account":"demo","message":"for demo only"})", &answer), 404)
        << answer;
    EXPECT_EQ(ControlJson(cloud, "/_control/push/subscriptions")["subscriptions"].size(), 0u);
}

TEST_F(PushOwnershipTest, SubscriptionsActOnlyOnTheSessionsOwnPushId) {
    DevCloudFixture cloud(CloudArgs());
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    Client demo(cloud, "02:00:00:00:00:72");
    ASSERT_EQ(demo.SignIn(cloud.DemoAccount(), cloud.DemoPassword()), 10000);
    ASSERT_EQ(demo.Subscription("SetPushConfig", demo.pushId, "corp-demo"), 10000);

    Client other(cloud, "02:00:00:00:00:73");
    ASSERT_EQ(other.SignIn(kSecondAccount, kSecondPassword), 10000);
    struct Case {
        const char* operation;
        std::string pushId;
        const char* param;
    };
    const Case foreign[] = {
        {"SetPushConfig", demo.pushId, "corp-demo"},    // take demo's subscription over
        {"CleanPushConfig", demo.pushId, "corp-demo"},  // remove it
        {"SetPushConfig", demo.pushId, "corp-second"},  // send its own pushes to demo's client
    };
    for (const Case& c : foreign) {
        EXPECT_EQ(other.Subscription(c.operation, c.pushId, c.param), kCodeNotOwnPushId) << c.operation << " " << c.param;
    }
    // Its own push id is served.
    EXPECT_EQ(other.Subscription("SetPushConfig", other.pushId, "corp-second"), 10000);

    const vtl::Json::Value subscriptions = ControlJson(cloud, "/_control/push/subscriptions")["subscriptions"];
    ASSERT_EQ(subscriptions.size(), 2u) << subscriptions;
    EXPECT_EQ(subscriptions[0u]["account"].asString() + " " + subscriptions[0u]["pushId"].asString() + " " +
                  subscriptions[0u]["pushParam"].asString(),
              "demo " + demo.pushId + " corp-demo");
    std::string answer;
    EXPECT_EQ(cloud.Control("POST", "/_control/push", R"({"pushParam":"corp-demo","message":"m"})", &answer), 200)
        << answer;
    EXPECT_NE(answer.find(demo.pushId), std::string::npos) << answer;
}

TEST_F(PushOwnershipTest, AnEndedSessionTakesItsBrokerUserAlong) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void(DevCloudFixture&, Client&)> end;
    };
    const Case cases[] = {
        {"sign-out", {}, [](DevCloudFixture&, Client& c) { ASSERT_EQ(c.api.Post("smbAccount", "Logout").Code(), 10000); }},
        {"control API", {}, [](DevCloudFixture& cloud, Client& c) { ASSERT_TRUE(cloud.EndSession(c.sessionId, 10005)); }},
        // Left unused for longer than the idle time-out (generous, so that its user is seen first).
        {"expiry", {"--session-idle-seconds", "3"}, [](DevCloudFixture&, Client&) {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevCloudFixture cloud(CloudArgs(c.args));
        ASSERT_TRUE(cloud.Started()) << cloud.StartError();
        Client client(cloud, "02:00:00:00:01:0" + std::to_string(++n));
        ASSERT_EQ(client.SignIn(cloud.DemoAccount(), cloud.DemoPassword()), 10000);
        ASSERT_TRUE(WaitBrokerUser(m_broker, client.pushId, true));
        c.end(cloud, client);
        EXPECT_TRUE(WaitBrokerUser(m_broker, client.pushId, false));
        // The session is over too: its next call is refused.
        EXPECT_NE(client.api.Post("smbClient", "GetServerConfig", R"({"configVersion":""})").Code(), 10000);
    }
}

TEST_F(PushOwnershipTest, SignInsAreAnsweredWhileTheBrokerIsPausedAndGetTheirUsersAfterwards) {
    DevCloudFixture cloud(CloudArgs());
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    // One client signed in before: devcloud's connection to the broker is in use.
    Client first(cloud, "02:00:00:00:02:00");
    ASSERT_EQ(first.SignIn(cloud.DemoAccount(), cloud.DemoPassword()), 10000);
    ASSERT_TRUE(WaitBrokerUser(m_broker, first.pushId, true));

    ASSERT_TRUE(m_broker.Pause());
    constexpr int kSignIns = 24;  // fewer than devcloud's connection limit
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kSignIns; ++i) {
        clients.push_back(std::make_unique<Client>(cloud, "02:00:00:00:03:" + std::to_string(10 + i)));
    }
    std::vector<int> codes(kSignIns, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kSignIns; ++i) {
        threads.emplace_back([&, i] { codes[i] = clients[i]->SignIn(cloud.DemoAccount(), cloud.DemoPassword()); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // Every sign-in was answered before the broker runs again (the REST client gives up
    // after 10 s; serialised behind a broker that does not answer they were not).
    EXPECT_EQ(codes, std::vector<int>(kSignIns, 10000));
    ASSERT_TRUE(m_broker.Resume());
    for (const auto& c : clients) {
        EXPECT_TRUE(WaitBrokerUser(m_broker, c->pushId, true)) << c->pushId;
    }
}

TEST_F(PushOwnershipTest, TheBrokerRefusesOversizedAndRetainedAcknowledgements) {
    DevCloudFixture cloud(CloudArgs());
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    Client client(cloud, "02:00:00:00:04:00");
    ASSERT_EQ(client.SignIn(cloud.DemoAccount(), cloud.DemoPassword()), 10000);
    ASSERT_TRUE(WaitBrokerUser(m_broker, client.pushId, true));
    const std::string password = PushIdentity::MakePassword(client.pushId, kAppSecret);
    const std::string ackTopic = PushIdentity::AckTopic(client.pushId);

    {
        MqttTestClient big;
        ASSERT_EQ(big.Connect(m_broker.Host(), m_broker.Port(), client.pushId, password), 0);
        EXPECT_FALSE(big.Publish(ackTopic, R"({"id":"1","reply":")" + std::string(3 * 1024 * 1024, 'x') + "\"}"));
    }
    {
        MqttTestClient retained;
        ASSERT_EQ(retained.Connect(m_broker.Host(), m_broker.Port(), client.pushId, password), 0);
        EXPECT_FALSE(retained.Publish(ackTopic, R"({"id":"2","reply":"kept"})", 1, 5000, /*retain=*/true));
    }
    // A reader that subscribes now gets a kept message first, before anything sent later.
    MqttTestClient reader;
    ASSERT_EQ(reader.Connect(m_broker.Host(), m_broker.Port(), m_broker.PublisherUser(), m_broker.PublisherPassword()), 0);
    ASSERT_EQ(reader.Subscribe("push/+/ack", 1), 1);
    MqttTestClient sender;
    ASSERT_EQ(sender.Connect(m_broker.Host(), m_broker.Port(), client.pushId, password), 0);
    ASSERT_TRUE(sender.Publish(ackTopic, R"({"id":"3","reply":"200"})"));
    MqttTestClient::Message first;
    ASSERT_TRUE(reader.WaitMessage(first, kBrokerLimitMs));
    EXPECT_EQ(first.payload, R"({"id":"3","reply":"200"})");

    // devcloud kept only the acknowledgement of the usual form and size.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBrokerLimitMs);
    vtl::Json::Value acks;
    while (std::chrono::steady_clock::now() < deadline) {
        acks = ControlJson(cloud, "/_control/push/acks")["acks"];
        if (acks.size() > 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(acks.size(), 1u) << acks;
    EXPECT_EQ(acks[0u]["id"].asString(), "3");
}

TEST_F(PushOwnershipTest, NoUserConnectsWithAnotherOnesClientId) {
    DevCloudFixture cloud(CloudArgs());
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    Client a(cloud, "02:00:00:00:05:01");
    Client b(cloud, "02:00:00:00:05:02");
    ASSERT_EQ(a.SignIn(cloud.DemoAccount(), cloud.DemoPassword()), 10000);
    ASSERT_EQ(b.SignIn(cloud.DemoAccount(), cloud.DemoPassword()), 10000);
    ASSERT_TRUE(WaitBrokerUser(m_broker, a.pushId, true));
    ASSERT_TRUE(WaitBrokerUser(m_broker, b.pushId, true));
    const std::string passwordA = PushIdentity::MakePassword(a.pushId, kAppSecret);

    // A publisher connection with a client id of its own, and push client B's connection.
    MqttTestClient publisher;
    ASSERT_EQ(publisher.Connect(m_broker.Host(), m_broker.Port(), m_broker.PublisherUser(),
                                m_broker.PublisherPassword(), 5000, "devcloud-publisher-under-test"),
              0);
    ASSERT_EQ(publisher.Subscribe("push/+/ack", 1), 1);
    MqttTestClient clientB;
    ASSERT_EQ(clientB.Connect(m_broker.Host(), m_broker.Port(), b.pushId,
                              PushIdentity::MakePassword(b.pushId, kAppSecret), 5000, b.pushId + "-own"),
              0);
    ASSERT_EQ(clientB.Subscribe(PushIdentity::DeliveryTopic(b.pushId), 1), 1);

    // User A with their client ids (or an id that only looks like its own) is refused.
    const std::string taken[] = {"devcloud-publisher-under-test", b.pushId + "-own", b.pushId, a.pushId + "x",
                                 a.pushId + "-"};
    for (const std::string& id : taken) {
        MqttTestClient intruder;
        EXPECT_EQ(intruder.Connect(m_broker.Host(), m_broker.Port(), a.pushId, passwordA, 5000, id), 5) << id;
    }
    // Both kept their connections: the publisher still reads acknowledgements, B deliveries.
    MqttTestClient ownA;
    ASSERT_EQ(ownA.Connect(m_broker.Host(), m_broker.Port(), a.pushId, passwordA, 5000, a.pushId + "-own"), 0);
    ASSERT_TRUE(ownA.Publish(PushIdentity::AckTopic(a.pushId), R"({"id":"9","reply":"200"})"));
    MqttTestClient::Message ack;
    ASSERT_TRUE(publisher.WaitMessage(ack, kBrokerLimitMs));
    EXPECT_EQ(ack.topic, PushIdentity::AckTopic(a.pushId));
    ASSERT_TRUE(publisher.Publish(PushIdentity::DeliveryTopic(b.pushId), R"({"id":"10","message":"m"})"));
    MqttTestClient::Message delivery;
    ASSERT_TRUE(clientB.WaitMessage(delivery, kBrokerLimitMs));
    EXPECT_EQ(delivery.payload, R"({"id":"10","message":"m"})");
}

// A client whose kind is the publisher's name would have a push id the broker refuses: its
// sign-in is refused, and neither another client's user nor a sign-out's removal waits for it.
TEST_F(PushOwnershipTest, AClientOfThePublishersKindCannotSignInNorHoldOthersBack) {
    DevCloudFixture cloud(CloudArgs());
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    Client leaving(cloud, "02:00:00:00:06:01");
    ASSERT_EQ(leaving.SignIn(cloud.DemoAccount(), cloud.DemoPassword()), 10000);
    ASSERT_TRUE(WaitBrokerUser(m_broker, leaving.pushId, true));

    constexpr int kHostile = 8;
    for (int i = 0; i < kHostile; ++i) {
        Client hostile(cloud, "02:00:00:00:06:" + std::to_string(10 + i), m_broker.PublisherUser());
        EXPECT_EQ(hostile.SignIn(cloud.DemoAccount(), cloud.DemoPassword()), kCodeBadParameter);
        EXPECT_TRUE(hostile.sessionId.empty());
    }
    Client next(cloud, "02:00:00:00:06:02");
    ASSERT_EQ(next.SignIn(cloud.DemoAccount(), cloud.DemoPassword()), 10000);
    ASSERT_EQ(leaving.api.Post("smbAccount", "Logout").Code(), 10000);
    EXPECT_TRUE(WaitBrokerUser(m_broker, next.pushId, true));
    EXPECT_TRUE(WaitBrokerUser(m_broker, leaving.pushId, false));
}

// Acknowledgements longer than the program's are dropped and counted; one client's flood keeps
// only its own bound and drops no other client's; the listing comes in pages.
TEST_F(PushOwnershipTest, LongAcknowledgementsAreDroppedAndTheListingComesInPages) {
    DevCloudFixture cloud(CloudArgs());
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    Client quiet(cloud, "02:00:00:00:07:01");
    Client flood(cloud, "02:00:00:00:07:02");
    ASSERT_EQ(quiet.SignIn(cloud.DemoAccount(), cloud.DemoPassword()), 10000);
    ASSERT_EQ(flood.SignIn(cloud.DemoAccount(), cloud.DemoPassword()), 10000);
    ASSERT_TRUE(WaitBrokerUser(m_broker, quiet.pushId, true));
    ASSERT_TRUE(WaitBrokerUser(m_broker, flood.pushId, true));
    MqttTestClient quietSender;
    ASSERT_EQ(quietSender.Connect(m_broker.Host(), m_broker.Port(), quiet.pushId,
                                  PushIdentity::MakePassword(quiet.pushId, kAppSecret)),
              0);
    MqttTestClient floodSender;
    ASSERT_EQ(floodSender.Connect(m_broker.Host(), m_broker.Port(), flood.pushId,
                                  PushIdentity::MakePassword(flood.pushId, kAppSecret)),
              0);
    ASSERT_TRUE(quietSender.Publish(PushIdentity::AckTopic(quiet.pushId), R"({"id":"q1","reply":"200"})"));
    constexpr int kLong = 200;
    constexpr int kShort = 1100;  // more than one push id keeps
    for (int i = 0; i < kLong; ++i) {
        ASSERT_TRUE(floodSender.Publish(
            PushIdentity::AckTopic(flood.pushId),
            R"({"id":"long)" + std::to_string(i) + R"(","reply":")" + std::string(2000, 'r') + "\"}"));
    }
    for (int i = 0; i < kShort; ++i) {
        ASSERT_TRUE(floodSender.Publish(PushIdentity::AckTopic(flood.pushId),
                                        R"({"id":"f)" + std::to_string(i) + R"(","reply":"200"})"));
    }
    // Every one has arrived once the flood's last is listed.
    const std::string lastId = "f" + std::to_string(kShort - 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBrokerLimitMs);
    vtl::Json::Value own;
    while (std::chrono::steady_clock::now() < deadline) {
        own = ControlJson(cloud, "/_control/push/acks?pushId=" + flood.pushId);
        const vtl::Json::Value& acks = own["acks"];
        if (acks.size() > 0 && acks[acks.size() - 1]["id"].asString() == lastId) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(own["acks"].size(), 1000u);
    EXPECT_EQ(own["acks"][0u]["id"].asString(), "f" + std::to_string(kShort - 1000));
    EXPECT_FALSE(own["more"].asBool());
    EXPECT_EQ(own["dropped"].asUInt64(), static_cast<uint64_t>(kLong));

    const vtl::Json::Value quietAcks =
        ControlJson(cloud, "/_control/push/acks?pushId=" + quiet.pushId)["acks"];
    ASSERT_EQ(quietAcks.size(), 1u) << quietAcks;
    EXPECT_EQ(quietAcks[0u]["id"].asString(), "q1");

    // Paged through, the listing holds each kept one once, oldest first.
    std::vector<std::string> ids;
    std::string after = "0";
    for (int page = 0; page < 10; ++page) {
        const vtl::Json::Value answer = ControlJson(cloud, "/_control/push/acks?limit=400&after=" + after);
        ASSERT_LE(answer["acks"].size(), 400u);
        for (const auto& a : answer["acks"]) {
            ids.push_back(a["id"].asString());
        }
        after = std::to_string(answer["next"].asUInt64());
        if (!answer["more"].asBool()) {
            break;
        }
    }
    ASSERT_EQ(ids.size(), 1001u);
    EXPECT_EQ(ids.front(), "q1");
    EXPECT_EQ(ids.back(), lastId);
    std::string error;
    EXPECT_EQ(cloud.Control("GET", "/_control/push/acks?limit=1001", "", &error), 400) << error;
}
