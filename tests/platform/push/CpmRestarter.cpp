/*
 * Restarts the client from a worker thread once a bad status has set m_pending. OnStatus only
 * records the event and wakes Run, so the client is not stopped from inside its own callback.
 * m_mutex guards the flags, the delay and the counter.
 */
#include "CpmRestarter.h"

#include <algorithm>
#include <chrono>

using Tarvolin::SDK::loginStatus;

CpmRestarter::CpmRestarter(Tarvolin::SDK::CPManager& client, std::string host, unsigned port)
    : m_client(client), m_host(std::move(host)), m_port(port), m_thread([this]() { Run(); }) {}

CpmRestarter::~CpmRestarter() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

void CpmRestarter::OnStatus(loginStatus status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A refused sign-in too, as the program's push manager does: a restarted broker knows the
    // client's user only once the cloud has given it again.
    if (status == Tarvolin::SDK::CPM_STATUS_CONNECTION_LOST ||
        status == Tarvolin::SDK::CPM_STATUS_CONNECT_FAILED || status == Tarvolin::SDK::CPM_STATUS_REFUSED) {
        m_pending = true;
        m_cv.notify_all();
    } else if (status == Tarvolin::SDK::CPM_STATUS_ONLINE) {
        m_delayMs = kFirstDelayMs;
    }
}

int CpmRestarter::Restarts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_restarts;
}

void CpmRestarter::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        m_cv.wait(lock, [this]() { return m_quit || m_pending; });
        if (m_quit) {
            break;
        }
        // Only m_quit cuts this wait short; bad statuses arriving meanwhile merge into one
        // restart. Failures in a row wait 100, 200, 400, 800, then 1000 ms.
        const int delay = m_delayMs;
        if (m_cv.wait_for(lock, std::chrono::milliseconds(delay), [this]() { return m_quit; })) {
            break;
        }
        m_pending = false;
        m_delayMs = std::min(m_delayMs * 2, kMaxDelayMs);
        ++m_restarts;
        // Unlocked because OnStatus may need m_mutex while the client stops or starts. m_pending
        // is already cleared, so a failure reported during the restart asks for another one.
        lock.unlock();
        m_client.cpm_stop();
        m_client.cpm_start(m_host.c_str(), m_port, false);
        lock.lock();
    }
}
