// Message bus throughput: one thread posts N messages (each a new reference-counted
// message), the bus worker hands them to a handler. Prints one figure per line:
// messages per second from the first post to the last delivery, per run, then the best.
// Usage: vtl_msgbus_bench [messages per run] [runs] [posting threads]
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "vtl/DMsgBus.h"

namespace {

class CountingHandler : public vtl::DMsgHandler {
public:
    int HandleMsg(vtl::DRef<vtl::DMsg>& msg) override {
        sum += msg->GetType();
        if (++handled == target) {
            std::lock_guard<std::mutex> l(lock);
            done = true;
            cond.notify_all();
        }
        return 0;
    }

    long target = 0;
    long handled = 0;  // worker thread only
    long sum = 0;
    std::mutex lock;
    std::condition_variable cond;
    bool done = false;
};

}  // namespace

int main(int argc, char** argv) {
    long perRun = argc > 1 ? std::atol(argv[1]) : 2000000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    int posters = argc > 3 ? std::atoi(argv[3]) : 1;
    if (perRun <= 0 || runs <= 0 || posters <= 0) {
        std::fprintf(stderr, "usage: %s [messages per run] [runs] [posting threads]\n", argv[0]);
        return 2;
    }
    double best = 0;
    for (int run = 0; run < runs; ++run) {
        vtl::DMsgBus bus(1, 0xFFFF);
        vtl::DRef<CountingHandler> h(new CountingHandler);
        h->target = perRun;
        unsigned id = bus.AddHandler(h);
        bus.Start();

        auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int p = 0; p < posters; ++p) {
            long share = perRun / posters + (p < perRun % posters ? 1 : 0);
            threads.emplace_back([&bus, id, share] {
                for (long i = 0; i < share; ++i) {
                    bus.PushMsg(vtl::DRef<vtl::DMsg>(new vtl::DMsg(static_cast<int>(i & 0xFF), 0, id)), 0);
                }
            });
        }
        {
            std::unique_lock<std::mutex> l(h->lock);
            h->cond.wait(l, [&] { return h->done; });
        }
        auto end = std::chrono::steady_clock::now();
        for (auto& t : threads)
            t.join();
        bus.Stop();
        bus.DelHandler(h);

        double secs = std::chrono::duration<double>(end - start).count();
        double rate = static_cast<double>(perRun) / secs;
        if (rate > best)
            best = rate;
        std::printf("run %d: %ld messages, %d posting thread(s), %.0f messages/s\n", run + 1, perRun, posters,
                    rate);
    }
    std::printf("best: %.0f messages/s\n", best);
    return 0;
}
