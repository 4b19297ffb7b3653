/*
 * Drives one libmosquitto handle whose network thread runs from Connect to Disconnect, and turns
 * its callbacks into calls that wait for a result. The callbacks reach the object through the
 * library's user pointer, store the outcome under m_mutex and wake m_cv; the waiting methods test
 * that stored state, so an answer that comes before the wait is not lost. Subscriptions and
 * publishes are matched to their answers by message id. After a Connect that started the thread,
 * even one refused or timed out, Disconnect must come before the next Connect.
 */
#include "MqttTestClient.h"

#include <mosquitto.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace {
// The library's set-up is process-wide, so all clients share one call; a second thread waits here
// until the first has finished it.
void InitLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, []() { mosquitto_lib_init(); });
}
}  // namespace

MqttTestClient::MqttTestClient() {
    InitLibraryOnce();
    // No id yet: the library accepts a null one only with a clean session (true), and Connect sets
    // the real id. If this fails the handle stays null and the other methods report failure.
    m_mosq = mosquitto_new(nullptr, true, this);
    Configure();
}

// Run again after mosquitto_reinitialise in Connect, which puts the handle back to its defaults
// and drops the callbacks.
void MqttTestClient::Configure() {
    if (m_mosq != nullptr) {
        mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
        mosquitto_connect_callback_set(m_mosq, &MqttTestClient::OnConnect);
        mosquitto_subscribe_callback_set(m_mosq, &MqttTestClient::OnSubscribe);
        mosquitto_publish_callback_set(m_mosq, &MqttTestClient::OnPublish);
        mosquitto_message_callback_set(m_mosq, &MqttTestClient::OnMessage);
        mosquitto_disconnect_callback_set(m_mosq, &MqttTestClient::OnDisconnect);
    }
}

// The network thread has to be stopped before the handle goes, since its callbacks use both the
// handle and this object.
MqttTestClient::~MqttTestClient() {
    Disconnect();
    if (m_mosq != nullptr) {
        mosquitto_destroy(m_mosq);
    }
}

int MqttTestClient::Connect(const std::string& host, int port, const std::string& user,
                            const std::string& password, int timeoutMs, const std::string& clientId) {
    if (m_mosq == nullptr || m_looping) {
        return -1;
    }
    // The broker lets a user connect only with a client id of its own (its name, "-" and more).
    static std::atomic<unsigned> s_serial{0};
    // The process id and a counter shared by all clients keep ids apart, as a broker closes an
    // older connection when its id is used again. User "anna" in process 4242 gets "anna-t4242x1"
    // first, then "anna-t4242x2".
    const std::string id =
        clientId.empty() ? user + "-t" + std::to_string(getpid()) + "x" + std::to_string(++s_serial) : clientId;
    if (mosquitto_reinitialise(m_mosq, id.c_str(), true, this) != MOSQ_ERR_SUCCESS) {
        return -1;
    }
    Configure();
    mosquitto_username_pw_set(m_mosq, user.c_str(), password.c_str());
    // Keep the library from reconnecting on its own between a refusal and Disconnect().
    mosquitto_reconnect_delay_set(m_mosq, 60, 60, false);
    {
        // Left from an earlier connection, a code of 0 would end the wait below at once, and a set
        // m_disconnected would end WaitDisconnected.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connack = -1;
        m_disconnected = false;
    }
    if (mosquitto_connect_async(m_mosq, host.c_str(), port, 30) != MOSQ_ERR_SUCCESS) {
        return -1;
    }
    if (mosquitto_loop_start(m_mosq) != MOSQ_ERR_SUCCESS) {
        return -1;
    }
    m_looping = true;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The wait's result is not needed: on a timeout m_connack is still -1, which is the value to
    // return.
    m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this]() { return m_connack >= 0; });
    return m_connack;
}

int MqttTestClient::Subscribe(const std::string& topic, int qos, int timeoutMs) {
    int mid = -1;
    if (m_mosq == nullptr || mosquitto_subscribe(m_mosq, &mid, topic.c_str(), qos) != MOSQ_ERR_SUCCESS) {
        return -1;
    }
    // Locked only after the library call, because OnSubscribe takes the same mutex on the network
    // thread and may run first. The map then already holds this mid and the wait ends at once.
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&]() { return m_granted.count(mid) > 0; })) {
        return -1;
    }
    return m_granted[mid];
}

bool MqttTestClient::Publish(const std::string& topic, const std::string& payload, int qos, int timeoutMs,
                             bool retain) {
    int mid = -1;
    if (m_mosq == nullptr || mosquitto_publish(m_mosq, &mid, topic.c_str(), static_cast<int>(payload.size()),
                                               payload.data(), qos, retain) != MOSQ_ERR_SUCCESS) {
        return false;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&]() { return m_published.count(mid) > 0; });
}

bool MqttTestClient::WaitMessage(Message& out, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [this]() { return !m_messages.empty(); })) {
        return false;
    }
    // Messages leave in the order they came. Neither Disconnect nor a new Connect empties the
    // queue, so unread ones can still be taken later.
    out = std::move(m_messages.front());
    m_messages.pop_front();
    return true;
}

void MqttTestClient::Disconnect() {
    if (m_mosq != nullptr && m_looping) {
        // The order matters: without force, mosquitto_loop_stop waits for the thread to end, and
        // it ends only after a disconnect. Clearing m_looping makes a second call, such as the
        // destructor's, do nothing.
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, false);
        m_looping = false;
    }
}

void MqttTestClient::OnConnect(mosquitto*, void* self, int rc) {
    auto* client = static_cast<MqttTestClient*>(self);
    std::lock_guard<std::mutex> lock(client->m_mutex);
    client->m_connack = rc;
    client->m_cv.notify_all();
}

void MqttTestClient::OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted) {
    auto* client = static_cast<MqttTestClient*>(self);
    std::lock_guard<std::mutex> lock(client->m_mutex);
    // Subscribe asks for one topic at a time, so the first entry is the whole answer. An answer
    // without entries is stored as a refusal.
    client->m_granted[mid] = (count > 0 && granted != nullptr) ? granted[0] : 0x80;
    client->m_cv.notify_all();
}

void MqttTestClient::OnPublish(mosquitto*, void* self, int mid) {
    auto* client = static_cast<MqttTestClient*>(self);
    std::lock_guard<std::mutex> lock(client->m_mutex);
    client->m_published.insert(mid);
    client->m_cv.notify_all();
}

// The message belongs to the library and is valid only during the callback, so both parts are
// copied, before the lock is taken to hold it briefly. The payload goes by its length, as it may
// contain zero bytes and has no terminator.
void MqttTestClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* client = static_cast<MqttTestClient*>(self);
    Message copy;
    copy.topic = message->topic != nullptr ? message->topic : "";
    if (message->payload != nullptr && message->payloadlen > 0) {
        copy.payload.assign(static_cast<const char*>(message->payload),
                            static_cast<size_t>(message->payloadlen));
    }
    std::lock_guard<std::mutex> lock(client->m_mutex);
    client->m_messages.push_back(std::move(copy));
    client->m_cv.notify_all();
}

// Before the first Connect the flag is false, so the call waits out its time and gives false.
bool MqttTestClient::WaitDisconnected(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this]() { return m_disconnected; });
}

void MqttTestClient::OnDisconnect(mosquitto*, void* self, int) {
    auto* client = static_cast<MqttTestClient*>(self);
    std::lock_guard<std::mutex> lock(client->m_mutex);
    client->m_disconnected = true;
    client->m_cv.notify_all();
}
