#pragma once
// ZROpenSDK_ListenerSlot: the SDK's holder of one listener pointer (inner part of the
// SDK's classes). Deliveries run without the slot's lock, one at a time; Set waits for a
// delivery in progress, so a listener is never called after Set(another) has returned.
// A delivery waiting for its turn gives up when its cancel flag becomes true (a play or
// download being stopped from inside a callback must not wait for its own threads).
// Threads: any. A listener must not call Set from inside its own callback.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

template <typename Listener>
class ZROpenSDK_ListenerSlot {
public:
    void Set(Listener* listener) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_bDelivering; });
        m_pListener = listener;
    }

    template <typename F>
    void Deliver(const std::atomic<bool>& cancel, F&& call) {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_bDelivering) {
            if (cancel.load())
                return;
            m_cv.wait_for(lock, std::chrono::milliseconds(10));
        }
        Listener* listener = m_pListener;
        if (!listener)
            return;
        m_bDelivering = true;
        lock.unlock();
        call(listener);
        lock.lock();
        m_bDelivering = false;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    Listener* m_pListener = nullptr;
    bool m_bDelivering = false;
};
