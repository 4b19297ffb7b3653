// The push client against a private mosquitto broker: connection states, deliveries and
// their acknowledgements, stop and restart, broker loss, the broker's ACL, bad credentials.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CloudPushUsers.h"
#include "CpmRecorder.h"
#include "CpmRestarter.h"
#include "MosquittoBroker.h"
#include "MqttTestClient.h"
#include "push/CPManager.h"
#include "push/PushIdentity.h"
#include "push/PushSettings.h"
#include "vtl/DPrintLog.h"
#include "vtl/Json.h"

using namespace Tarvolin::SDK;

namespace {

// A bounded copy into a zero-filled field of the block, as its owner makes it.
template <size_t N>
void Put(char (&field)[N], const std::string& value) {
    // Copies at most N bytes and adds no terminator, so the field has to be zeroed beforehand:
    // "pc" writes two bytes and the zeros after them end the string. A value of N bytes or more is
    // cut to N and leaves the field without a terminator.
    std::memcpy(field, value.data(), std::min(N, value.size()));
}

constexpr int kWaitMs = 120000;  // upper bound for something that must happen (a loaded machine, sanitizers)
// Absence can be shown only by letting time run out, so a passing test spends this time in full;
// that is why it is short and kWaitMs is not.
constexpr int kQuietMs = 500;    // how long to watch for something that must not happen

// The block as the logic fills it, with the default application id and secret.
CPM_PARAMETER MakeParam(const std::string& clientId,
                        const std::string& secret = PushSettings::kDefaultAppSecret) {
    CPM_PARAMETER param;
    // Must come before the Put calls: they copy no terminator, and fields not set below would
    // otherwise hold stack garbage.
    std::memset(&param, 0, sizeof(param));
    Put(param.szClientType, "pc");
    Put(param.szClientId, clientId.c_str());
    Put(param.szAppId, PushSettings::kDefaultAppId);
    Put(param.szSdkVersion, "1.0");
    // The one secret goes into both the key and the secret field, so a test that passes a wrong
    // secret makes both wrong.
    Put(param.szAppKey, secret.c_str());
    Put(param.szAppSecret, secret.c_str());
    Put(param.szProject, "Base");
    Put(param.szClientOS, "Linux");
    Put(param.szClientVersion, "1.0.0");
    Put(param.szScope, "Base");
    return param;
}

// Uses the same client type and application id that MakeParam writes into the block. Change one
// without the other and the tests would publish to topics of an id the client does not have.
std::string PushIdOf(const std::string& clientId) {
    return PushIdentity::MakePushId("pc", clientId, PushSettings::kDefaultAppId);
}

// The id is a JSON value, not a string, so that a test can send a text id or a number and keep its
// type. The message travels as a JSON string even when it is JSON itself: Envelope("good", "[]")
// gives {"id":"good","message":"[]"}.
std::string Envelope(const vtl::Json::Value& id, const std::string& message) {
    vtl::Json::Value root(vtl::Json::objectValue);
    root["id"] = id;
    root["message"] = message;
    vtl::Json::StreamWriterBuilder builder;
    // An empty indentation makes the writer put the whole object on one line.
    builder["indentation"] = "";
    return vtl::Json::writeString(builder, root);
}

bool ParseJson(const std::string& text, vtl::Json::Value& out) {
    vtl::Json::CharReaderBuilder builder;
    // newCharReader hands over ownership, so the reader is held in a unique_ptr. The parser's
    // error text is dropped; callers print the payload instead.
    std::unique_ptr<vtl::Json::CharReader> reader(builder.newCharReader());
    std::string error;
    return reader->parse(text.data(), text.data() + text.size(), &out, &error);
}

// googletest builds a new fixture for each test, so each one has its own broker and no session or
// message carries over. Clients are locals of the test body and are therefore destroyed before the
// broker.
class CPManagerTest : public ::testing::Test {
protected:
    // The broker comes first, then the users built on it, then client A's sign-in. A failed ASSERT
    // leaves SetUp at once, and googletest then skips the test body, so a broker that does not
    // start shows up as one clear error.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_broker.Start(&error)) << error;
        m_users = std::make_unique<CloudPushUsers>(m_broker, PushSettings::kDefaultAppId,
                                                   PushSettings::kDefaultAppSecret);
        ASSERT_TRUE(m_users->Start(&error)) << error;
        ASSERT_TRUE(m_users->SignIn(kClientA, &error)) << error;
    }

