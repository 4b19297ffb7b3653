// The restart back-off of the push client and the timer that runs the delayed restart.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "PushManager/PushRestartBackoff.h"
#include "PushManager/PushRestartTimer.h"

namespace {

using ZRLogic::PushRestartBackoff;
using ZRLogic::PushRestartTimer;

TEST(PushRestartBackoffTest, DoublesUpToTheCeilingAndStartsAgainAfterReset) {
    struct Case {
        int first;
        int max;
        std::vector<int> delays;
    };
    // In the second row 800 would double to 1600 and is cut to 1000. Rows run past the ceiling to
    // show that the delay stays there.
    const Case cases[] = {
        {100, 1600, {100, 200, 400, 800, 1600, 1600, 1600}},
        {100, 1000, {100, 200, 400, 800, 1000, 1000}},
        {50, 50, {50, 50, 50}},
        {0, 10, {1, 2, 4, 8, 10}},    // a first delay of 0 would spin: at least 1 ms
        {300, 100, {300, 300, 300}},  // a ceiling below the first delay is the first delay
    };
    for (const Case& c : cases) {
        // A new object for each row, so no delay carries over from the row before.
        PushRestartBackoff backoff(c.first, c.max);
        std::vector<int> got;
        for (size_t i = 0; i < c.delays.size(); ++i)
            got.push_back(backoff.NextDelayMs());
        EXPECT_EQ(got, c.delays) << "first " << c.first << " max " << c.max;
        backoff.Reset();
        EXPECT_EQ(backoff.NextDelayMs(), c.delays[0]);
    }
}

TEST(PushRestartBackoffTest, DefaultsAreBounded) {
    PushRestartBackoff backoff;
    int last = 0;
    // Fifty doublings without a ceiling would overflow an int, even from 1 ms.
    for (int i = 0; i < 50; ++i)
        last = backoff.NextDelayMs();
    EXPECT_EQ(last, PushRestartBackoff::kMaxDelayMs);
}

// Lets the test thread wait for actions that run on the timer's thread; the mutex guards the count
// on both sides.
class Counter {
public:
    void Hit() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_hits;
        m_cond.notify_all();
    }
    bool WaitFor(int n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is checked before sleeping, so a hit that came earlier is not missed.
        // Returns false after ten seconds, which keeps a broken timer from hanging the run.
        return m_cond.wait_for(lock, std::chrono::seconds(10), [&] { return m_hits >= n; });
    }
    int Hits() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hits;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    int m_hits = 0;
};

TEST(PushRestartTimerTest, RunsTheActionOnceOnItsOwnThread) {
    PushRestartTimer timer;
    Counter counter;
    std::atomic<bool> otherThread{false};
    const auto caller = std::this_thread::get_id();
    timer.Schedule(5, [&] {
        // Stored before Hit, so the value is in place once WaitFor returns.
        otherThread = std::this_thread::get_id() != caller;
        counter.Hit();
    });
    ASSERT_TRUE(counter.WaitFor(1));
    timer.Cancel();  // nothing pending: returns at once
    EXPECT_EQ(counter.Hits(), 1);
    EXPECT_TRUE(otherThread.load());
}

TEST(PushRestartTimerTest, ALaterScheduleReplacesThePendingAction) {
    PushRestartTimer timer;
    Counter first;
    Counter second;
    // A minute is far longer than the ten-second wait, so this action can't come due during a
    // passing test.
    timer.Schedule(60000, [&] { first.Hit(); });
    timer.Schedule(1, [&] { second.Hit(); });
    ASSERT_TRUE(second.WaitFor(1));
    timer.Cancel();
    EXPECT_EQ(first.Hits(), 0);
}

TEST(PushRestartTimerTest, CancelDropsThePendingActionAndWaitsForARunningOne) {
    PushRestartTimer timer;
    Counter dropped;
    timer.Schedule(60000, [&] { dropped.Hit(); });
    timer.Cancel();

    Counter started;
    std::atomic<bool> finished{false};
    timer.Schedule(0, [&] {
        // Signals before the sleep, so that Cancel is called while the action is still running;
        // finished turns true only if Cancel waits out the 50 ms.
        started.Hit();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
    });
    ASSERT_TRUE(started.WaitFor(1));
    timer.Cancel();
    EXPECT_TRUE(finished.load());  // Cancel returned only after the running action
    EXPECT_EQ(dropped.Hits(), 0);
}

TEST(PushRestartTimerTest, AnActionMayScheduleTheNextOne) {
    PushRestartTimer timer;
    Counter counter;
    // A named std::function, so the lambda can schedule itself. Schedule is called here from
    // inside a running action and therefore must not wait for that action to end. Hits 1 and 2
    // schedule another run, hit 3 does not.
    std::function<void()> again = [&] {
        counter.Hit();
        if (counter.Hits() < 3)
            timer.Schedule(1, again);
    };
    timer.Schedule(1, again);
    ASSERT_TRUE(counter.WaitFor(3));
    // Cancelling first means no action can change the count while it is compared.
    timer.Cancel();
    EXPECT_EQ(counter.Hits(), 3);
}

}  // namespace
