/*
 * Runs one MQTT session from connect to clean-up on a single thread that drives libmosquitto in a
 * loop. Run sets up the client and calls mosquitto_loop, which fires the static thunks; these turn
 * the user pointer back into the object and call OnConnect, OnSubscribe and OnMessage, in that
 * order for a normal session. Failures go through Finish, which keeps the first final state and
 * makes the loop end. The atomic m_stop is how a stop request reaches the thread, and reports and
 * deliveries that come after it are dropped.
 */
#include "PushConnection.h"

#include <mosquitto.h>

#include <chrono>
#include <random>

#include "push/PushEnvelope.h"
#include "push/PushIdentity.h"

namespace Tarvolin {
namespace SDK {

namespace {

// Set while Run executes on the connection's thread and null elsewhere, which lets Current tell a
// call made inside a callback from an outside one. Both exits of Run clear it.
thread_local PushConnection* t_current = nullptr;

// Eight hex digits give 32 random bits. A push id of 37 characters becomes a client id of 37 + 1 +
// 8 = 46.
std::string RandomSuffix() {
    std::random_device device;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 8; ++i) {
        out.push_back(kDigits[digit(device)]);
    }
    return out;
}

}  // namespace

// The topics are built from m_config because config has already been moved from. This relies on
// m_config being declared before them in the class.
PushConnection::PushConnection(std::shared_ptr<PushDispatcher> dispatcher, PushConnectionConfig config)
    : m_dispatcher(std::move(dispatcher)),
      m_config(std::move(config)),
      m_topic(PushIdentity::DeliveryTopic(m_config.pushId)),
      m_ackTopic(PushIdentity::AckTopic(m_config.pushId)) {}

PushConnection::~PushConnection() {
    if (m_thread.joinable()) {
        // Only reached when the owner forgot to join; never leave a running thread behind.
        RequestStop();
        // A thread can't join itself, and destroying a std::thread that is still joinable
        // terminates the program, so one of the two calls must happen.
        if (m_thread.get_id() == std::this_thread::get_id()) {
            m_thread.detach();
        } else {
            m_thread.join();
        }
    }
}

void PushConnection::Launch(const std::shared_ptr<PushConnection>& connection) {
    // The lambda keeps its own reference, so the object outlives Run even when the owner lets go
    // first.
    std::shared_ptr<PushConnection> keep = connection;
    connection->m_thread = std::thread([keep]() { keep->Run(); });
}

void PushConnection::Join() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

void PushConnection::Detach() {
    if (m_thread.joinable()) {
        m_thread.detach();
    }
}

PushConnection* PushConnection::Current() {
    return t_current;
}

void PushConnection::Report(loginStatus status) {
    // Keeps the owner from hearing of a lost connection that it closed itself.
    if (!m_stop.load()) {
        m_dispatcher->ReportStatus(status);
    }
}

void PushConnection::Finish(loginStatus status) {
    // The first final state wins: after a refused session, the disconnect that follows can't turn
    // the refusal into a failed connection.
    if (m_finished) {
        return;
    }
    m_finished = true;
    Report(status);
}

void PushConnection::Run() {
    t_current = this;
    const PushDispatcher& log = *m_dispatcher;
    const std::string clientId = m_config.pushId + "-" + RandomSuffix();
    // The second argument asks for a clean session; the third is the pointer that the thunks
    // receive as self.
    m_mosq = mosquitto_new(clientId.c_str(), true, this);
    if (m_mosq == nullptr) {
        CPM_LOG(log, CPM_LOG_ERROR, 6, "CPManager::Run", "cannot create the MQTT client");
        Finish(CPM_STATUS_CONNECT_FAILED);
        t_current = nullptr;
        return;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(m_mosq, &PushConnection::ConnectThunk);
    mosquitto_disconnect_callback_set(m_mosq, &PushConnection::DisconnectThunk);
    mosquitto_subscribe_callback_set(m_mosq, &PushConnection::SubscribeThunk);
    mosquitto_message_callback_set(m_mosq, &PushConnection::MessageThunk);
    mosquitto_log_callback_set(m_mosq, &PushConnection::LogThunk);

    // Each later step runs only if the one before succeeded, so an error in the TLS set-up ends in
    // a failed connection, not in one with verification half configured.
    int rc = mosquitto_username_pw_set(m_mosq, m_config.pushId.c_str(), m_config.password.c_str());
    if (rc == MOSQ_ERR_SUCCESS && m_config.secure) {
        if (!m_config.caFile.empty()) {
            rc = mosquitto_tls_set(m_mosq, m_config.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        } else {
            rc = mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        }
        if (rc == MOSQ_ERR_SUCCESS) {
            rc = mosquitto_tls_opts_set(m_mosq, 1 /* verify the server */, "tlsv1.2", nullptr);
        }
        if (rc == MOSQ_ERR_SUCCESS) {
            rc = mosquitto_tls_insecure_set(m_mosq, false);
        }
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        CPM_LOG(log, CPM_LOG_ERROR, 6, "CPManager::Run", "client set-up failed: %s", mosquitto_strerror(rc));
        Finish(CPM_STATUS_CONNECT_FAILED);
    } else {
        CPM_LOG(log, CPM_LOG_NOTICE, 4, "CPManager::Run", "connecting to %s:%d%s as %s",
                m_config.host.c_str(), m_config.port, m_config.secure ? " (TLS)" : "",
                m_config.pushId.c_str());
        Report(CPM_STATUS_CONNECTING);
        // Success here only means the attempt has begun; the broker's answer is read by
        // mosquitto_loop below.
        rc = mosquitto_connect_async(m_mosq, m_config.host.c_str(), m_config.port, kKeepAliveSeconds);
        if (rc != MOSQ_ERR_SUCCESS) {
            CPM_LOG(log, CPM_LOG_ERROR, 6, "CPManager::Run", "connect to %s:%d failed: %s",
                    m_config.host.c_str(), m_config.port, mosquitto_strerror(rc));
            Finish(CPM_STATUS_CONNECT_FAILED);
        }
    }

    // One limit covers the session and the subscription together, and m_online ends the watch. A
    // grant after 9 s is in time; with none by 15 s, the first pass after that gives up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSetupTimeoutMs);
    // A failed set-up or connect has already set m_finished, so the loop is skipped and control
    // falls through to the common clean-up.
    while (!m_finished && !m_stop.load()) {
        // Waits up to 100 ms for traffic and also sends the keep-alive pings. The thunks run
        // inside this call.
        rc = mosquitto_loop(m_mosq, kLoopTimeoutMs, 1);
        // Must precede the test of rc: a callback in this pass may have reported a more exact
        // state already, and after a stop request an error no longer matters.
        if (m_finished || m_stop.load()) {
            break;
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            CPM_LOG(log, CPM_LOG_ERROR, 6, "CPManager::Run", "connection %s: %s",
                    m_sessionUp ? "lost" : "failed", mosquitto_strerror(rc));
            Finish(m_sessionUp ? CPM_STATUS_CONNECTION_LOST : CPM_STATUS_CONNECT_FAILED);
            break;
        }
        if (!m_online && std::chrono::steady_clock::now() > deadline) {
            CPM_LOG(log, CPM_LOG_ERROR, 6, "CPManager::Run", "no session within %d ms", kSetupTimeoutMs);
            Finish(CPM_STATUS_CONNECT_FAILED);
            break;
        }
    }
    // Says goodbye when still connected; callbacks after a stop request are not passed on.
    mosquitto_disconnect(m_mosq);
    mosquitto_destroy(m_mosq);
    m_mosq = nullptr;
    CPM_LOG(log, CPM_LOG_NOTICE, 4, "CPManager::Run", "connection of %s ended", m_config.pushId.c_str());
    t_current = nullptr;
}

void PushConnection::OnConnect(int rc) {
    if (m_finished) {
        return;
    }
    if (rc != 0) {
        CPM_LOG(*m_dispatcher, CPM_LOG_ERROR, 6, "CPManager::OnConnect", "broker refused the session: %s",
                mosquitto_connack_string(rc));
        // Lets the owner tell a broker that is down for now from one that rejects it: code 3 is a
        // failed connection, while code 5, not authorised, is a refusal.
        Finish(rc == 3 /* server unavailable */ ? CPM_STATUS_CONNECT_FAILED : CPM_STATUS_REFUSED);
        return;
    }
    m_sessionUp = true;
    Report(CPM_STATUS_CONNECTED);
    // The message id is stored before the answer can be handled, since that answer is read by
    // mosquitto_loop on this same thread.
    const int subRc = mosquitto_subscribe(m_mosq, &m_subscribeMid, m_topic.c_str(), 1);
    if (subRc != MOSQ_ERR_SUCCESS) {
        CPM_LOG(*m_dispatcher, CPM_LOG_ERROR, 6, "CPManager::OnConnect", "subscribe failed: %s",
                mosquitto_strerror(subRc));
        Finish(CPM_STATUS_CONNECTION_LOST);
    }
}

void PushConnection::OnDisconnect(int rc) {
    if (rc == 0 || m_finished) {
        return;  // our own disconnect
    }
    CPM_LOG(*m_dispatcher, CPM_LOG_ERROR, 6, "CPManager::OnDisconnect", "connection %s: %s",
            m_sessionUp ? "lost" : "failed", mosquitto_strerror(rc));
    Finish(m_sessionUp ? CPM_STATUS_CONNECTION_LOST : CPM_STATUS_CONNECT_FAILED);
}

void PushConnection::OnSubscribe(int mid, int count, const int* granted) {
    if (m_finished || mid != m_subscribeMid) {
        return;
    }
    // A grant is the QoS 0, 1 or 2, and 128 means refusal. One topic was requested, so the first
    // entry decides; a grant below the requested QoS 1 is accepted.
    if (count < 1 || granted == nullptr || granted[0] < 0 || granted[0] > 2) {
        CPM_LOG(*m_dispatcher, CPM_LOG_ERROR, 6, "CPManager::OnSubscribe",
                "broker refused the subscription to %s", m_topic.c_str());
        Finish(CPM_STATUS_REFUSED);
        return;
    }
    m_online = true;
    Report(CPM_STATUS_ONLINE);
}

void PushConnection::OnMessage(const mosquitto_message* message) {
    if (m_finished || m_stop.load() || message == nullptr) {
        return;
    }
    const PushDispatcher& log = *m_dispatcher;
    std::string topic = message->topic != nullptr ? message->topic : "";
    // Asked once per delivery; the verdict then governs whether the lines below that test it are
    // written.
    const vtl::LogBudget::Verdict traced = m_deliveryLog.Take(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    if (traced.dropped > 0)
        CPM_LOG(log, CPM_LOG_NOTICE, 4, "CPManager::OnMessage", "%lld lines about deliveries dropped (at most %d a minute)",
                static_cast<long long>(traced.dropped), m_deliveryLog.MaxLines());
    if (topic != m_topic) {
        if (traced.write)
            CPM_LOG(log, CPM_LOG_ERROR, 6, "CPManager::OnMessage", "ignored a delivery on an unexpected topic");
        return;
    }
    PushEnvelope envelope;
    std::string error;
    const size_t size = message->payloadlen > 0 ? static_cast<size_t>(message->payloadlen) : 0;
    if (!PushEnvelope::Parse(static_cast<const char*>(message->payload), size, envelope, error)) {
        if (traced.write)
            CPM_LOG(log, CPM_LOG_ERROR, 6, "CPManager::OnMessage", "rejected a delivery of %zu bytes: %s", size,
                    vtl::LogCutText(error, 512).c_str());
        return;
    }
    // A copy, because the callback gets a writable buffer while the envelope must keep the id for
    // the acknowledgement.
    std::string text = envelope.Message();
    // One byte more than the capacity told to the callback, and zero-filled, so an answer of the
    // full 256 bytes still has a terminator behind it.
    char reply[kReplyCapacity + 1] = {};
    int replyLen = kReplyCapacity;
    if (traced.write)
        CPM_LOG(log, CPM_LOG_DEBUG, 2, "CPManager::OnMessage", "delivery %s, %zu characters",
                vtl::LogCutText(envelope.Id().asString(), 128).c_str(), text.size());
    // The callback runs inside mosquitto_loop, so no ping goes out while it works. With a
    // keep-alive of 30 s the broker may close the connection after 45 s of silence.
    if (!m_dispatcher->Deliver(topic, message->qos, text, reply, replyLen)) {
        CPM_LOG(log, CPM_LOG_ERROR, 6, "CPManager::OnMessage", "no message callback; delivery dropped");
        return;
    }
    // The callback has to set replyLen itself: 0 means no answer, 1 to 256 is sent, and -1 or 257
    // is rejected before it can reach past the buffer.
    if (replyLen < 0 || replyLen > kReplyCapacity) {
        CPM_LOG(log, CPM_LOG_ERROR, 6, "CPManager::OnMessage", "answer length %d out of range; not sent",
                replyLen);
        return;
    }
    // Tests m_stop again because the callback may have called cpm_stop.
    if (replyLen == 0 || m_stop.load()) {
        return;
    }
    const std::string ack =
        PushEnvelope::MakeAck(envelope.Id(), std::string(reply, static_cast<size_t>(replyLen)));
    // Success means the library took the message, not that the broker has confirmed it. The last
    // argument keeps the broker from retaining it.
    const int rc = mosquitto_publish(m_mosq, nullptr, m_ackTopic.c_str(), static_cast<int>(ack.size()),
                                     ack.data(), 1, false);
    if (rc != MOSQ_ERR_SUCCESS) {
        CPM_LOG(log, CPM_LOG_ERROR, 6, "CPManager::OnMessage", "acknowledgement not sent: %s",
                mosquitto_strerror(rc));
    }
}

void PushConnection::ConnectThunk(mosquitto*, void* self, int rc) {
    static_cast<PushConnection*>(self)->OnConnect(rc);
}

void PushConnection::DisconnectThunk(mosquitto*, void* self, int rc) {
    static_cast<PushConnection*>(self)->OnDisconnect(rc);
}

void PushConnection::SubscribeThunk(mosquitto*, void* self, int mid, int count, const int* granted) {
    static_cast<PushConnection*>(self)->OnSubscribe(mid, count, granted);
}

void PushConnection::MessageThunk(mosquitto*, void* self, const mosquitto_message* message) {
    static_cast<PushConnection*>(self)->OnMessage(message);
}

void PushConnection::LogThunk(mosquitto*, void* self, int level, const char* text) {
    const PushDispatcher& log = *static_cast<PushConnection*>(self)->m_dispatcher;
    CPM_LOG(log, CPM_LOG_TRACE, 2, "CPManager::Library", "mosquitto(%d): %s", level,
            text != nullptr ? text : "");
}

}  // namespace SDK
}  // namespace Tarvolin
