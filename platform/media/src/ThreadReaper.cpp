#include "ThreadReaper.h"

#include <vtl/DPrintLog.h>

#include "ZROpenSdk_Utils.h"

namespace zrsdk {

ThreadReaper& ThreadReaper::Instance() {
    // What the workers use until their end is made before the reaper, so that it is destroyed
    // after it (statics end in the reverse order of their making): the SDK's log settings and
    // the process log.
    ZROpenSdk_Utils::GetLogInfo();
    vtl::DPrintLog::instance();
    static ThreadReaper reaper;
    return reaper;
}

ThreadReaper::ThreadReaper() : m_thread([this] { Run(); }) {}

ThreadReaper::~ThreadReaper() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bEnd = true;
        m_cv.notify_all();
    }
    m_thread.join();
}

void ThreadReaper::Take(std::thread worker) {
    if (!worker.joinable())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bEnd) {
        // The end of the process: the reaper may have finished, so the caller joins.
        lock.unlock();
        worker.join();
        return;
    }
    m_workers.push_back(std::move(worker));
    m_cv.notify_all();
}

void ThreadReaper::Drain() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_workers.empty() && m_iJoining == 0; });
}

void ThreadReaper::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_cv.wait(lock, [this] { return m_bEnd || !m_workers.empty(); });
        if (m_workers.empty())
            return;  // the end, and nothing left to join
        std::thread worker = std::move(m_workers.front());
        m_workers.pop_front();
        ++m_iJoining;
        lock.unlock();
        worker.join();
        lock.lock();
        --m_iJoining;
        m_cv.notify_all();
    }
}

}  // namespace zrsdk
