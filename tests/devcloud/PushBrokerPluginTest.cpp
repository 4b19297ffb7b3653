// The push broker's plugin (vesk-broker-guard.so) against a real broker: the users the publisher
// adds through the control topic sign in with client ids of their own and read and write only
// their own topics; a removed user is refused and its connection closed; nobody but the
// publisher changes the users; malformed and oversized requests change nothing; thousands of
// users are kept without a file being written; a restarted broker gets devcloud's users again;
// a user the broker refuses holds back no other client's user nor a sign-out's removal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include <push/PushIdentity.h>

#include "CloudPushUsers.h"
#include "MosquittoBroker.h"
#include "MqttTestClient.h"
#include "PushBrokerUsers.h"
#include "PushClientUsers.h"
#include "PushPublisher.h"

namespace {

const char kControlTopic[] = "$CONTROL/vesk-push-users/v1";
const char kReplyTopic[] = "$CONTROL/vesk-push-users/v1/response";
constexpr int kLimitMs = 60000;  // generous: the broker only has to get scheduled
constexpr int kRefusedQos = 0x80;

// The publisher's own connection, sending control requests by hand.
class RawPublisher {
public:
    explicit RawPublisher(const MosquittoBroker& broker) : m_broker(broker) {}
    int Connect(const std::string& clientId = "devcloud-raw-test") {
        return m_client.Connect(m_broker.Host(), m_broker.Port(), m_broker.PublisherUser(),
                                m_broker.PublisherPassword(), kLimitMs, clientId);
    }
    // The answer to the request (its payload); "" when none came within the limit.
    std::string Ask(const std::string& request) {
        if (!m_client.Publish(kControlTopic, request, 1, kLimitMs)) {
            return "(not published)";
        }
        MqttTestClient::Message m;
        if (!m_client.WaitMessage(m, kLimitMs)) {
            return std::string();
        }
        return m.topic == kReplyTopic ? m.payload : "(on " + m.topic + ") " + m.payload;
    }
    MqttTestClient& Client() { return m_client; }

private:
    const MosquittoBroker& m_broker;
    MqttTestClient m_client;
};

// Every file of the folder but the broker's output (its log), with its size and change time.
std::map<std::string, std::pair<uintmax_t, long long>> FilesOf(const std::string& folder) {
    std::map<std::string, std::pair<uintmax_t, long long>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == "broker.log") {
            continue;
        }
        struct stat st {};
        if (stat(entry.path().c_str(), &st) == 0) {
            files[entry.path().string()] = {static_cast<uintmax_t>(st.st_size),
                                            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
                                                st.st_mtim.tv_nsec};
        }
    }
    return files;
}

class PushBrokerPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_broker.Start(&error)) << error;
        ASSERT_EQ(m_publisher.Connect(), 0);
    }
    int ConnectAs(MqttTestClient& c, const std::string& user, const std::string& password,
                  const std::string& clientId = std::string()) {
        return c.Connect(m_broker.Host(), m_broker.Port(), user, password, kLimitMs, clientId);
    }

    MosquittoBroker m_broker;
    RawPublisher m_publisher{m_broker};
};

}  // namespace

