#pragma once
// The loop both REST benchmarks share: one request sent over and over from several threads
// for a while, and the requests per second printed one figure per line.
//
// Threads: the calling thread starts and joins the workers; `send` runs on every worker
// thread at once and must be safe for that.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace restbench {

// Calls send from `threads` threads in a loop for `seconds`; returns the calls per second.
inline double CallsPerSecond(const std::function<void()>& send, int threads, double seconds) {
    std::atomic<bool> stop{false};
    std::atomic<long> done{0};
    std::vector<std::thread> workers;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                send();
                done.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(done.load()) / elapsed;
}

// A short warm-up run (connections and caches), then "<name>_<threads>_threads <rate>" for 1, 4
// and 8 threads, `seconds` each.
inline void PrintRates(const char* name, const std::function<void()>& send, double seconds) {
    CallsPerSecond(send, 1, 0.3);
    for (int threads : {1, 4, 8}) {
        const double rate = CallsPerSecond(send, threads, seconds);
        std::printf("%s_%d_threads %.0f\n", name, threads, rate);
        std::fflush(stdout);
    }
}

}  // namespace restbench
