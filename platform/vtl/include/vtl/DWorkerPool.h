#pragma once
// A fixed set of long-lived worker threads over one FIFO of tasks, all made when the pool is
// made: a caller that needs a few things done at once hands them over instead of starting a
// thread for each.
//
// Threads: Post and RunTogether from any thread but the pool's own (a task that waits for
// tasks behind it in the same queue would wait for ever); Shutdown and the destructor from
// the owner, once no other thread uses the pool any more.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vtl {

class DWorkerPool {
public:
    // threads: how many workers (at least one); name: the workers' thread name (at most 15
    // characters are kept), "" for none.
    DWorkerPool(size_t threads, const std::string& name);
    ~DWorkerPool();  // Shutdown
    DWorkerPool(const DWorkerPool&) = delete;
    DWorkerPool& operator=(const DWorkerPool&) = delete;

    size_t Threads() const { return m_threads.size(); }

    // Queues a task for the next free worker. False after Shutdown: the task is not run.
    bool Post(std::function<void()> task);
    // Runs task(0) .. task(count - 1) at once, task(0) on the calling thread and the others on
    // the workers (on the calling thread too once the pool is shut down), and returns when
    // every one has returned.
    void RunTogether(size_t count, const std::function<void(size_t)>& task);
    // Runs the tasks already queued, then ends every worker. Later calls do nothing.
    void Shutdown();

private:
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::mutex m_joinMutex;  // one Shutdown joins
    std::vector<std::thread> m_threads;
};

}  // namespace vtl
