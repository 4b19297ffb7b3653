#pragma once
// Test helper: registers itself as both callbacks of a push client, records every status
// and delivery (callbacks run on the client's thread), answers each delivery with a fixed
// reply, and counts callbacks that arrive after the test declared the client stopped.
// An optional listener hears each status (used by the restarter).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "push/CPManager.h"

class CpmRecorder {
public:
    using StatusListener = std::function<void(Tarvolin::SDK::loginStatus)>;

    explicit CpmRecorder(Tarvolin::SDK::CPManager& client, std::string reply = "200");

    bool WaitStatus(Tarvolin::SDK::loginStatus status, int timeoutMs);  // seen since the last Clear
    bool WaitMessages(size_t count, int timeoutMs);
    std::vector<Tarvolin::SDK::loginStatus> Statuses();
    std::vector<std::string> Messages();
    void Clear();
    void SetListener(StatusListener listener);

    void MarkStopped() { m_stopped.store(true); }
    void MarkRunning() { m_stopped.store(false); }
    int LateCallbacks() const { return m_late.load(); }

private:
    static void OnStatus(Tarvolin::SDK::loginStatus status, void* user);
    static void OnMessage(char* topic, int qos, char* message, int messageLen, char* reply, int& replyLen,
                          void* user);

    std::string m_reply;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Tarvolin::SDK::loginStatus> m_statuses;
    std::vector<std::string> m_messages;
    StatusListener m_listener;
    std::atomic<bool> m_stopped{false};
    std::atomic<int> m_late{0};
};
