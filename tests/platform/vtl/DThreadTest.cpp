/*
 * Tests the heartbeat loop of DThread and the shared workers of DWorkerPool. A StepThread hands
 * each heartbeat to a function given by the test: true asks for another beat at once, false lets
 * the thread idle until a wake, a stop or the end of the idle wait. The tests follow the other
 * thread through atomics, Gate and Eventually. An idle wait of an hour makes sure that a beat seen
 * in time was not caused by the timeout.
 */
#include "vtl/DThread.h"
#include "vtl/DWorkerPool.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestWait.h"

namespace {

using vtltest::Eventually;
using vtltest::Gate;

// Runs a step function on each heartbeat.
class StepThread : public vtl::DThread {
public:
    explicit StepThread(std::function<bool(StepThread&)> step) : m_step(std::move(step)) {}
    // The thread must end here, while m_step and the heartbeat override still exist; in the base
    // destructor the derived part is already gone.
    ~StepThread() override { Stop(); }

    std::atomic<int> beats{0};

protected:
    bool heartbeat() override {
        ++beats;
        return m_step(*this);
    }

private:
    std::function<bool(StepThread&)> m_step;
};

constexpr int kHour = 3600 * 1000;

TEST(DThreadTest, BusyHeartbeatRunsAgainAtOnceWithoutAWake) {
    std::atomic<int> work{1000};
    Gate idle;
    // Declared after the locals its function captures, so it is destroyed, and its thread stopped,
    // before they are.
    StepThread t([&](StepThread&) {
        if (work.load() > 0) {
            --work;
            return true;
        }
        idle.Open();
        return false;
    });
    t.SetIdleWaitMs(kHour);  // an idle wait would hold the test for an hour
    ASSERT_EQ(t.Start(), 0);
    ASSERT_TRUE(idle.Wait());
    EXPECT_EQ(work.load(), 0);
    // A thousand beats each took one unit and returned true; one more found nothing left and
    // opened the gate.
    EXPECT_EQ(t.beats.load(), 1001);
    t.Stop();
    EXPECT_FALSE(t.IsRunning());
}

TEST(DThreadTest, WakeRunsTheNextHeartbeatAtOnce) {
    std::atomic<int> pending{0};
    std::atomic<int> done{0};
    StepThread t([&](StepThread&) {
        if (pending.load() > 0) {
            --pending;
            ++done;
            return true;
        }
        return false;
    });
    t.SetIdleWaitMs(kHour);
    t.Start();
    for (int round = 1; round <= 20; ++round) {
        ++pending;
        // The work is added before the wake, so the beat that follows finds it. The thread may
        // still be on its way into the idle wait from the last round, and a wake at that moment
        // must not be lost, or the round would run out of time.
        t.Wake();
        ASSERT_TRUE(Eventually([&] { return done.load() == round; })) << "round " << round;
    }
    t.Stop();
}

TEST(DThreadTest, StopWakesAnIdleThreadAndJoins) {
    Gate idle;
    StepThread t([&](StepThread&) {
        idle.Open();
        return false;
    });
    t.SetIdleWaitMs(kHour);
    t.Start();
    ASSERT_TRUE(idle.Wait());
    EXPECT_TRUE(t.IsRunning());
    EXPECT_FALSE(t.IsStopping());
    t.Stop();
    EXPECT_TRUE(t.IsStopping());
    EXPECT_FALSE(t.IsRunning());
    t.Stop();  // a second Stop does nothing
}

TEST(DThreadTest, IdleThreadStillBeatsAfterTheIdleInterval) {
    StepThread t([](StepThread&) { return false; });
    t.SetIdleWaitMs(1);
    t.Start();
    EXPECT_TRUE(Eventually([&] { return t.beats.load() >= 5; }));
    t.Stop();
}

TEST(DThreadTest, StopFromInsideTheThreadDoesNotDeadlock) {
    std::atomic<int> steps{0};
    StepThread t([&](StepThread& self) {
        // A thread cannot join itself, so this call only marks the end of the loop. The step still
        // returns true, yet no fourth beat may follow.
        if (++steps == 3)
            self.Stop();
        return true;
    });
    t.Start();
    ASSERT_TRUE(Eventually([&] { return !t.IsRunning(); }));
    EXPECT_EQ(steps.load(), 3);
    t.Stop();  // joins the ended thread
}

TEST(DThreadTest, SignalStopEndsTheLoopAndStartRunsItAgain) {
    StepThread t([](StepThread&) { return false; });
    t.SetIdleWaitMs(kHour);
    ASSERT_EQ(t.Start(), 0);
    EXPECT_EQ(t.Start(), -1) << "already running";
    t.SignalStop();
    // The end has to be awaited before the next Start, which is refused with -1 while the thread
    // runs.
    ASSERT_TRUE(Eventually([&] { return !t.IsRunning(); }));
    // The count carries on across runs, so the second run is recognised by a beat beyond this
    // value.
    int before = t.beats.load();
    ASSERT_EQ(t.Start(), 0);
    EXPECT_FALSE(t.IsStopping());
    ASSERT_TRUE(Eventually([&] { return t.beats.load() > before; }));
    t.Stop();
}

TEST(DThreadTest, ThreadCarriesItsName) {
    std::string seen;
    std::mutex lock;
    Gate named;
    StepThread t([&](StepThread&) {
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof(buf));
        {
            std::lock_guard<std::mutex> l(lock);
            seen = buf;
        }
        named.Open();
        return false;
    });
    t.SetThreadName("OrgLoaderWithALongName");
    t.Start();
    ASSERT_TRUE(named.Wait());
    t.Stop();
    std::lock_guard<std::mutex> l(lock);
    // Linux keeps 15 characters of a thread name plus the terminator, which leaves
    // "OrgLoaderWithAL" here.
    EXPECT_EQ(seen, std::string("OrgLoaderWithALongName").substr(0, 15));
}

