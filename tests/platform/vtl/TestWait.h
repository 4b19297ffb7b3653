#pragma once
// Small helpers for the threaded tests: wait for a condition with a generous limit,
// so that a broken build fails instead of hanging.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vtltest {

constexpr std::chrono::seconds kLimit(30);

// A flag that one thread opens and others wait for.
class Gate {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_open = true;
        }
        m_cond.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> l(m_lock);
        return m_cond.wait_for(l, kLimit, [this] { return m_open; });
    }
    bool IsOpen() {
        std::lock_guard<std::mutex> l(m_lock);
        return m_open;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cond;
    bool m_open = false;
};

// Polls `pred` until it holds or the limit passes; true when it held.
template <class Pred>
bool Eventually(Pred pred) {
    auto end = std::chrono::steady_clock::now() + kLimit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace vtltest
