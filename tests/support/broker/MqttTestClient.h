#pragma once
// Test helper: a plain MQTT 3.1.1 client (libmosquitto with its own network thread) that
// connects with a user name, subscribes, publishes and collects the messages it receives.
// The test's thread calls every member; received messages are queued by the network thread.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

struct mosquitto;
struct mosquitto_message;

class MqttTestClient {
public:
    struct Message {
        std::string topic;
        std::string payload;
    };

    MqttTestClient();
    ~MqttTestClient();  // disconnects and stops the network thread
    MqttTestClient(const MqttTestClient&) = delete;
    MqttTestClient& operator=(const MqttTestClient&) = delete;

    // The broker's CONNACK code (0 accepted), or -1 when none arrived within timeoutMs. The
    // MQTT client id is clientId, or when empty the user name, "-" and a suffix of this client.
    int Connect(const std::string& host, int port, const std::string& user, const std::string& password,
                int timeoutMs = 5000, const std::string& clientId = std::string());
    // The granted QoS (0x80: refused), or -1 when no SUBACK arrived within timeoutMs.
    int Subscribe(const std::string& topic, int qos, int timeoutMs = 5000);
    // True once the broker took the message (PUBACK at QoS 1; sent at QoS 0); retain asks the
    // broker to keep it for later subscribers.
    bool Publish(const std::string& topic, const std::string& payload, int qos = 1, int timeoutMs = 5000,
                 bool retain = false);
    // Takes the oldest received message, waiting up to timeoutMs.
    bool WaitMessage(Message& out, int timeoutMs);
    void Disconnect();
    // True once the connection made by the last Connect has ended (the broker closed it, or
    // Disconnect), waiting up to timeoutMs.
    bool WaitDisconnected(int timeoutMs);

private:
    void Configure();  // options and callbacks of m_mosq
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    static void OnDisconnect(mosquitto*, void* self, int rc);

    mosquitto* m_mosq = nullptr;
    bool m_looping = false;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_connack = -1;
    std::map<int, int> m_granted;  // SUBACK: mid -> granted QoS
    std::set<int> m_published;     // mids the broker has taken
    std::deque<Message> m_messages;
    bool m_disconnected = false;
};
