#include "vtl/DTimerMgr.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace vtl {

namespace {
using Clock = std::chrono::steady_clock;
}

// One timer thread per manager, started with the first timer. Everything below is
// guarded by `lock`; callbacks run without it.
struct DTimerMgr::Impl {
    struct Timer {
        DTimerHandler* handler = nullptr;
        std::chrono::milliseconds period{0};
        Clock::time_point due{};
        bool active = false;
    };

    std::mutex lock;
    std::condition_variable changed;  // the timer table changed or the manager stops
    std::condition_variable callbackDone;
    std::map<int, Timer> timers;
    int nextId = 1;
    int inFlight = 0;  // timer whose callback runs now, 0 for none
    bool quit = false;
    std::thread thread;
    std::thread::id threadId{};

    bool OnTimerThread() const { return threadId == std::this_thread::get_id(); }
    void EnsureThread();  // with lock held
    void Loop();
    // With lock held: waits until no callback of `id` runs (not on the timer thread).
    void WaitCallback(std::unique_lock<std::mutex>& l, int id);
};

void DTimerMgr::Impl::EnsureThread() {
    if (thread.joinable())
        return;
    thread = std::thread([this] { Loop(); });
    threadId = thread.get_id();
}

void DTimerMgr::Impl::WaitCallback(std::unique_lock<std::mutex>& l, int id) {
    if (OnTimerThread())
        return;
    callbackDone.wait(l, [&] { return inFlight != id; });
}

void DTimerMgr::Impl::Loop() {
    pthread_setname_np(pthread_self(), "DTimerMgr");
    std::unique_lock<std::mutex> l(lock);
    while (!quit) {
        // The earliest active timer.
        auto next = timers.end();
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (it->second.active && (next == timers.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == timers.end()) {
            changed.wait(l);
            continue;
        }
        Clock::time_point now = Clock::now();
        if (now < next->second.due) {
            const Clock::time_point due = next->second.due;  // the timer may go while waiting
            changed.wait_until(l, due);
            continue;  // the table may have changed meanwhile
        }
        int id = next->first;
        Timer& t = next->second;
        // Next tick one period after this one; a late timer skips the ticks it missed.
        t.due += t.period;
        if (t.due <= now)
            t.due = now + t.period;
        DTimerHandler* handler = t.handler;
        inFlight = id;
        l.unlock();
        handler->OnTimer(id);
        l.lock();
        inFlight = 0;
        callbackDone.notify_all();
    }
}

DTimerMgr* DTimerMgr::instance() {
    static DTimerMgr mgr;
    return &mgr;
}

DTimerMgr::DTimerMgr() : m_impl(new Impl) {}

DTimerMgr::~DTimerMgr() {
    {
        std::lock_guard<std::mutex> l(m_impl->lock);
        m_impl->quit = true;
        m_impl->timers.clear();
    }
    m_impl->changed.notify_all();
    if (m_impl->thread.joinable()) {
        if (m_impl->OnTimerThread()) {
            m_impl->thread.detach();  // deleted from its own callback
        } else {
            m_impl->thread.join();
        }
    }
}

int DTimerMgr::CreateTimer(DTimerHandler* handler) {
    if (!handler)
        return -1;
    std::lock_guard<std::mutex> l(m_impl->lock);
    try {
        m_impl->EnsureThread();
    } catch (const std::system_error&) {
        return -1;
    }
    int id = m_impl->nextId++;
    m_impl->timers[id].handler = handler;
    return id;
}

int DTimerMgr::StartTimer(int timerId, unsigned periodMs) {
    if (periodMs == 0)
        return -1;
    {
        std::lock_guard<std::mutex> l(m_impl->lock);
        auto it = m_impl->timers.find(timerId);
        if (it == m_impl->timers.end())
            return -1;
        Impl::Timer& t = it->second;
        t.period = std::chrono::milliseconds(periodMs);
        t.due = Clock::now() + t.period;
        t.active = true;
    }
    m_impl->changed.notify_all();
    return 0;
}

int DTimerMgr::PauseTimer(int timerId) {
    std::unique_lock<std::mutex> l(m_impl->lock);
    auto it = m_impl->timers.find(timerId);
    if (it == m_impl->timers.end())
        return -1;
    it->second.active = false;
    m_impl->WaitCallback(l, timerId);
    return 0;
}

int DTimerMgr::DestroyTimer(int timerId) {
    std::unique_lock<std::mutex> l(m_impl->lock);
    if (m_impl->timers.erase(timerId) == 0)
        return -1;
    m_impl->WaitCallback(l, timerId);
    return 0;
}

}  // namespace vtl
