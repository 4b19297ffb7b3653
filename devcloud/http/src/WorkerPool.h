#pragma once
// WorkerPool: the threads that serve a server's connections, all made when the pool is made,
// so that a server is ready to serve as many connections at once as it has threads when it
// reports itself started (threads made on the first connections cost seconds on a loaded
// machine under a thread sanitizer). The base library's worker pool: the server posts each
// connection there once it has a place (GuardedHttpServer's waiting room). Shutdown may be
// called more than once.
// Threads: Post from the waiting room's thread; Shutdown from the owner's, at the end, or from
// the listener's as it stops.
#include <cstddef>
#include <string>

#include "vtl/DWorkerPool.h"

namespace devcloud {
namespace http {

class WorkerPool : public vtl::DWorkerPool {
public:
    explicit WorkerPool(size_t threads) : vtl::DWorkerPool(threads, std::string()) {}
};

}  // namespace http
}  // namespace devcloud
