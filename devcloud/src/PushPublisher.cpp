/*
 * Holds one MQTT session with the push broker through libmosquitto; over it go deliveries to
 * clients, their acknowledgements and the requests that change broker users. Start makes the
 * client and the library's network thread, which then runs the On... callbacks: these keep
 * m_connected up to date and pass messages to HandleAck or HandleBrokerAnswer. Publish returns
 * without waiting for the client, while RunUserChange blocks until the answer with its tag arrives
 * in m_brokerAnswers or its time is up. m_lock guards those answers and the session listener, and
 * m_cv signals both a new session and an answer.
 */
#include "PushPublisher.h"

#include <mosquitto.h>

#include <chrono>
#include <iostream>

#include "PushBrokerUsers.h"
#include "PushUserProtocol.h"
#include "PushSubscriptions.h"
#include "Random.h"
#include "vtl/JsonText.h"

namespace devcloud {

namespace {

constexpr int kKeepAliveSec = 30;
// An acknowledgement of the usual form with the longest id and reply kept, escapes and all,
// fits; a larger message is dropped before it is copied.
constexpr size_t kMaxAckBytes = 1024;
const char* const kAckTopicPattern = "push/+/ack";
const char* const kControlTopic = pushusers::kControlTopic;
const char* const kControlAnswerTopic = pushusers::kReplyTopic;
constexpr size_t kMaxControlAnswerBytes = pushusers::kMaxReplyBytes;

// Wall-clock time, since it is kept with an acknowledgement for people to read; the deadline in
// RunUserChange uses the steady clock, which clock changes don't move.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Compact(const vtl::Json::Value& v) {
    return vtl::JsonText::WriteCompact(v);
}

void InitLibraryOnce() {
    // A function-local static is initialised once, even when several threads get here together.
    static const int rc = mosquitto_lib_init();
    (void)rc;
}

}  // namespace

// The random part keeps ids and tags apart from those of an earlier run, whose late
// acknowledgements or answers may still arrive while the counter starts over.
PushPublisher::PushPublisher(PushBrokerSettings settings, PushAckLimits ackLimits)
    : m_settings(std::move(settings)), m_idPrefix("d" + RandomHex(4) + "-"), m_acks(ackLimits) {}

PushPublisher::~PushPublisher() {
    if (m_mosq != nullptr) {
        // After the disconnect the network thread ends by itself (a reconnect wait is cut short);
        // joining it rather than cancelling it leaves no lock of the library held.
        mosquitto_disconnect(m_mosq);
        // Start can fail after making the client but before its thread runs, and then there is
        // nothing to join. The join comes before the destroy because the callbacks use the client.
        if (m_looping) {
            mosquitto_loop_stop(m_mosq, false);
        }
        mosquitto_destroy(m_mosq);
    }
}

// False can mean two things: with bad settings or a library error nothing is running, but after a
// mere timeout the network thread keeps trying and the publisher may still connect later.
bool PushPublisher::Start(int waitMs, std::string* error) {
    if (m_settings.host.empty() || m_settings.port <= 0 || m_settings.port > 65535 ||
        m_settings.user.empty()) {
        *error = "push broker: host, port and publisher user are required";
        return false;
    }
    InitLibraryOnce();
    const std::string clientId = "devcloud-" + RandomHex(8);
    // The true asks for a clean session: the broker forgets the subscriptions when it ends, which
    // is why OnConnect makes them each time. The last argument comes back to the callbacks as
    // self.
    m_mosq = mosquitto_new(clientId.c_str(), true, this);
    if (m_mosq == nullptr) {
        *error = "push broker: cannot make an MQTT client";
        return false;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Deliveries are small: without this each waits for the previous one's acknowledgement.
    mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_username_pw_set(m_mosq, m_settings.user.c_str(), m_settings.password.c_str());
    // Seconds between attempts: from 1 to at most 2, without exponential growth, so a returning
    // broker is soon found.
    mosquitto_reconnect_delay_set(m_mosq, 1, 2, false);
    mosquitto_connect_callback_set(m_mosq, &PushPublisher::OnConnect);
    mosquitto_disconnect_callback_set(m_mosq, &PushPublisher::OnDisconnect);
    mosquitto_message_callback_set(m_mosq, &PushPublisher::OnMessage);
    int rc = mosquitto_connect_async(m_mosq, m_settings.host.c_str(), m_settings.port, kKeepAliveSec);
    // A system error, such as a refused connection, is let through: the network thread started
    // below tries again. Other errors would not mend themselves.
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_ERRNO) {
        *error = std::string("push broker: ") + mosquitto_strerror(rc);
        return false;
    }
    rc = mosquitto_loop_start(m_mosq);
    if (rc != MOSQ_ERR_SUCCESS) {
        *error = std::string("push broker: ") + mosquitto_strerror(rc);
        return false;
    }
    m_looping = true;
    std::unique_lock<std::mutex> l(m_lock);
    if (!m_cv.wait_for(l, std::chrono::milliseconds(waitMs), [this] { return m_connected.load(); })) {
        *error = "push broker: no session with " + m_settings.host + ":" + std::to_string(m_settings.port) +
                 " yet (still trying)";
        return false;
    }
    return true;
}

