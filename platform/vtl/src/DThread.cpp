#include "vtl/DThread.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace vtl {

struct DThread::Impl {
    std::string name;  // guarded by lock
    std::atomic<int> idleWaitMs{1000};

    std::mutex lock;  // guards wake and the stop flag's waits
    std::condition_variable cond;
    bool wake = false;
    std::atomic<bool> stopping{false};
    std::atomic<bool> running{false};

    std::mutex joinLock;  // guards `thread` (Start, Stop, destructor)
    std::thread thread;
    std::atomic<std::thread::id> threadId{};

    bool OnOwnThread() const { return threadId.load() == std::this_thread::get_id(); }
    // Waits until woken, asked to stop, or the idle interval passes.
    void WaitIdle();
};

void DThread::Impl::WaitIdle() {
    std::unique_lock<std::mutex> l(lock);
    cond.wait_for(l, std::chrono::milliseconds(idleWaitMs.load()),
                  [this] { return wake || stopping.load(); });
    wake = false;
}

DThread::DThread() : m_impl(new Impl) {}

DThread::~DThread() {
    SignalStop();
    std::lock_guard<std::mutex> j(m_impl->joinLock);
    if (m_impl->thread.joinable()) {
        // Deleted from its own thread: nothing is left to join into.
        if (m_impl->OnOwnThread()) {
            m_impl->thread.detach();
        } else {
            m_impl->thread.join();
        }
    }
}

void DThread::SetThreadName(const char* name) {
    std::lock_guard<std::mutex> l(m_impl->lock);
    m_impl->name = name ? name : "";
}

void DThread::SetIdleWaitMs(int ms) {
    m_impl->idleWaitMs.store(ms > 0 ? ms : 1);
}

int DThread::Start() {
    std::lock_guard<std::mutex> j(m_impl->joinLock);
    if (m_impl->running.load())
        return -1;
    if (m_impl->thread.joinable()) {
        // A previous run that ended by itself (or was stopped from inside).
        if (m_impl->OnOwnThread())
            return -1;
        m_impl->thread.join();
        m_impl->threadId.store(std::thread::id());
    }
    std::string name;
    {
        std::lock_guard<std::mutex> l(m_impl->lock);
        name = m_impl->name;
        m_impl->stopping.store(false);
        m_impl->wake = false;
    }
    m_impl->running.store(true);
    try {
        m_impl->thread = std::thread([this, name] {
            m_impl->threadId.store(std::this_thread::get_id());
            if (!name.empty()) {
                // The kernel keeps at most 15 characters of a thread name.
                pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            }
            run();
            m_impl->running.store(false);
        });
    } catch (const std::system_error&) {
        m_impl->running.store(false);
        return -1;
    }
    m_impl->threadId.store(m_impl->thread.get_id());
    return 0;
}

void DThread::SignalStop() {
    {
        std::lock_guard<std::mutex> l(m_impl->lock);
        m_impl->stopping.store(true);
    }
    m_impl->cond.notify_all();
}

void DThread::Stop() {
    SignalStop();
    if (m_impl->OnOwnThread())
        return;  // the loop ends when this step returns
    std::lock_guard<std::mutex> j(m_impl->joinLock);
    if (m_impl->thread.joinable()) {
        m_impl->thread.join();
        m_impl->threadId.store(std::thread::id());
    }
}

void DThread::Wake() {
    {
        std::lock_guard<std::mutex> l(m_impl->lock);
        m_impl->wake = true;
    }
    m_impl->cond.notify_all();
}

bool DThread::IsRunning() const {
    return m_impl->running.load();
}

bool DThread::IsStopping() const {
    return m_impl->stopping.load();
}

void DThread::run() {
    while (!IsStopping()) {
        if (heartbeat())
            continue;  // did work: the next step at once
        if (IsStopping())
            break;
        m_impl->WaitIdle();
    }
}

bool DThread::heartbeat() {
    return false;
}

}  // namespace vtl