    // The cloud service's push sender, subscribed to the acknowledgements of pushId.
    std::unique_ptr<MqttTestClient> Publisher(const std::string& pushId) {
        // The checks here are EXPECT because ASSERT cannot be used in a function that returns a
        // value. After a failed connect the caller still gets a client, and the failure is already
        // recorded.
        auto publisher = std::make_unique<MqttTestClient>();
        EXPECT_EQ(publisher->Connect(m_broker.Host(), m_broker.Port(), m_broker.PublisherUser(),
                                     m_broker.PublisherPassword()),
                  0);
        // The result is the QoS the broker granted, so 1 means accepted as asked. Subscribing
        // happens here, before the caller delivers, so that the acknowledgement of the first
        // delivery is not missed.
        EXPECT_EQ(publisher->Subscribe(PushIdentity::AckTopic(pushId), 1), 1);
        return publisher;
    }

    bool StartClient(CPManager& client, const std::string& clientId) {
        const CPM_PARAMETER param = MakeParam(clientId);
        // cpm_init has to succeed before cpm_start, which refuses a client without parameters. The
        // last argument chooses a secure connection; false goes with the plain port.
        return client.cpm_init(&param) &&
               client.cpm_start(m_broker.Host().c_str(), static_cast<unsigned>(m_broker.Port()), false);
    }

    // Starts the client as client A and waits until it is online.
    ::testing::AssertionResult StartOnline(CPManager& client, CpmRecorder& recorder) {
        // An AssertionResult lets the test's ASSERT_TRUE print which of the two steps failed. The
        // recorder has to be attached to the client before this call, or the first states would go
        // unrecorded.
        if (!StartClient(client, kClientA))
            return ::testing::AssertionFailure() << "the client did not start";
        if (!recorder.WaitStatus(CPM_STATUS_ONLINE, kWaitMs))
            return ::testing::AssertionFailure() << "the client did not come online";
        return ::testing::AssertionSuccess();
    }

    // Publishes a delivery with this id to client A, as the cloud service does.
    static bool Deliver(MqttTestClient& publisher, const vtl::Json::Value& id, const std::string& message) {
        // The topic is always client A's, whichever publisher is passed; a test that needs another
        // target has to publish by itself.
        return publisher.Publish(PushIdentity::DeliveryTopic(PushIdOf(kClientA)), Envelope(id, message));
    }

    // Waits for the next acknowledgement the publisher receives; it must name this delivery id.
    static ::testing::AssertionResult AckArrives(MqttTestClient& publisher, const std::string& id) {
        // Takes exactly one message off the publisher. An earlier acknowledgement that the test
        // left unread would be taken for this one and fail the comparison, so tests have to
        // consume them in order.
        MqttTestClient::Message ack;
        if (!publisher.WaitMessage(ack, kWaitMs))
            return ::testing::AssertionFailure() << "no acknowledgement";
        vtl::Json::Value parsed;
        if (!ParseJson(ack.payload, parsed))
            return ::testing::AssertionFailure() << "not JSON: " << ack.payload;
        // Compares as text, so a numeric id matches its decimal form; a test that cares about the
        // JSON type has to compare the values itself.
        if (parsed["id"].asString() != id)
            return ::testing::AssertionFailure() << "acknowledges " << parsed["id"].asString();
        return ::testing::AssertionSuccess();
    }

    static constexpr const char* kClientA = "00:11:22:33:44:0a";
    // Not signed in by SetUp: a test that wants B to log in has to call SignIn for it first.
    static constexpr const char* kClientB = "00:11:22:33:44:0b";
    // Declared before m_users, which is built on it: members are destroyed in reverse order, so
    // the broker outlives the users object.
    MosquittoBroker m_broker;
    std::unique_ptr<CloudPushUsers> m_users;  // client A is signed in
};

