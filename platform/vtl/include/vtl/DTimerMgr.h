#pragma once
// Timers on one timer thread of their own. A handler's OnTimer runs on that thread
// once per period until the timer is paused or destroyed. PauseTimer and DestroyTimer
// wait for a callback of that timer in progress (unless called from the callback).
#include <cstdint>
#include <memory>

namespace vtl {

class DTimerHandler {
public:
    virtual ~DTimerHandler() = default;
    virtual void OnTimer(int timerId) = 0;  // timer thread
};

class DTimerMgr {
public:
    // Every operation: any thread, also from inside a callback of this manager.
    // The timer thread starts with the first timer; the destructor (not from a callback)
    // joins it.
    static DTimerMgr* instance();  // the process-wide manager

    DTimerMgr();
    ~DTimerMgr();
    DTimerMgr(const DTimerMgr&) = delete;
    DTimerMgr& operator=(const DTimerMgr&) = delete;

    int CreateTimer(DTimerHandler* handler);         // timer id (> 0), or -1 for a null handler
    int StartTimer(int timerId, unsigned periodMs);  // 0, -1 for an unknown id or period 0
    int PauseTimer(int timerId);                     // 0, -1 for an unknown id
    int DestroyTimer(int timerId);                   // 0, -1 for an unknown id

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vtl
