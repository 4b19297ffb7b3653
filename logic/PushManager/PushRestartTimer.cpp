/*
 * Runs one pending action at its due time on a thread of its own; a new Schedule replaces whatever
 * is still pending. The mutex guards the state, and the one condition variable works both ways: it
 * wakes the loop when something changes, and wakes Cancel when an action has finished.
 */
#include "PushManager/PushRestartTimer.h"

#include <utility>

namespace ZRLogic {

PushRestartTimer::~PushRestartTimer() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bQuit = true;
        m_action = nullptr;
    }
    m_cond.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void PushRestartTimer::Schedule(int iDelayMs, std::function<void()> action) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bQuit)
        return;
    m_action = std::move(action);
    m_due = std::chrono::steady_clock::now() + std::chrono::milliseconds(iDelayMs < 0 ? 0 : iDelayMs);
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
    m_cond.notify_all();
}

void PushRestartTimer::Cancel() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_action = nullptr;
    m_cond.notify_all();
    // Waiting here would deadlock: the action would wait for its own end.
    if (std::this_thread::get_id() == m_runningOn)
        return;  // called from the action itself
    m_cond.wait(lock, [this] { return !m_bRunning; });
}

void PushRestartTimer::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bQuit) {
        if (!m_action) {
            m_cond.wait(lock);
            continue;
        }
        if (m_cond.wait_until(lock, m_due) != std::cv_status::timeout &&
            std::chrono::steady_clock::now() < m_due)
            continue;  // woken early: re-check (replaced, cancelled, quitting)
        if (!m_action || m_bQuit || std::chrono::steady_clock::now() < m_due)
            continue;
        // Moved out first, so that a Schedule made while the action runs is kept as the next one.
        std::function<void()> action = std::move(m_action);
        m_action = nullptr;
        m_bRunning = true;
        m_runningOn = std::this_thread::get_id();
        // Unlocked so that the action may call Schedule or Cancel itself.
        lock.unlock();
        action();
        lock.lock();
        m_bRunning = false;
        m_runningOn = std::thread::id();
        m_cond.notify_all();
    }
}

}  // namespace ZRLogic
