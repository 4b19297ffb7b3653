/*
 * Runs queued tasks on a fixed set of threads. Post queues a task under m_mutex and wakes one
 * worker; Work takes tasks from the front and runs them with the mutex released. Shutdown sets
 * m_stopping, after which Post refuses tasks, then joins the workers, which first empty the queue.
 */
#include "vtl/DWorkerPool.h"

#include <pthread.h>

#include <utility>

namespace vtl {

DWorkerPool::DWorkerPool(size_t threads, const std::string& name) {
    // At least one worker, or posted tasks would never run.
    const size_t count = threads > 0 ? threads : 1;
    m_threads.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        m_threads.emplace_back([this, name] {
            if (!name.empty()) {
                // The kernel keeps at most 15 characters of a thread name.
                pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            }
            Work();
        });
    }
}

DWorkerPool::~DWorkerPool() {
    Shutdown();
}

bool DWorkerPool::Post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            return false;
        }
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
    return true;
}

// With count 3, tasks 1 and 2 are posted while task 0 runs on the caller, which then waits for
// both.
void DWorkerPool::RunTogether(size_t count, const std::function<void(size_t)>& task) {
    if (count == 0) {
        return;
    }
    // What the caller waits for: the tasks handed to the workers that have not returned yet.
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        size_t left = 0;
    } pending;
    for (size_t i = 1; i < count; ++i) {
        {
            // Counted before Post, because a worker may finish the task and decrement before Post
            // returns.
            std::lock_guard<std::mutex> lock(pending.mutex);
            ++pending.left;
        }
        const bool posted = Post([&pending, &task, i] {
            task(i);
            // Notifying under the lock keeps pending, which is on the caller's stack, alive until
            // the worker has finished with it.
            std::lock_guard<std::mutex> lock(pending.mutex);
            if (--pending.left == 0) {
                pending.done.notify_all();
            }
        });
        if (!posted) {
            {
                std::lock_guard<std::mutex> lock(pending.mutex);
                --pending.left;
            }
            // The pool is stopping, so the caller runs this index itself and none is skipped.
            task(i);
        }
    }
    task(0);
    std::unique_lock<std::mutex> lock(pending.mutex);
    pending.done.wait(lock, [&pending] { return pending.left == 0; });
}

void DWorkerPool::Shutdown() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Overlapping calls join one at a time; the later one finds nothing joinable.
    std::lock_guard<std::mutex> join(m_joinMutex);
    for (std::thread& t : m_threads) {
        if (t.joinable()) {
            t.join();
        }
    }
}

void DWorkerPool::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_tasks.empty() || m_stopping; });
        if (m_tasks.empty()) {
            return;  // stopping, and nothing left to run
        }
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr;  // what the task holds goes before the next wait
        lock.lock();
    }
}

}  // namespace vtl
