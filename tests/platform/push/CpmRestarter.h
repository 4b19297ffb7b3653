#pragma once
// Test helper playing the push client's owner: when the client reports a lost or failed
// connection (4 or 5) or a refused sign-in it restarts it (cpm_stop, cpm_start) from its own
// thread after a bounded back-off: 100 ms, doubled after each failure, at most 1 s; reset once online.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "push/CPManager.h"

class CpmRestarter {
public:
    static constexpr int kFirstDelayMs = 100;
    static constexpr int kMaxDelayMs = 1000;

    CpmRestarter(Tarvolin::SDK::CPManager& client, std::string host, unsigned port);
    ~CpmRestarter();  // ends its thread; the client keeps running

    void OnStatus(Tarvolin::SDK::loginStatus status);  // from the client's status callback
    int Restarts();

private:
    void Run();

    Tarvolin::SDK::CPManager& m_client;
    std::string m_host;
    unsigned m_port;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_pending = false;
    bool m_quit = false;
    int m_delayMs = kFirstDelayMs;
    int m_restarts = 0;
    std::thread m_thread;
};