TEST_F(CPManagerTest, ReportsOnlineOnlyOnceSubscribed) {
    CPManager client;
    CpmRecorder recorder(client);
    ASSERT_TRUE(StartOnline(client, recorder));
    // Comparing the whole list also rules out repeated states and an ONLINE that comes before
    // CONNECTED.
    EXPECT_EQ(recorder.Statuses(),
              (std::vector<loginStatus>{CPM_STATUS_CONNECTING, CPM_STATUS_CONNECTED, CPM_STATUS_ONLINE}));

    // Online means subscribed: a message published right now is delivered.
    auto publisher = Publisher(PushIdOf(kClientA));
    ASSERT_TRUE(Deliver(*publisher, "first", "[]"));
    EXPECT_TRUE(recorder.WaitMessages(1, kWaitMs));

    char buffer[256] = {};
    // In and out: the buffer's capacity goes in, the length of the id without its terminator comes
    // out.
    int length = sizeof(buffer);
    ASSERT_TRUE(client.cpm_getClientPushId(buffer, length));
    EXPECT_EQ(std::string(buffer), PushIdOf(kClientA));
    EXPECT_EQ(length, static_cast<int>(PushIdOf(kClientA).size()));
    client.cpm_stop();
}

TEST_F(CPManagerTest, DeliveryReachesCallbackAndReplyIsAcknowledgedWithItsId) {
    CPManager client;
    CpmRecorder recorder(client);
    ASSERT_TRUE(StartOnline(client, recorder));
    auto publisher = Publisher(PushIdOf(kClientA));

    const std::string delivery =
        R"([{"content":{"alert":{"msgType":"online","msgId":7,"msgDeviceId":"D1","msgChannelId":1}}}])";
    // One text id and one number, because the acknowledgement must return the id with its JSON
    // type: 9001 must not come back as "9001".
    const vtl::Json::Value ids[] = {vtl::Json::Value("delivery-1"), vtl::Json::Value(vtl::Json::Int64(9001))};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(ids[i].asString());
        ASSERT_TRUE(Deliver(*publisher, ids[i], delivery));
        // The recorder keeps the earlier messages, so round i waits for a total of i + 1 and then
        // looks at entry i.
        ASSERT_TRUE(recorder.WaitMessages(i + 1, kWaitMs));
        // The quotes in the delivery are escaped inside the envelope; the callback must get the
        // text as it was before that.
        EXPECT_EQ(recorder.Messages()[i], delivery);

        MqttTestClient::Message ack;
        // Reading the acknowledgement in each round leaves the next round only its own to find.
        ASSERT_TRUE(publisher->WaitMessage(ack, kWaitMs));
        EXPECT_EQ(ack.topic, PushIdentity::AckTopic(PushIdOf(kClientA)));
        vtl::Json::Value parsed;
        ASSERT_TRUE(ParseJson(ack.payload, parsed)) << ack.payload;
        EXPECT_EQ(parsed["id"], ids[i]);
        EXPECT_EQ(parsed["reply"].asString(), "200");
    }
    client.cpm_stop();
}

TEST_F(CPManagerTest, MalformedDeliveryIsDroppedAndServiceGoesOn) {
    CPManager client;
    CpmRecorder recorder(client);
    ASSERT_TRUE(StartOnline(client, recorder));
    auto publisher = Publisher(PushIdOf(kClientA));
    const std::string topic = PushIdentity::DeliveryTopic(PushIdOf(kClientA));

    // Two kinds of bad input: text that is not JSON, then valid JSON without an id. The good
    // envelope goes last on the same topic, so once it is acknowledged the client has already
    // passed the bad ones.
    ASSERT_TRUE(publisher->Publish(topic, "[not an envelope"));
    ASSERT_TRUE(publisher->Publish(topic, R"({"message":"no id"})"));
    ASSERT_TRUE(publisher->Publish(topic, Envelope("good", "[]")));
    ASSERT_TRUE(recorder.WaitMessages(1, kWaitMs));
    ASSERT_TRUE(AckArrives(*publisher, "good"));
    // Exactly one message: a callback for the envelope without an id would have added "no id" in
    // front.
    EXPECT_EQ(recorder.Messages(), std::vector<std::string>{"[]"});
    MqttTestClient::Message ack;
    EXPECT_FALSE(publisher->WaitMessage(ack, kQuietMs));  // nothing answered for the bad ones
    EXPECT_EQ(recorder.Statuses().back(), CPM_STATUS_ONLINE);
    client.cpm_stop();
}

