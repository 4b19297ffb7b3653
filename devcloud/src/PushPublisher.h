#pragma once
// PushPublisher: devcloud's sender on the push broker (MQTT 3.1.1, libmosquitto). It signs
// in as the privileged publisher user, publishes deliveries {"id": "<delivery id>",
// "message": "<text>"} at QoS 1 to "push/{pushId}" and keeps the clients' acknowledgements
// {"id", "reply"} read from "push/+/ack" in a PushAckStore (short ones only, bounded per push
// id and in all). A message too large, of another form or with a longer id or reply is
// dropped unread or uncopied; the first drop of each kind is logged, every one counted.
// Over the same connection it sends control requests to the broker's plugin (PushBrokerUsers,
// devcloud/broker/PushUserProtocol.h) and waits for their answer (RunUserChange), with which
// devcloud gives each signed-in client its broker user (PushClientUsers). The broker keeps
// those users in memory only: a session listener hears of every new session, so that the users
// are given again to a broker that was restarted.
// Threads: any (one internal lock); the MQTT network thread is libmosquitto's own.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include <vtl/Json.h>

#include "PushAckStore.h"
#include "PushBrokerUsers.h"

struct mosquitto;
struct mosquitto_message;

namespace devcloud {

struct PushBrokerSettings {
    std::string host;  // empty: no broker, push is off
    int port = 0;
    std::string user;      // the publisher user
    std::string password;  // its password (never logged)
};

class PushPublisher {
public:
    explicit PushPublisher(PushBrokerSettings settings, PushAckLimits ackLimits = PushAckLimits());
    ~PushPublisher();  // disconnects and stops the network thread
    PushPublisher(const PushPublisher&) = delete;
    PushPublisher& operator=(const PushPublisher&) = delete;

    // Starts connecting (and reconnecting when the broker goes away) and waits up to waitMs
    // for the first session. False with *error when the settings are unusable or no
    // session came in time; in the latter case it keeps trying in the background.
    bool Start(int waitMs, std::string* error);
    bool Connected() const { return m_connected.load(); }

    // Publishes one delivery; returns its id, or "" with *error when not connected.
    std::string Publish(const std::string& pushId, const std::string& message, std::string* error);

    // Sends the change of a push user to the broker's plugin and waits up to waitMs, all told,
    // for its answer, and first for the connection when it is being made again. kRefused with
    // the broker's reason in *error when it refused the change (or the change can't be put in
    // a request); kUnanswered with *error when not connected in that time, not sent or not
    // answered in time. Blocks the calling thread.
    UserChangeOutcome RunUserChange(const PushUserChange& change, int waitMs, std::string* error);
    // Called on the MQTT network thread after every session with the broker has begun (the
    // first and each one after the broker went away), with this object's lock held: it must
    // not wait for the broker nor call this object. Once this returns, the earlier listener is
    // not called any more (set an empty one before what it calls goes).
    void SetSessionListener(std::function<void()> listener);

    // The acknowledgements kept (PushAckStore::List, Clear).
    PushAckStore& Acks() { return m_acks; }
    // Acknowledgements dropped so far: too large, of another form, or an id or reply too long.
    uint64_t DroppedAcks() const { return m_droppedAcks.load(); }
    // Of a client's acknowledgement read from push/{pushId}/ack: what is kept (called on the
    // MQTT network thread; public for tests).
    void HandleAck(const std::string& topic, const char* payload, size_t size);

private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    void HandleBrokerAnswer(const std::string& payload);

    PushBrokerSettings m_settings;
    mosquitto* m_mosq = nullptr;
    bool m_looping = false;
    std::atomic<bool> m_connected{false};
    std::atomic<uint64_t> m_nextId{1};
    std::string m_idPrefix;
    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    PushAckStore m_acks;
    std::atomic<uint64_t> m_droppedAcks{0};
    // The kinds of drop logged already: one line each, however many follow.
    std::atomic<bool> m_loggedLargeAck{false};
    std::atomic<bool> m_loggedMalformedAck{false};
    std::atomic<bool> m_loggedLongAck{false};
    struct BrokerAnswer {
        bool came = false;
        std::string failure;  // "" when the change was done
        std::string reason;   // the broker's word for a refusal
    };
    // Changes waiting for the broker's answer, by tag.
    std::map<std::string, BrokerAnswer> m_brokerAnswers;
    std::function<void()> m_sessionListener;
};

}  // namespace devcloud
