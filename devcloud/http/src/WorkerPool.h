#pragma once
// WorkerPool: the threads that serve a server's connections, all made when the pool is made,
// so that a server is ready to serve as many connections at once as it has threads when it
// reports itself started (threads made on the first connections cost seconds on a loaded
// machine under a thread sanitizer). The base library's worker pool, with the task queue
// cpp-httplib's listener takes. Shutdown may be called more than once.
// Threads: Post from the listener's thread; Shutdown from the owner's, at the end.
#include <cstddef>
#include <memory>

#include <httplib.h>

#include "vtl/DWorkerPool.h"

namespace devcloud {
namespace http {

class WorkerPool : public vtl::DWorkerPool {
public:
    explicit WorkerPool(size_t threads) : vtl::DWorkerPool(threads, std::string()) {}

    // The task queue cpp-httplib's listener takes (and deletes when it stops): it hands its
    // tasks to this pool, and its shutdown ends the pool.
    static httplib::TaskQueue* QueueFor(const std::shared_ptr<WorkerPool>& pool);
};

}  // namespace http
}  // namespace devcloud