TEST_F(CPManagerTest, NoCallbackAfterStopEvenUnderLoad) {
    CPManager client;
    CpmRecorder recorder(client);
    ASSERT_TRUE(StartOnline(client, recorder));

    // Made by hand instead of through Publisher, since this test reads no acknowledgements and
    // needs no subscription to them.
    MqttTestClient publisher;
    ASSERT_EQ(publisher.Connect(m_broker.Host(), m_broker.Port(), m_broker.PublisherUser(),
                                m_broker.PublisherPassword()),
              0);
    std::atomic<bool> publishing{true};
    // Publishes about every 200 microseconds from its own thread, so that messages are still
    // arriving while cpm_stop runs.
    std::thread flood([&]() {
        for (int i = 0; publishing.load(); ++i) {
            publisher.Publish(PushIdentity::DeliveryTopic(PushIdOf(kClientA)), Envelope(i, "[]"), 0, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Twenty deliveries show that the flood is really reaching the client before it is stopped;
    // otherwise silence afterwards would prove nothing.
    ASSERT_TRUE(recorder.WaitMessages(20, kWaitMs));
    ASSERT_TRUE(client.cpm_stop());
    // Marked only after cpm_stop has returned: a callback that runs while the stop is in progress
    // is allowed, one that comes after it is late.
    recorder.MarkStopped();
    const size_t delivered = recorder.Messages().size();
    // The flood goes on during this pause, so a client that still listened would be caught. Only
    // then is the thread told to end and joined.
    std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));
    publishing.store(false);
    flood.join();
    EXPECT_EQ(recorder.LateCallbacks(), 0);
    EXPECT_EQ(recorder.Messages().size(), delivered);
}

TEST_F(CPManagerTest, StartsAgainAfterStop) {
    CPManager client;
    CpmRecorder recorder(client);
    ASSERT_TRUE(StartOnline(client, recorder));
    ASSERT_TRUE(client.cpm_stop());
    ASSERT_TRUE(client.cpm_stop());  // stopping twice is harmless
    // Forgets the first run's states and messages, so that the waits below can be met only by the
    // new connection.
    recorder.Clear();

    // There is no second cpm_init: the parameters given before the first start have to survive a
    // stop.
    ASSERT_TRUE(client.cpm_start(m_broker.Host().c_str(), static_cast<unsigned>(m_broker.Port()), false));
    ASSERT_TRUE(recorder.WaitStatus(CPM_STATUS_ONLINE, kWaitMs));
    auto publisher = Publisher(PushIdOf(kClientA));
    ASSERT_TRUE(Deliver(*publisher, "again", "[1]"));
    ASSERT_TRUE(recorder.WaitMessages(1, kWaitMs));
    EXPECT_EQ(recorder.Messages()[0], "[1]");

    // A start while running replaces the connection.
    recorder.Clear();
    // No cpm_stop comes before this one; the running client has to accept the start and report
    // ONLINE anew.
    ASSERT_TRUE(client.cpm_start(m_broker.Host().c_str(), static_cast<unsigned>(m_broker.Port()), false));
    EXPECT_TRUE(recorder.WaitStatus(CPM_STATUS_ONLINE, kWaitMs));
    client.cpm_stop();
}

TEST_F(CPManagerTest, BrokerLossIsReportedAndOwnerRestartBringsItBack) {
    CPManager client;
    CpmRecorder recorder(client);
    CpmRestarter restarter(client, m_broker.Host(), static_cast<unsigned>(m_broker.Port()));
    // Set before the client starts, so the restarter hears of each state from the beginning. It
    // stands for the owner, whose task it is to start the client again after a loss.
    recorder.SetListener([&](loginStatus status) { restarter.OnStatus(status); });
    ASSERT_TRUE(StartOnline(client, recorder));
    // Drops the first ONLINE; from here on, an ONLINE in the record can only come from a
    // reconnection.
    recorder.Clear();

    m_broker.Stop();
    ASSERT_TRUE(recorder.WaitStatus(CPM_STATUS_CONNECTION_LOST, kWaitMs));
    // While the broker is down every restart fails and is reported as such.
    ASSERT_TRUE(recorder.WaitStatus(CPM_STATUS_CONNECT_FAILED, kWaitMs));
    const auto statusesDown = recorder.Statuses();
    // While the broker is stopped no restart may claim success, which gives meaning to the ONLINE
    // awaited after Restart.
    EXPECT_EQ(std::count(statusesDown.begin(), statusesDown.end(), CPM_STATUS_ONLINE), 0);

    std::string error;
    ASSERT_TRUE(m_broker.Restart(&error)) << error;
    ASSERT_TRUE(recorder.WaitStatus(CPM_STATUS_ONLINE, kWaitMs));
    EXPECT_GE(restarter.Restarts(), 1);

    auto publisher = Publisher(PushIdOf(kClientA));
    ASSERT_TRUE(Deliver(*publisher, "back", "[]"));
    EXPECT_TRUE(recorder.WaitMessages(1, kWaitMs));
    // Detached before the stop, so that no state reported from here on reaches the restarter and
    // starts the client again.
    recorder.SetListener(nullptr);
    client.cpm_stop();
}

TEST_F(CPManagerTest, OtherClientCanNeitherReadNorWriteAnotherClientsTopics) {
    const std::string pushA = PushIdOf(kClientA);
    const std::string pushB = PushIdOf(kClientB);
    std::string error;
    // B needs a valid account, so that what is refused below is its access to A's topics and not
    // its login.
    ASSERT_TRUE(m_users->SignIn(kClientB, &error)) << error;

    CPManager clientA;
    CpmRecorder recorderA(clientA);
    ASSERT_TRUE(StartOnline(clientA, recorderA));
    auto publisher = Publisher(pushA);

    // B, with its own valid credentials, tries A's topics directly.
    MqttTestClient intruder;
    ASSERT_EQ(intruder.Connect(m_broker.Host(), m_broker.Port(), pushB,
                               PushIdentity::MakePassword(pushB, PushSettings::kDefaultAppSecret)),
              0);
    // The broker refuses the subscriptions; were one granted, nothing of A's may arrive through it.
    EXPECT_EQ(intruder.Subscribe(PushIdentity::DeliveryTopic(pushA), 1), 0x80);
    // A wildcard would take in topics under push/ without naming a client, so it has to be refused
    // as well.
    EXPECT_EQ(intruder.Subscribe("push/#", 1), 0x80);

    // Reading: A's delivery reaches A and only A.
    ASSERT_TRUE(Deliver(*publisher, "for-a", "[\"a\"]"));
    ASSERT_TRUE(recorderA.WaitMessages(1, kWaitMs));
    MqttTestClient::Message leaked;
    EXPECT_FALSE(intruder.WaitMessage(leaked, kQuietMs));
    MqttTestClient::Message ack;
    // Also takes this acknowledgement out of the way, so that AckArrives finds the marker's next.
    ASSERT_TRUE(publisher->WaitMessage(ack, kWaitMs));  // A's genuine acknowledgement

    // Writing: B can neither inject a delivery into A's topic nor forge A's acknowledgement.
    intruder.Publish(PushIdentity::DeliveryTopic(pushA), Envelope("forged", "[\"x\"]"), 1, 2000);
    // The publisher is subscribed to this topic, so a forged acknowledgement that got through
    // would reach it before the marker's and fail AckArrives.
    intruder.Publish(PushIdentity::AckTopic(pushA), R"({"id":"forged","reply":"200"})", 1, 2000);
    // A marker from the genuine sender proves the forged ones would have arrived first.
    ASSERT_TRUE(Deliver(*publisher, "marker", "[\"m\"]"));
    ASSERT_TRUE(recorderA.WaitMessages(2, kWaitMs));
    // A forged delivery that got through would give three entries, with "x" between "a" and "m".
    EXPECT_EQ(recorderA.Messages(), (std::vector<std::string>{"[\"a\"]", "[\"m\"]"}));
    ASSERT_TRUE(AckArrives(*publisher, "marker"));
    EXPECT_FALSE(publisher->WaitMessage(ack, kQuietMs));
    clientA.cpm_stop();
}

TEST_F(CPManagerTest, BadCredentialsOrUnreachableBrokerGiveAFinalFailureState) {
    // Each row changes one thing against a working login: the secret, the client id or the port.
    // The broker turning a login away gives REFUSED; no connection at all gives CONNECT_FAILED.
    struct Case {
        const char* name;
        std::string secret;
        bool closedPort;
        loginStatus expected;
    };
    const Case cases[] = {
        {"wrong secret", "not-the-secret", false, CPM_STATUS_REFUSED},
        {"unknown client id", PushSettings::kDefaultAppSecret, false, CPM_STATUS_REFUSED},
        {"closed port", PushSettings::kDefaultAppSecret, true, CPM_STATUS_CONNECT_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPManager client;
        CpmRecorder recorder(client);
        // The row's name also selects the client id: only this row uses an id that was not signed
        // in. Renaming the row means changing this text too.
        const std::string clientId =
            std::string(c.name) == "unknown client id" ? "ff:ff:ff:ff:ff:ff" : kClientA;
        const CPM_PARAMETER param = MakeParam(clientId, c.secret);
        ASSERT_TRUE(client.cpm_init(&param));
        MosquittoBroker closed;  // never started: its port refuses connections
        const int port = c.closedPort ? closed.Port() : m_broker.Port();
        ASSERT_TRUE(client.cpm_start("127.0.0.1", static_cast<unsigned>(port), false));
        ASSERT_TRUE(recorder.WaitStatus(c.expected, kWaitMs));
        // Leaves time for a further state to arrive, such as one from a retry, before the last one
        // is checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto statuses = recorder.Statuses();
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), CPM_STATUS_ONLINE), 0);
        EXPECT_EQ(statuses.back(), c.expected);  // final: nothing after it
        EXPECT_TRUE(client.cpm_stop());
    }
}

