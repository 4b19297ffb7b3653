#pragma once
// One connection of the push client to the broker, run on its own thread: connect,
// subscribe to the push topic, hand deliveries to the dispatcher, acknowledge them, and
// report the states. Ends after a final state (refused, lost, failed) or a stop request.
// Launch/RequestStop/Join from the owner's thread; RequestStop also from the connection's
// own thread (inside a callback). Every mosquitto call happens on the connection's thread.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <vtl/LogBudget.h>

#include "PushDispatcher.h"

struct mosquitto;
struct mosquitto_message;

namespace Tarvolin {
namespace SDK {

struct PushConnectionConfig {
    std::string host;
    int port = 0;
    bool secure = false;
    std::string pushId;
    std::string password;  // secret
    std::string caFile;    // empty: system trust store
};

class PushConnection {
public:
    static constexpr int kKeepAliveSeconds = 30;
    static constexpr int kSetupTimeoutMs = 15000;  // until the subscription is granted
    static constexpr int kLoopTimeoutMs = 100;     // bounds how long a stop request waits
    static constexpr int kReplyCapacity = 256;

    PushConnection(std::shared_ptr<PushDispatcher> dispatcher, PushConnectionConfig config);
    ~PushConnection();

    // Starts the thread; the thread keeps the connection alive until it ends.
    static void Launch(const std::shared_ptr<PushConnection>& connection);
    void RequestStop() { m_stop.store(true); }
    void Join();    // waits for the thread (not from the thread itself)
    void Detach();  // lets the thread finish on its own
    // The connection whose thread is calling, or null.
    static PushConnection* Current();
    const PushDispatcher* Dispatcher() const { return m_dispatcher.get(); }

private:
    void Run();
    void Report(loginStatus status);
    void Finish(loginStatus status);  // reports a final state once and ends the loop
    void OnConnect(int rc);
    void OnDisconnect(int rc);
    void OnSubscribe(int mid, int count, const int* granted);
    void OnMessage(const mosquitto_message* message);

    static void ConnectThunk(mosquitto*, void* self, int rc);
    static void DisconnectThunk(mosquitto*, void* self, int rc);
    static void SubscribeThunk(mosquitto*, void* self, int mid, int count, const int* granted);
    static void MessageThunk(mosquitto*, void* self, const mosquitto_message* message);
    static void LogThunk(mosquitto*, void* self, int level, const char* text);

    std::shared_ptr<PushDispatcher> m_dispatcher;
    // The broker's deliveries come as often as the cloud sends them: the lines about each pass
    // this budget (the client's thread).
    vtl::LogBudget m_deliveryLog;
    PushConnectionConfig m_config;
    std::string m_topic;
    std::string m_ackTopic;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // Touched only on the connection's thread:
    mosquitto* m_mosq = nullptr;
    bool m_sessionUp = false;
    bool m_online = false;
    bool m_finished = false;
    int m_subscribeMid = -1;
};

}  // namespace SDK
}  // namespace Tarvolin
