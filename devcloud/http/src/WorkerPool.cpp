#include "WorkerPool.h"

namespace devcloud {
namespace http {

namespace {

class PoolQueue : public httplib::TaskQueue {
public:
    explicit PoolQueue(std::shared_ptr<WorkerPool> pool) : m_pool(std::move(pool)) {}
    void enqueue(std::function<void()> fn) override { m_pool->Enqueue(std::move(fn)); }
    void shutdown() override { m_pool->Shutdown(); }

private:
    std::shared_ptr<WorkerPool> m_pool;
};

}  // namespace

WorkerPool::WorkerPool(size_t threads) {
    m_threads.reserve(threads);
    for (size_t i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
    Shutdown();
}

httplib::TaskQueue* WorkerPool::QueueFor(const std::shared_ptr<WorkerPool>& pool) {
    return new PoolQueue(pool);
}

void WorkerPool::Enqueue(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void WorkerPool::Shutdown() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) {
        if (t.joinable())
            t.join();
    }
}

void WorkerPool::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_tasks.empty() || m_stopping; });
        if (m_tasks.empty())
            return;  // stopping, and nothing left to run
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace http
}  // namespace devcloud