// The user data of StopOnMessage. The counter is atomic because the callback and the test may run
// on different threads; the client pointer is set before the callback is installed.
struct StopInsideCallback {
    CPManager* client = nullptr;
    std::atomic<int> calls{0};
};

void StopOnMessage(char*, int, char*, int, char*, int& replyLen, void* user) {
    auto* self = static_cast<StopInsideCallback*>(user);
    self->calls.fetch_add(1);
    // Stopping from inside the callback has to succeed without waiting for the callback that is
    // making the call.
    EXPECT_TRUE(self->client->cpm_stop());
    EXPECT_FALSE(self->client->cpm_start("127.0.0.1", 1883, false));  // would wait for itself
    // A reply length of zero means no answer, so the client publishes no acknowledgement; the test
    // checks that below.
    replyLen = 0;
}

TEST_F(CPManagerTest, StopFromInsideCallbackEndsDeliveriesAndClientStartsAgain) {
    CPManager client;
    CpmRecorder recorder(client);
    ASSERT_TRUE(StartOnline(client, recorder));

    StopInsideCallback stopper;
    stopper.client = &client;
    client.cpm_setMsgCb(&StopOnMessage, &stopper);
    auto publisher = Publisher(PushIdOf(kClientA));
    // Five deliveries, but the first callback stops the client, so the count must end at 1; the
    // pause gives the other four time to show up if they were going to.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Deliver(*publisher, i, "[]"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));
    EXPECT_EQ(stopper.calls.load(), 1);
    MqttTestClient::Message ack;
    EXPECT_FALSE(publisher->WaitMessage(ack, 0));  // an empty answer sends no acknowledgement

    recorder.Clear();
    // Takes stopper out of use before the client runs again; otherwise the next message would stop
    // it once more.
    client.cpm_setMsgCb(nullptr, nullptr);
    CpmRecorder again(client);
    // The same call that was refused inside the callback has to work from the test's thread.
    ASSERT_TRUE(client.cpm_start(m_broker.Host().c_str(), static_cast<unsigned>(m_broker.Port()), false));
    ASSERT_TRUE(again.WaitStatus(CPM_STATUS_ONLINE, kWaitMs));
    ASSERT_TRUE(Deliver(*publisher, "after", "[2]"));
    ASSERT_TRUE(again.WaitMessages(1, kWaitMs));
    EXPECT_EQ(again.Messages()[0], "[2]");
    client.cpm_stop();
}

