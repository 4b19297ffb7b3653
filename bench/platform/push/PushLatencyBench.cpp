// Push latency: time from the sender's publish to the client's message callback, over
// 1,000 deliveries sent one after the other through a private broker on loopback.
// Prints one figure per line: "push_latency_median_ms <x>" and "push_latency_p99_ms <y>".
// Both ends disable Nagle's algorithm (MOSQ_OPT_TCP_NODELAY; the broker's set_tcp_nodelay),
// otherwise small messages can wait for a delayed ACK (about 40 ms on Linux).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "CloudPushUsers.h"
#include "MosquittoBroker.h"
#include "MqttTestClient.h"
#include "push/CPManager.h"
#include "push/PushIdentity.h"
#include "push/PushSettings.h"
#include "vtl/DPrintLog.h"

using namespace Tarvolin::SDK;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMessages = 1000;
// Limit for coming online and for each single delivery; passing it ends the run with an error.
constexpr int kWaitMs = 10000;

// State shared by the client's callbacks and main. The mutex guards every field, and each change
// is followed by a notify so that main tests its condition again.
struct Receiver {
    std::mutex mutex;
    std::condition_variable cv;
    bool online = false;
    int received = 0;
    Clock::time_point last;
};

void OnStatus(loginStatus status, void* user) {
    auto* receiver = static_cast<Receiver*>(user);
    std::lock_guard<std::mutex> lock(receiver->mutex);
    // Any status other than online clears the flag, so it follows the connection in both
    // directions.
    receiver->online = status == CPM_STATUS_ONLINE;
    receiver->cv.notify_all();
}

void OnMessage(char*, int, char*, int, char* reply, int& replyLen, void* user) {
    // Stamped before anything else, so neither writing the reply nor waiting for the lock adds to
    // the latency.
    const Clock::time_point now = Clock::now();
    auto* receiver = static_cast<Receiver*>(user);
    // The answer is three characters without a terminating zero; its length travels in replyLen.
    std::memcpy(reply, "200", 3);
    replyLen = 3;
    std::lock_guard<std::mutex> lock(receiver->mutex);
    ++receiver->received;
    receiver->last = now;
    receiver->cv.notify_all();
}

// Copies into a fixed char array whose size N is deduced from the argument. Longer values are cut
// at N and no terminator is written, so the array must be zeroed beforehand.
template <size_t N>
void Put(char (&field)[N], const std::string& value) {
    std::memcpy(field, value.data(), std::min(N, value.size()));
}

}  // namespace

int main() {
    vtl::DPrintLog::instance()->SetLevel(6);
    // The push id, the broker user and the client's parameters must all use this id; with another
    // one the sender would publish to a topic that is not this client's.
    const std::string clientId = "00:11:22:33:44:be";
    const std::string pushId = PushIdentity::MakePushId("pc", clientId, PushSettings::kDefaultAppId);

    MosquittoBroker broker;
    std::string error;
    if (!broker.Start(&error)) {
        std::fprintf(stderr, "broker: %s\n", error.c_str());
        return 1;
    }
    // The client's broker user, as devcloud gives it at a sign-in.
    CloudPushUsers users(broker, PushSettings::kDefaultAppId, PushSettings::kDefaultAppSecret);
    // The broker user has to exist before the client starts, since the client logs in to the
    // broker with it.
    if (!users.Start(&error) || !users.SignIn(clientId, &error)) {
        std::fprintf(stderr, "push user: %s\n", error.c_str());
        return 1;
    }

    CPM_PARAMETER param;
    // Supplies the terminating zeros that Put leaves out: "pc" writes two bytes and the rest of
    // the field stays zero.
    std::memset(&param, 0, sizeof(param));
    Put(param.szClientType, "pc");
    Put(param.szClientId, clientId);
    Put(param.szAppId, PushSettings::kDefaultAppId);
    Put(param.szAppSecret, PushSettings::kDefaultAppSecret);
    Receiver receiver;
    CPManager client;
    client.cpm_init(&param);
    // Both callbacks are set before the start, so the first change to online cannot be missed.
    client.cpm_setStatusCb(&OnStatus, &receiver);
    client.cpm_setMsgCb(&OnMessage, &receiver);
    client.cpm_setLogLevel(CPM_LOG_ERROR);
    client.cpm_start(broker.Host().c_str(), static_cast<unsigned>(broker.Port()), false);
    {
        std::unique_lock<std::mutex> lock(receiver.mutex);
        // The condition is tested before sleeping, so it also works when the client was online
        // before this point.
        if (!receiver.cv.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                  [&]() { return receiver.online; })) {
            std::fprintf(stderr, "client did not come online\n");
            return 1;
        }
    }

    // A second connection with the publisher's login, so each message really crosses the broker.
    MqttTestClient sender;
    if (sender.Connect(broker.Host(), broker.Port(), broker.PublisherUser(), broker.PublisherPassword()) !=
        0) {
        std::fprintf(stderr, "sender could not connect\n");
        return 1;
    }
    const std::string topic = PushIdentity::DeliveryTopic(pushId);
    // A raw string, so the backslashes are part of the text: the list is placed inside a JSON
    // string below and its quotes must be escaped there.
    const std::string delivery =
        R"([{\"content\":{\"alert\":{\"msgType\":\"videoMotion\",\"msgId\":1,\"msgDeviceId\":\"D1\"}}}])";
    std::vector<double> latencies;
    latencies.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        // Built before the clock starts. For i = 7 it begins {"id":7,"message":"[{\"content\": and
        // so on.
        const std::string payload = "{\"id\":" + std::to_string(i) + ",\"message\":\"" + delivery + "\"}";
        const Clock::time_point sent = Clock::now();
        sender.Publish(topic, payload, 1, 0);  // QoS 1, not waiting for the PUBACK
        std::unique_lock<std::mutex> lock(receiver.mutex);
        // Deliveries are matched by count: message 0 waits for a count of 1, message 999 for
        // 1,000. The lock is still held when the arrival time is read below.
        if (!receiver.cv.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                  [&]() { return receiver.received > i; })) {
            std::fprintf(stderr, "delivery %d did not arrive\n", i);
            return 1;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(receiver.last - sent).count());
    }
    client.cpm_stop();

    std::sort(latencies.begin(), latencies.end());
    // The list is full here, as a missing delivery has already ended the run: 1,000 / 2 gives
    // index 500.
    const double median = latencies[latencies.size() / 2];
    // 1,000 * 99 / 100 gives index 990; multiplying first keeps the integer division from losing
    // the fraction.
    const double p99 = latencies[(latencies.size() * 99) / 100];
    std::printf("push_latency_median_ms %.3f\n", median);
    std::printf("push_latency_p99_ms %.3f\n", p99);
    return 0;
}
