#pragma once
// ThreadReaper: finishes the SDK's stopped worker threads in the background, so that no stop
// called on a caller's (GUI) thread waits for a worker to notice it: the owner tells the worker
// to stop, closes its DeliveryGate and hands the thread here. The workers look at their stop
// flags at least every few hundred milliseconds whatever the network does; the reaper joins them
// one after another, and at the end of the process joins what is left.
// Threads: Take from any thread.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zrsdk {

class ThreadReaper {
public:
    static ThreadReaper& Instance();
    ~ThreadReaper();

    // Joins `worker` later on the reaper's thread (nothing for a thread that is not joinable).
    void Take(std::thread worker);
    // Waits until every thread taken so far was joined (tests).
    void Drain();

private:
    ThreadReaper();
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::thread> m_workers;
    int m_iJoining = 0;
    bool m_bEnd = false;
    std::thread m_thread;
};

}  // namespace zrsdk
