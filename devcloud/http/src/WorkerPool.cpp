/*
 * Lets httplib run its tasks on a shared WorkerPool.
 */
#include "WorkerPool.h"

namespace devcloud {
namespace http {

namespace {

class PoolQueue : public httplib::TaskQueue {
public:
    explicit PoolQueue(std::shared_ptr<WorkerPool> pool) : m_pool(std::move(pool)) {}
    void enqueue(std::function<void()> fn) override { m_pool->Post(std::move(fn)); }
    void shutdown() override { m_pool->Shutdown(); }

private:
    std::shared_ptr<WorkerPool> m_pool;
};

}  // namespace

// The caller owns the returned adapter, whose shared pointer keeps the pool alive while the
// adapter exists.
httplib::TaskQueue* WorkerPool::QueueFor(const std::shared_ptr<WorkerPool>& pool) {
    return new PoolQueue(pool);
}

}  // namespace http
}  // namespace devcloud