TEST_F(PushBrokerPluginTest, AnAddedUserConnectsWithItsOwnClientIdAndReadsOnlyItsOwnTopic) {
    ASSERT_EQ(m_publisher.Ask("v1 t1 add pc-aaa pass-a"), "v1 t1 ok");
    ASSERT_EQ(m_publisher.Ask("v1 t2 add pc-bbb pass-b"), "v1 t2 ok");

    // Wrong password, another user's or a borrowed client id: refused.
    const std::pair<std::string, std::string> refused[] = {
        {"pass-b", "pc-aaa"}, {"pass-a", "pc-bbb"}, {"pass-a", "pc-aaax"}, {"pass-a", "pc-aaa-"},
        {"pass-a", "devcloud-raw-test"}};
    for (const auto& r : refused) {
        MqttTestClient c;
        EXPECT_GT(ConnectAs(c, "pc-aaa", r.first, r.second), 0) << r.first << " " << r.second;
    }
    MqttTestClient a;
    ASSERT_EQ(ConnectAs(a, "pc-aaa", "pass-a", "pc-aaa"), 0);
    MqttTestClient b;
    ASSERT_EQ(ConnectAs(b, "pc-bbb", "pass-b", "pc-bbb-second"), 0);
    EXPECT_EQ(a.Subscribe("push/pc-aaa", 1), 1);
    ASSERT_EQ(b.Subscribe("push/pc-bbb", 1), 1);
    for (const char* topic : {"push/pc-bbb", "push/#", "push/+", "push/+/ack", "#", kReplyTopic}) {
        EXPECT_EQ(a.Subscribe(topic, 1), kRefusedQos) << topic;
    }

    // The publisher's deliveries reach only their own client: B's comes first, so had A been
    // given it, it would be A's first message.
    ASSERT_TRUE(m_publisher.Client().Publish("push/pc-bbb", "for b"));
    ASSERT_TRUE(m_publisher.Client().Publish("push/pc-aaa", "for a"));
    MqttTestClient::Message m;
    ASSERT_TRUE(a.WaitMessage(m, kLimitMs));
    EXPECT_EQ(m.topic, "push/pc-aaa");
    EXPECT_EQ(m.payload, "for a");
    ASSERT_TRUE(b.WaitMessage(m, kLimitMs));
    EXPECT_EQ(m.payload, "for b");

    // A writes only its own acknowledgements: what it puts on B's topics reaches nobody.
    ASSERT_EQ(m_publisher.Client().Subscribe("push/+/ack", 1), 1);
    ASSERT_TRUE(a.Publish("push/pc-bbb", "forged delivery"));
    ASSERT_TRUE(a.Publish("push/pc-bbb/ack", "forged ack"));
    ASSERT_TRUE(a.Publish("push/pc-aaa/ack", "own ack"));
    ASSERT_TRUE(m_publisher.Client().WaitMessage(m, kLimitMs));
    EXPECT_EQ(m.topic, "push/pc-aaa/ack");
    EXPECT_EQ(m.payload, "own ack");
    ASSERT_TRUE(m_publisher.Client().Publish("push/pc-bbb", "next for b"));
    ASSERT_TRUE(b.WaitMessage(m, kLimitMs));
    EXPECT_EQ(m.payload, "next for b");
}

TEST_F(PushBrokerPluginTest, ARemovedUserIsDisconnectedAndRefused) {
    ASSERT_EQ(m_publisher.Ask("v1 t1 add pc-ccc pass-c"), "v1 t1 ok");
    MqttTestClient c;
    ASSERT_EQ(ConnectAs(c, "pc-ccc", "pass-c"), 0);
    ASSERT_EQ(c.Subscribe("push/pc-ccc", 1), 1);

    ASSERT_EQ(m_publisher.Ask("v1 t2 remove pc-ccc"), "v1 t2 ok");
    EXPECT_TRUE(c.WaitDisconnected(kLimitMs));
    MqttTestClient again;
    EXPECT_GT(ConnectAs(again, "pc-ccc", "pass-c"), 0);
    // Removing what is not there is done too.
    EXPECT_EQ(m_publisher.Ask("v1 t3 remove pc-ccc"), "v1 t3 ok");
}

TEST_F(PushBrokerPluginTest, NobodyButThePublisherChangesTheUsers) {
    ASSERT_EQ(m_publisher.Ask("v1 t1 add pc-aaa pass-a"), "v1 t1 ok");
    MqttTestClient a;
    ASSERT_EQ(ConnectAs(a, "pc-aaa", "pass-a"), 0);
    // The broker takes (acknowledges) a request only once its plugin has seen it.
    ASSERT_TRUE(a.Publish(kControlTopic, "v1 x1 add pc-evil pass-e"));
    ASSERT_TRUE(a.Publish(kControlTopic, "v1 x2 remove pc-aaa"));
    ASSERT_TRUE(a.Publish(kControlTopic, "v1 x3 add pc-aaa other-pass"));
    MqttTestClient evil;
    EXPECT_GT(ConnectAs(evil, "pc-evil", "pass-e"), 0);
    MqttTestClient stillA;
    EXPECT_EQ(ConnectAs(stillA, "pc-aaa", "pass-a"), 0);
    MqttTestClient otherPass;
    EXPECT_GT(ConnectAs(otherPass, "pc-aaa", "other-pass"), 0);
    // Nor does anyone sign in as the publisher without its password.
    MqttTestClient fake;
    EXPECT_GT(fake.Connect(m_broker.Host(), m_broker.Port(), m_broker.PublisherUser(), "pass-a", kLimitMs,
                           "devcloud-fake"),
              0);
}