void PushPublisher::OnConnect(mosquitto* mosq, void* self, int rc) {
    auto* p = static_cast<PushPublisher*>(self);
    if (rc != 0) {
        std::cerr << "devcloud: push broker refused the publisher (" << mosquitto_connack_string(rc) << ")"
                  << std::endl;
        return;
    }
    // Subscribed before m_connected is set: RunUserChange waits for that flag, so its request
    // can't go out ahead of the subscription that brings the answer.
    mosquitto_subscribe(mosq, nullptr, kAckTopicPattern, 1);
    mosquitto_subscribe(mosq, nullptr, kControlAnswerTopic, 1);
    {
        std::lock_guard<std::mutex> l(p->m_lock);
        p->m_connected = true;
        // Under the lock, so that no call is under way once the listener has been taken away.
        if (p->m_sessionListener) {
            // Runs on the network thread with m_lock held, so a listener must not call
            // RunUserChange or SetSessionListener, which take the same lock, and should return
            // quickly.
            p->m_sessionListener();
        }
    }
    p->m_cv.notify_all();
}

void PushPublisher::SetSessionListener(std::function<void()> listener) {
    // A listener set while a session is already up is not called for it, but from the next one on.
    std::lock_guard<std::mutex> l(m_lock);
    m_sessionListener = std::move(listener);
}

void PushPublisher::OnDisconnect(mosquitto*, void* self, int) {
    auto* p = static_cast<PushPublisher*>(self);
    std::lock_guard<std::mutex> l(p->m_lock);
    // Nobody is notified, as no wait is for the loss of a session: a RunUserChange waiting for its
    // answer goes on until its deadline.
    p->m_connected = false;
}

void PushPublisher::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    // A retained message is an old one kept by the broker, not a client's answer to a delivery.
    if (message == nullptr || message->topic == nullptr || message->retain || message->payloadlen < 0) {
        return;
    }
    auto* p = static_cast<PushPublisher*>(self);
    const size_t size = message->payload != nullptr ? static_cast<size_t>(message->payloadlen) : 0;
    const char* payload = static_cast<const char*>(message->payload);
    if (std::string(message->topic) == kControlAnswerTopic) {
        // Checked before anything is copied: an oversized answer is dropped unread.
        if (size <= kMaxControlAnswerBytes) {
            p->HandleBrokerAnswer(std::string(payload, size));
        }
        return;
    }
    p->HandleAck(message->topic, payload, size);
}

void PushPublisher::HandleBrokerAnswer(const std::string& payload) {
    std::string tag;
    std::string failure;
    std::string reason;
    if (!PushBrokerUsers::ReadAnswer(payload, &tag, &failure, &reason)) {
        return;
    }
    {
        std::lock_guard<std::mutex> l(m_lock);
        // Looked up with find, so that an unknown tag adds no entry nobody would remove.
        auto it = m_brokerAnswers.find(tag);
        if (it == m_brokerAnswers.end()) {
            return;  // not ours, or given up on
        }
        it->second.came = true;
        it->second.failure = failure;
        it->second.reason = reason;
    }
    // Several changes may be waiting, each for its own tag, so all are woken and each tests its
    // own entry.
    m_cv.notify_all();
}

UserChangeOutcome PushPublisher::RunUserChange(const PushUserChange& change, int waitMs, std::string* error) {
    // One deadline for both waits below: of 5000 ms, a connection that takes 3000 leaves 2000 for
    // the answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    if (m_mosq == nullptr) {
        *error = "the push broker is not connected";
        return UserChangeOutcome::kUnanswered;
    }
    // The "c" keeps tags apart from delivery ids, which use the same prefix and counter.
    const std::string tag = m_idPrefix + "c" + std::to_string(m_nextId.fetch_add(1));
    const std::string payload = PushBrokerUsers::Request(tag, change);
    if (payload.empty()) {
        // The broker would refuse it too: no use sending it again.
        *error = "a push user that can't be sent to the broker";
        return UserChangeOutcome::kRefused;
    }
    std::unique_lock<std::mutex> l(m_lock);
    // A broker that went away is connected to again in the background within a few seconds;
    // changes given meanwhile (a sign-in) wait for it within their time.
    if (!m_cv.wait_until(l, deadline, [this] { return m_connected.load(); })) {
        *error = "the push broker is not connected";
        return UserChangeOutcome::kUnanswered;
    }
    // Entered before the publish and under the lock, so even an immediate answer finds its tag.
    // The entry is erased on each way out, and an answer that comes later is then ignored.
    m_brokerAnswers[tag] = BrokerAnswer();
    const int rc = mosquitto_publish(m_mosq, nullptr, kControlTopic, static_cast<int>(payload.size()),
                                     payload.data(), 1, false);
    if (rc != MOSQ_ERR_SUCCESS) {
        m_brokerAnswers.erase(tag);
        *error = std::string("publish failed: ") + mosquitto_strerror(rc);
        return UserChangeOutcome::kUnanswered;
    }
    // The wait releases m_lock, without which HandleBrokerAnswer could not store the answer.
    const bool answered = m_cv.wait_until(l, deadline, [&] { return m_brokerAnswers[tag].came; });
    const BrokerAnswer answer = std::move(m_brokerAnswers[tag]);
    m_brokerAnswers.erase(tag);
    l.unlock();
    if (!answered) {
        *error = "the push broker did not answer within " + std::to_string(waitMs) + " ms";
        return UserChangeOutcome::kUnanswered;
    }
    *error = answer.failure;
    if (error->empty()) {
        return UserChangeOutcome::kDone;
    }
    // An empty failure text meant done; of the refusals, just the reason word for a full broker is
    // told apart, since that one may succeed later.
    return answer.reason == pushusers::kFull ? UserChangeOutcome::kFull : UserChangeOutcome::kRefused;
}

