#pragma once
// A thread that calls heartbeat() in a loop until stopped.
// heartbeat() returns true when it did work (called again at once) and false when
// idle; then the thread waits on a condition until Wake(), SignalStop()/Stop() or the
// idle interval passes. There is never a fixed sleep between busy steps.
#include <memory>
#include <string>

namespace vtl {

class DThread {
public:
    DThread();
    virtual ~DThread();  // must be stopped by the derived class before its members go
    DThread(const DThread&) = delete;
    DThread& operator=(const DThread&) = delete;

    void SetThreadName(const char* name);  // before Start
    void SetIdleWaitMs(int ms);            // longest idle wait; default 1000 ms

    virtual int Start();        // 0 on success, -1 when already running
    virtual void SignalStop();  // any thread; asks the loop to end and wakes it
    virtual void Stop();        // SignalStop, then join (no-op on the thread itself or when not running)

    void Wake();  // any thread: there is new work; the next heartbeat runs at once
    bool IsRunning() const;
    bool IsStopping() const;  // true once a stop was asked for

protected:
    virtual void run();        // the loop; calls heartbeat
    virtual bool heartbeat();  // one step; default does nothing and returns false

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vtl
