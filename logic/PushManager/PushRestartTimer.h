#pragma once
// PushRestartTimer: the default IPushRestartTimer, one thread of its own that waits on a
// condition variable for the due time (steady clock). The thread starts with the first
// Schedule and is joined by the destructor.
// Threads: Schedule and Cancel from any thread; the action runs on the timer thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "PushManager/IPushRestartTimer.h"

namespace ZRLogic {

class PushRestartTimer : public IPushRestartTimer {
public:
    PushRestartTimer() = default;
    ~PushRestartTimer() override;
    PushRestartTimer(const PushRestartTimer&) = delete;
    PushRestartTimer& operator=(const PushRestartTimer&) = delete;

    void Schedule(int iDelayMs, std::function<void()> action) override;
    void Cancel() override;

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::thread m_thread;
    std::thread::id m_runningOn;  // the timer thread while it runs an action
    bool m_bQuit = false;
    bool m_bRunning = false;         // an action is running
    std::function<void()> m_action;  // pending; empty when none
    std::chrono::steady_clock::time_point m_due;
};

}  // namespace ZRLogic