TEST_F(CPManagerTest, SecretsNeverReachTheLog) {
    std::mutex linesMutex;
    std::vector<std::string> lines;
    vtl::DPrintLog* log = vtl::DPrintLog::instance();
    // The log is one object for the whole process, so its level is kept here and put back after
    // the loop.
    const int oldLevel = log->GetLevel();
    log->SetLevel(2);
    // Lines may come from the client's threads as well as this one, hence the mutex around the
    // vector.
    log->SetCaptureSink([&](int, const std::string& line) {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.push_back(line);
    });
    // Both outcomes are run, an accepted login and a refused one, because a failure may log things
    // that a success does not.
    for (const std::string& secret :
         {std::string(PushSettings::kDefaultAppSecret), std::string("wrong-secret")}) {
        CPManager client;
        client.cpm_setLogLevel(CPM_LOG_TRACE);
        CpmRecorder recorder(client);
        const CPM_PARAMETER param = MakeParam(kClientA, secret);
        ASSERT_TRUE(client.cpm_init(&param));
        ASSERT_TRUE(client.cpm_start(m_broker.Host().c_str(), static_cast<unsigned>(m_broker.Port()), false));
        ASSERT_TRUE(recorder.WaitStatus(
            secret == PushSettings::kDefaultAppSecret ? CPM_STATUS_ONLINE : CPM_STATUS_REFUSED, kWaitMs));
        client.cpm_stop();
    }
    log->SetCaptureSink(nullptr);
    log->SetLevel(oldLevel);

    // The passwords derived from the secrets are searched for too, since they are what the client
    // presents to the broker.
    const std::string secrets[] = {
        PushSettings::kDefaultAppSecret, "wrong-secret",
        PushIdentity::MakePassword(PushIdOf(kClientA), PushSettings::kDefaultAppSecret),
        PushIdentity::MakePassword(PushIdOf(kClientA), "wrong-secret")};
    std::lock_guard<std::mutex> lock(linesMutex);
    // Without this check an empty log would pass the search below and prove nothing.
    EXPECT_GT(lines.size(), 5u);  // the client did log, at every level
    for (const std::string& line : lines) {
        for (const std::string& secret : secrets) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

// Points the client's CA setting at a file for the life of the object.
class ScopedCaFile {
public:
    // The environment belongs to the whole process, so any client that reads the setting during
    // the object's life gets this file.
    explicit ScopedCaFile(const std::string& path) { setenv("VESK_PUSH_CA_FILE", path.c_str(), 1); }
    ~ScopedCaFile() { unsetenv("VESK_PUSH_CA_FILE"); }
};

class CPManagerTlsTest : public CPManagerTest {
protected:
    void SetUp() override {
        std::string error;
        // Has to come before the base SetUp, which starts the broker. The plain listener stays in
        // use beside the secure one: the users and Publisher go on using it.
        ASSERT_TRUE(m_broker.EnableTls(&error)) << error;
        CPManagerTest::SetUp();
    }
};

TEST_F(CPManagerTlsTest, SecureConnectionVerifiesTheBrokerAndDelivers) {
    CPManager client;
    CpmRecorder recorder(client);
    const CPM_PARAMETER param = MakeParam(kClientA);
    ASSERT_TRUE(client.cpm_init(&param));
    {
        // The variable is unset again before the wait for ONLINE, so the client has to take the
        // path while cpm_start runs.
        ScopedCaFile ca(m_broker.CaFile());
        ASSERT_TRUE(
            client.cpm_start(m_broker.Host().c_str(), static_cast<unsigned>(m_broker.TlsPort()), true));
    }
    ASSERT_TRUE(recorder.WaitStatus(CPM_STATUS_ONLINE, kWaitMs));
    // The publisher connects to the plain port, so the delivery enters there and reaches the
    // client over TLS, and its acknowledgement goes the other way.
    auto publisher = Publisher(PushIdOf(kClientA));
    ASSERT_TRUE(Deliver(*publisher, "tls", "[3]"));
    ASSERT_TRUE(recorder.WaitMessages(1, kWaitMs));
    ASSERT_TRUE(AckArrives(*publisher, "tls"));
    client.cpm_stop();
}

TEST_F(CPManagerTlsTest, UntrustedOrPlainBrokerFailsTheSecureConnection) {
    struct Case {
        const char* name;
        bool tlsPort;
    };
    // The system trust store does not know the broker's test CA; a plain listener speaks no TLS.
    const Case cases[] = {{"untrusted certificate", true}, {"plain listener", false}};
    // The credentials are right in both rows and no CA file is set, so only the secure connection
    // itself can fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPManager client;
        CpmRecorder recorder(client);
        const CPM_PARAMETER param = MakeParam(kClientA);
        ASSERT_TRUE(client.cpm_init(&param));
        const int port = c.tlsPort ? m_broker.TlsPort() : m_broker.Port();
        ASSERT_TRUE(client.cpm_start(m_broker.Host().c_str(), static_cast<unsigned>(port), true));
        // Not REFUSED, which stands for a login the broker turned away; here the client must not
        // get as far as CONNECTED.
        ASSERT_TRUE(recorder.WaitStatus(CPM_STATUS_CONNECT_FAILED, kWaitMs));
        const auto statuses = recorder.Statuses();
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), CPM_STATUS_CONNECTED), 0);
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), CPM_STATUS_ONLINE), 0);
        client.cpm_stop();
    }
}

