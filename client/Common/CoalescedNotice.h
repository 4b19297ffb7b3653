#pragma once
// A notice that one thread raises many times in a burst and another thread takes: only the
// first raise after the last take asks for a wake-up, so a burst of notifications (a load sends
// one per channel, 100,000 in a few hundred milliseconds) costs the receiving thread one queued
// call instead of one each. Whoever takes the notice does so before acting on it, so a raise
// that comes while it acts wakes it again.
// Threads: Raise on any thread (the logic library's bus thread), Take on the receiving thread.
#include <atomic>

class CoalescedNotice {
public:
    // True when the notice was not raised yet: the caller wakes the receiver.
    bool Raise() { return !m_raised.exchange(true, std::memory_order_acq_rel); }
    void Take() { m_raised.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_raised{false};
};
