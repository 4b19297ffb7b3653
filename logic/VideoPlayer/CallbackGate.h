#pragma once
// CallbackGate: which contexts have a callback delivery in progress, on which thread. A
// dispatch enters the gate for a context (while the registry still holds the context) before
// it calls the context's function and leaves it afterwards; removing a context waits until no
// other thread is inside the gate for it, so a receiver is never called once its removal has
// returned. Deliveries on the waiting thread itself (removal from inside a callback) are not
// waited for.
// Threads: any.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ZRLogic {

class CallbackGate {
public:
    void Enter(const void* pContext);
    void Leave(const void* pContext);
    // Returns when no thread other than the caller is inside the gate for the context.
    void WaitIdle(const void* pContext);

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<std::pair<const void*, std::thread::id>> m_vecInside;
};

}  // namespace ZRLogic
