#pragma once
// IPushRestartTimer: runs one delayed action, the push manager's next client restart.
// The push manager owns one; tests may hand it their own.
// Threads: every operation from any thread; the action runs on the timer's own thread.
#include <functional>

namespace ZRLogic {

class IPushRestartTimer {
public:
    virtual ~IPushRestartTimer() = default;
    // Runs action once, iDelayMs from now; a pending action is replaced.
    virtual void Schedule(int iDelayMs, std::function<void()> action) = 0;
    // Drops the pending action. When it returns no action runs or will run (unless called
    // from inside the action).
    virtual void Cancel() = 0;
};

}  // namespace ZRLogic
