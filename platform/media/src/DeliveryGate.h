#pragma once
// DeliveryGate: what a worker hands out (listener calls, pictures for a sink) passes through it
// until its owner closes it. Close waits for a call in progress (a sink or listener is never
// called after Close returned), except one made by the closing thread itself: a worker that
// stops its own work from inside a callback does not wait for itself.
// Threads: any.
#include <mutex>

namespace zrsdk {

class DeliveryGate {
public:
    // Calls `call` unless the gate was closed; whether it was called.
    template <typename F>
    bool Pass(F&& call) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_bClosed)
            return false;
        call();
        return true;
    }
    void Close() {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_bClosed = true;
    }

private:
    std::recursive_mutex m_mutex;
    bool m_bClosed = false;
};

}  // namespace zrsdk