TEST_F(PushBrokerPluginTest, MalformedAndOversizedRequestsChangeNothing) {
    struct Case {
        std::string request;
        std::string answer;  // "": none
    };
    const Case cases[] = {
        {"v1 t1 add pc-x", "v1 t1 refused malformed"},
        {"v1 t2 rename pc-x pc-y", "v1 t2 refused malformed"},
        {"v1 t3 add pc-x pass extra", "v1 t3 refused malformed"},
        {"v1 t4 add pc-x pass\n", "v1 t4 refused malformed"},
        {"v2 t5 add pc-x pass", "v1 t5 refused version"},
        {"v1 t6 add devcloud pass", "v1 t6 refused user"},
        {"v1 t7 add devcloud-1a2b3c4d pass", "v1 t7 refused user"},
        {"v1 t8 add pc/x pass", "v1 t8 refused user"},
        {"v1 t9 add pc-# pass", "v1 t9 refused user"},
        {"v1 t10 add " + std::string(129, 'p') + " pass", "v1 t10 refused user"},
        {"v1 t11 add pc-x " + std::string(257, 'p'), "v1 t11 refused malformed"},
        {"v1  t12 add pc-x pass", ""},
        {"v1 t/13 add pc-x pass", ""},
        {"", ""},
        {"not-a-request", ""},
        {"v1 t17 add pc-x pass a b c d e", ""},
        {std::string("v1 t14 add pc-x pa\0ss", 21), "v1 t14 refused malformed"},
        {"v1 t15 add pc-x " + std::string(4000, 'p'), ""},
        {"v1 t16 add pc-x " + std::string(1024 * 1024, 'p'), ""},
    };
    int sync = 0;
    for (const Case& c : cases) {
        const std::string shown = c.request.substr(0, 40);
        if (!c.answer.empty()) {
            EXPECT_EQ(m_publisher.Ask(c.request), c.answer) << shown;
            continue;
        }
        // Not answered: the next answer is the one to the request after it.
        ASSERT_TRUE(m_publisher.Client().Publish(kControlTopic, c.request, 1, kLimitMs)) << shown;
        const std::string tag = "s" + std::to_string(++sync);
        EXPECT_EQ(m_publisher.Ask("v1 " + tag + " remove pc-nobody"), "v1 " + tag + " ok") << shown;
    }
    MqttTestClient x;
    EXPECT_GT(ConnectAs(x, "pc-x", "pass"), 0);
    // The broker goes on serving.
    ASSERT_EQ(m_publisher.Ask("v1 t20 add pc-x pass"), "v1 t20 ok");
    MqttTestClient y;
    EXPECT_EQ(ConnectAs(y, "pc-x", "pass"), 0);
    EXPECT_TRUE(m_broker.Running());
}

TEST_F(PushBrokerPluginTest, ThousandsOfUsersAreKeptWithoutAFileWritten) {
    const auto before = FilesOf(m_broker.Folder());
    ASSERT_FALSE(before.empty());
    devcloud::PushPublisher publisher(devcloud::PushBrokerSettings{m_broker.Host(), m_broker.Port(),
                                                                   m_broker.PublisherUser(),
                                                                   m_broker.PublisherPassword()});
    std::string error;
    ASSERT_TRUE(publisher.Start(kLimitMs, &error)) << error;
    constexpr int kUsers = 6000;
    for (int i = 0; i < kUsers; ++i) {
        const std::string user = "pc-many-" + std::to_string(i);
        ASSERT_EQ(publisher.RunUserChange(devcloud::PushBrokerUsers::Add(user, "pass-" + std::to_string(i)),
                                          kLimitMs, &error),
                  devcloud::UserChangeOutcome::kDone)
            << user << ": " << error;
    }
    // One more sign-in, the way devcloud gives its user.
    CloudPushUsers users(m_broker, "{many-app}", "many-secret");
    ASSERT_TRUE(users.Start(&error)) << error;
    ASSERT_TRUE(users.SignIn("02:00:00:00:09:01", &error)) << error;

    MqttTestClient first;
    EXPECT_EQ(ConnectAs(first, "pc-many-0", "pass-0"), 0);
    MqttTestClient last;
    EXPECT_EQ(ConnectAs(last, "pc-many-5999", "pass-5999"), 0);
    EXPECT_EQ(FilesOf(m_broker.Folder()), before) << "the broker wrote to its folder";
}