// Needs no broker and so no fixture: bad arguments have to be refused by the return value of the
// call itself.
TEST(CPManagerCallsTest, RefusesBadCalls) {
    CPManager client;
    EXPECT_FALSE(client.cpm_start("127.0.0.1", 1883, false));  // not initialised
    char buffer[256] = {};
    int length = sizeof(buffer);
    EXPECT_FALSE(client.cpm_getClientPushId(buffer, length));
    EXPECT_FALSE(client.cpm_init(nullptr));
    // An empty client id is the only thing wrong with this block.
    CPM_PARAMETER bad = MakeParam("");
    EXPECT_FALSE(client.cpm_init(&bad));

    // From here on the client is initialised, so each refusal below is due to the one bad argument
    // and not to the missing parameters.
    const CPM_PARAMETER param = MakeParam("00:11:22:33:44:0a");
    ASSERT_TRUE(client.cpm_init(&param));
    EXPECT_FALSE(client.cpm_start(nullptr, 1883, false));
    EXPECT_FALSE(client.cpm_start("", 1883, false));
    // A host name of 300 characters is over the limit; the port and the flag are the same as in
    // the other calls.
    EXPECT_FALSE(client.cpm_start(std::string(300, 'h').c_str(), 1883, false));
    EXPECT_FALSE(client.cpm_start("127.0.0.1", 0, false));
    // Ports end at 65535, so 70000 must be refused and not cut down to 16 bits, which would give
    // 4464.
    EXPECT_FALSE(client.cpm_start("127.0.0.1", 70000, false));
    EXPECT_FALSE(client.cpm_getClientPushId(nullptr, length));

    const std::string id = PushIdOf("00:11:22:33:44:0a");
    // The capacity has to be at least the id's length plus one. Passing exactly the length tests
    // the boundary, and the buffer must then stay empty instead of holding a shortened id.
    int small = static_cast<int>(id.size());  // no room for the terminator
    char smallBuffer[64] = {};
    EXPECT_FALSE(client.cpm_getClientPushId(smallBuffer, small));
    EXPECT_EQ(smallBuffer[0], '\0');
    EXPECT_TRUE(client.cpm_stop());  // nothing running
}

}  // namespace