TEST(DThreadTest, StopWithoutStartIsHarmless) {
    StepThread t([](StepThread&) { return false; });
    EXPECT_FALSE(t.IsRunning());
    t.Stop();
    EXPECT_FALSE(t.IsRunning());
}

// Each round's tasks wait for one another, so they only finish when they run at once; the
// workers are the same few threads in every round (none is made per round).
TEST(DWorkerPoolTest, RunTogetherRunsTheTasksAtOnceOnTheSameWorkersEveryRound) {
    vtl::DWorkerPool pool(3, "PoolTest");
    EXPECT_EQ(pool.Threads(), 3u);
    std::mutex lock;
    std::condition_variable changed;
    std::set<std::thread::id> workers;
    bool allMet = true;
    for (int round = 0; round < 20; ++round) {
        int arrived = 0;
        std::vector<std::thread::id> ran(4);
        pool.RunTogether(4, [&](size_t i) {
            std::unique_lock<std::mutex> l(lock);
            ran[i] = std::this_thread::get_id();
            ++arrived;
            changed.notify_all();
            // Waiting gives up the lock so the other tasks can arrive. If the tasks ran one after
            // another, the first would wait out the limit with arrived at 1 and clear allMet.
            if (!changed.wait_for(l, vtltest::kLimit, [&] { return arrived == 4; })) {
                allMet = false;
            }
        });
        std::lock_guard<std::mutex> l(lock);
        ASSERT_TRUE(allMet) << "round " << round << ": the tasks did not run at once";
        // The caller takes task 0 itself, so three workers are enough for four tasks at once.
        EXPECT_EQ(ran[0], std::this_thread::get_id());
        for (size_t i = 1; i < ran.size(); ++i) {
            EXPECT_NE(ran[i], std::this_thread::get_id());
            workers.insert(ran[i]);
        }
    }
    // The set gathers the ids of all 20 rounds, 60 worker tasks in total, and still holds only
    // three.
    EXPECT_EQ(workers.size(), 3u);
}

TEST(DWorkerPoolTest, AfterShutdownNothingIsQueuedAndRunTogetherRunsOnTheCaller) {
    vtl::DWorkerPool pool(2, "");
    std::atomic<int> queued{0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(pool.Post([&] { ++queued; }));
    }
    pool.Shutdown();
    EXPECT_EQ(queued.load(), 5);  // what was queued ran before the workers ended
    EXPECT_FALSE(pool.Post([&] { ++queued; }));
    std::vector<std::thread::id> ran(3);
    // With the workers gone, the call still runs each task, now on the calling thread.
    pool.RunTogether(3, [&](size_t i) { ran[i] = std::this_thread::get_id(); });
    for (const std::thread::id& id : ran) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
    pool.Shutdown();
    EXPECT_EQ(queued.load(), 5);
}

}  // namespace