TEST_F(PushBrokerPluginTest, ARestartedBrokerGetsDevcloudsUsersAgain) {
    CloudPushUsers users(m_broker, "{restart-app}", "restart-secret");
    std::string error;
    ASSERT_TRUE(users.Start(&error)) << error;
    ASSERT_TRUE(users.SignIn("02:00:00:00:09:02", &error)) << error;
    const std::string pushId = Tarvolin::SDK::PushIdentity::MakePushId("pc", "02:00:00:00:09:02", "{restart-app}");
    const std::string password = Tarvolin::SDK::PushIdentity::MakePassword(pushId, "restart-secret");
    MqttTestClient before;
    ASSERT_EQ(ConnectAs(before, pushId, password), 0);
    before.Disconnect();

    ASSERT_TRUE(m_broker.Restart(&error)) << error;
    // devcloud's publisher comes back on its own and gives the user again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
    int rc = -1;
    while (rc != 0 && std::chrono::steady_clock::now() < deadline) {
        MqttTestClient probe;
        rc = ConnectAs(probe, pushId, password);
        if (rc != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    EXPECT_EQ(rc, 0);
}

TEST_F(PushBrokerPluginTest, AUserTheBrokerRefusesHoldsNoOtherBack) {
    devcloud::PushPublisher publisher(devcloud::PushBrokerSettings{
        m_broker.Host(), m_broker.Port(), m_broker.PublisherUser(), m_broker.PublisherPassword()});
    std::string error;
    ASSERT_TRUE(publisher.Start(kLimitMs, &error)) << error;
    // A retry time no test waits for: had the refusal been taken for a broker that did not
    // answer, every change after it would wait that long.
    const char kSecret[] = "refusal-secret";
    devcloud::PushClientUsers users(
        devcloud::PushApp{"{refusal-app}", kSecret}, m_broker.PublisherUser(),
        [&publisher](const devcloud::PushUserChange& change, std::string* changeError) {
            return publisher.RunUserChange(change, kLimitMs, changeError);
        },
        /*retryMs=*/3600000);
    auto password = [&](const std::string& pushId) {
        return Tarvolin::SDK::PushIdentity::MakePassword(pushId, kSecret);
    };
    // A client whose kind is the publisher's name: its push id is one of the publisher's client ids.
    const std::string refused = users.PushIdOf(m_broker.PublisherUser(), "02:00:00:00:09:03");
    const std::string signedOut = users.PushIdOf("pc", "02:00:00:00:09:04");
    const std::string later = users.PushIdOf("pc", "02:00:00:00:09:05");
    ASSERT_EQ(users.SignedIn("s-out", "demo", signedOut), devcloud::PushClientUsers::Claim::Bound);
    ASSERT_TRUE(users.WaitSettled(signedOut, kLimitMs));
    MqttTestClient held;
    ASSERT_EQ(ConnectAs(held, signedOut, password(signedOut)), 0);

    ASSERT_EQ(users.SignedIn("s-refused", "demo", refused), devcloud::PushClientUsers::Claim::Bound);
    ASSERT_EQ(users.SignedIn("s-later", "demo", later), devcloud::PushClientUsers::Claim::Bound);
    users.SignedOut("s-out");
    ASSERT_TRUE(users.WaitSettled(later, kLimitMs));
    MqttTestClient laterClient;
    EXPECT_EQ(ConnectAs(laterClient, later, password(later)), 0);
    ASSERT_TRUE(users.WaitSettled(signedOut, kLimitMs));
    EXPECT_TRUE(held.WaitDisconnected(kLimitMs));
    MqttTestClient again;
    EXPECT_GT(ConnectAs(again, signedOut, password(signedOut)), 0);
    // The refused one has no user, and is not asked for again.
    EXPECT_TRUE(users.WaitSettled(refused, 0));
    MqttTestClient refusedClient;
    EXPECT_GT(ConnectAs(refusedClient, refused, password(refused)), 0);
}
