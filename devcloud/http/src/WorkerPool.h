#pragma once
// WorkerPool: the threads that serve a server's connections, all made when the pool is made,
// so that a server is ready to serve as many connections at once as it has threads when it
// reports itself started (threads made on the first connections cost seconds on a loaded
// machine under a thread sanitizer). shutdown may be called more than once.
// Threads: Enqueue from the listener's thread; Shutdown from the owner's, at the end.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace devcloud {
namespace http {

class WorkerPool {
public:
    explicit WorkerPool(size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Enqueue(std::function<void()> task);
    // Runs the tasks already queued, then ends every thread.
    void Shutdown();

    // The task queue cpp-httplib's listener takes (and deletes when it stops): it hands its
    // tasks to this pool, and its shutdown ends the pool.
    static httplib::TaskQueue* QueueFor(const std::shared_ptr<WorkerPool>& pool);

private:
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

}  // namespace http
}  // namespace devcloud