void PushPublisher::HandleAck(const std::string& topic, const char* payload, size_t size) {
    // "push/{pushId}/ack"
    const std::string prefix = "push/";
    const std::string suffix = "/ack";
    // The topic must be longer than prefix and suffix together: "push//ack" has 9 characters, 5 +
    // 4, and is turned away, as "+" also matches an empty level. From "push/abc/ack", 12
    // characters, the 3 from position 5 are the push id.
    if (topic.size() <= prefix.size() + suffix.size() || topic.compare(0, prefix.size(), prefix) != 0 ||
        topic.compare(topic.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return;
    }
    const std::string pushId = topic.substr(prefix.size(), topic.size() - prefix.size() - suffix.size());
    if (!PushSubscriptions::IsValidPushId(pushId)) {
        return;
    }
    auto drop = [this](std::atomic<bool>& logged, const std::string& what) {
        ++m_droppedAcks;
        // exchange returns the old value, so one caller logs even when several drop at once. Each
        // kind of drop has its own flag, while the count covers them all.
        if (!logged.exchange(true)) {
            std::cerr << "devcloud: " << what << " was dropped (later ones are dropped without a word)"
                      << std::endl;
        }
    };
    // Checked before anything is copied: an oversized acknowledgement is dropped unread.
    if (size > kMaxAckBytes) {
        drop(m_loggedLargeAck, "an acknowledgement larger than " + std::to_string(kMaxAckBytes) + " bytes");
        return;
    }
    vtl::Json::Value v;
    // The size is tested first, so an empty message, whose payload may be null, never reaches the
    // reader. The id may be text or a whole number, and is passed on as it came.
    if (size == 0 || !vtl::JsonText::Read(payload, size, &v, vtl::JsonReadOptions::Lenient(10)) ||
        !v.isObject() || !(v["id"].isString() || v["id"].isIntegral()) || !v["reply"].isString()) {
        drop(m_loggedMalformedAck, "an acknowledgement of the wrong form");
        return;
    }
    if (!m_acks.Add(pushId, v["id"], v["reply"].asString(), NowMs())) {
        const PushAckLimits& limits = m_acks.Limits();
        drop(m_loggedLongAck, "an acknowledgement with an id longer than " +
                                  std::to_string(limits.maxIdBytes) + " bytes or a reply longer than " +
                                  std::to_string(limits.maxReplyBytes));
    }
}

std::string PushPublisher::Publish(const std::string& pushId, const std::string& message,
                                   std::string* error) {
    // Fails at once without a session, unlike RunUserChange, which waits for one.
    if (m_mosq == nullptr || !m_connected.load()) {
        *error = "the push broker is not connected";
        return std::string();
    }
    // The push id becomes part of a topic: "a/ack" would publish to "push/a/ack", where
    // acknowledgements go, and "+" or "#" are wildcards that a publish may not use.
    if (!PushSubscriptions::IsValidPushId(pushId)) {
        *error = "bad push id";
        return std::string();
    }
    const std::string id = m_idPrefix + std::to_string(m_nextId.fetch_add(1));
    vtl::Json::Value envelope(vtl::Json::objectValue);
    envelope["id"] = id;
    envelope["message"] = message;
    const std::string payload = Compact(envelope);
    const std::string topic = "push/" + pushId;
    // Sent with QoS 1 and not retained, so a client that subscribes later isn't handed an old
    // delivery. Success means the library took the message; that the client got it shows when an
    // acknowledgement with this id arrives.
    const int rc = mosquitto_publish(m_mosq, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                     payload.data(), 1, false);
    if (rc != MOSQ_ERR_SUCCESS) {
        *error = std::string("publish failed: ") + mosquitto_strerror(rc);
        return std::string();
    }
    return id;
}

}  // namespace devcloud
