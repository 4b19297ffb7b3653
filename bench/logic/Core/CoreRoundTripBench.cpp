// Round trips per second through a real manager on the library's bus: a request posted on
// the request road, handled on the bus thread, answered, and delivered to an observer.
// Prints one figure per line.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "IZRLogic.h"
#include "ZRLogicBase.h"
#include "ZRLogicImpl.h"

namespace {

using namespace ZRLogic;

// Tags the posted event in Ask(); one type is enough because OnRequest answers whatever arrives
// without looking at it.
constexpr int kRequestType = 1002;

// The protected destructor keeps code that holds only this interface from deleting the manager
// through it.
class IBenchManager : public IZRLogic {
public:
    virtual int Ask() = 0;

protected:
    ~IBenchManager() = default;
};

// Smallest manager that makes a full round trip: Ask() posts an event with an empty filler, and
// OnRequest sets the result and passes the same event to AnswerRequest. With no work in between,
// the figure is the cost of the bus and the delivery alone.
class BenchManager : public ZRLogicBase<IBenchManager> {
public:
    using ZRLogicBase<IBenchManager>::ZRLogicBase;
    int Init() override { return 0; }
    int UnInit() override { return 0; }
    int Ask() override {
        return PostRequest<ZRLogicEvent>(kRequestType, [](ZRLogicEvent&) {});
    }
    int OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override {
        pEvent->iResult = 0;
        return AnswerRequest(refMsg, pEvent);
    }
};

// Counts responses; lets the poster wait while too many requests are in flight.
class CountingObserver : public IZRLogicObserver {
public:
    virtual ~CountingObserver() = default;
    int OnLogicEvent(ZRLogicEvent*) override {
        m_done.fetch_add(1, std::memory_order_acq_rel);
        // The mutex is touched only while a poster waits; otherwise a delivery costs just the two
        // atomic operations.
        if (m_waiting.load(std::memory_order_acquire)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cond.notify_one();
        }
        return 0;
    }
    int OnNotifyEvent(ZRLogicEvent*) override { return 0; }

    long Done() const { return m_done.load(std::memory_order_acquire); }
    // Waits until at least target responses arrived.
    void WaitDone(long target) {
        if (Done() >= target)
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waiting.store(true, std::memory_order_release);
        // Every response wakes the waiter while m_waiting is set, so the predicate sends it back
        // to sleep until the target is reached.
        m_cond.wait(lock, [&] { return Done() >= target; });
        m_waiting.store(false, std::memory_order_release);
    }

private:
    std::atomic<long> m_done{0};
    std::atomic<bool> m_waiting{false};
    std::mutex m_mutex;
    std::condition_variable m_cond;
};

// Posts count requests with at most window of them unanswered and returns round trips per second,
// or 0 when a post fails.
double RunRoundTrips(IBenchManager* pMgr, CountingObserver& obs, long count, long window) {
    // The observer's counter is never reset between runs, so progress is measured from its value
    // at the start.
    const long base = obs.Done();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        // With window 256 and nothing answered yet, i = 256 waits for base + 1, so one answer
        // makes room for one post. With window 1 each request waits for the answer to the one
        // before.
        if (i - (obs.Done() - base) >= window)
            obs.WaitDone(base + i - window + 1);
        if (pMgr->Ask() < 0) {
            std::fprintf(stderr, "request not posted\n");
            return 0;
        }
    }
    // The last requests are still in flight here; the clock may stop only once they are answered
    // too.
    obs.WaitDone(base + count);
    const std::chrono::duration<double> secs = std::chrono::steady_clock::now() - start;
    return count / secs.count();
}

}  // namespace

int main() {
    ZRLogicImpl impl([](ZRLogicImpl* pImpl, int iModuleId) {
        return ZRLogicImpl::MakeManagerRef(new BenchManager(pImpl, iModuleId));
    });
    LogicParam_t param;
    param.iLogLevel = 1;
    param.strPublicDir = "/tmp";
    impl.Init(param);
    // The cast holds because the factory above makes a BenchManager for whichever module is asked
    // for.
    auto* pMgr = static_cast<IBenchManager*>(impl.GetLogicMdl(MODULE_USER));
    CountingObserver obs;
    // Must come before the first request: WaitDone has no timeout and would wait forever for
    // responses the observer did not count.
    pMgr->AddObserver(&obs);

    RunRoundTrips(pMgr, obs, 20000, 256);  // warm-up
    std::printf("round trips per second, 256 in flight: %.0f\n", RunRoundTrips(pMgr, obs, 1000000, 256));
    std::printf("round trips per second, 4096 in flight: %.0f\n", RunRoundTrips(pMgr, obs, 1000000, 4096));
    std::printf("round trips per second, one at a time: %.0f\n", RunRoundTrips(pMgr, obs, 20000, 1));

    pMgr->RemoveObserver(&obs);
    impl.UnInit();
    return 0;
}
