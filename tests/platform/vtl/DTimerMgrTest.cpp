/*
 * Runs DTimerMgr against real time: timers are created with a handler, started with a period,
 * paused, restarted and destroyed while the callbacks arrive on another thread. CountingHandler
 * records the calls and can run a hook inside them, which lets a test hold a callback open or call
 * the manager from within it. Once PauseTimer or DestroyTimer has returned to another thread, no
 * callback of that timer may be running or follow. Handlers have to outlive their timers, hence
 * the order of the locals.
 */
#include "vtl/DTimerMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "TestWait.h"

namespace {

using vtl::DTimerMgr;
using vtltest::Eventually;
using vtltest::Gate;

class CountingHandler : public vtl::DTimerHandler {
public:
    void OnTimer(int timerId) override {
        lastId = timerId;
        // Only ever cleared, so a single callback on the test's thread is enough to fail the
        // check.
        if (std::this_thread::get_id() == testThread)
            offTestThread = false;
        if (hook)
            hook(timerId);
        // Counted last: a test that sees the new count knows that lastId is set and the hook has
        // returned.
        ++calls;
    }

    std::atomic<int> calls{0};
    std::atomic<int> lastId{0};
    std::atomic<bool> offTestThread{true};
    // Taken where the handler is constructed, which is the thread of the test.
    std::thread::id testThread = std::this_thread::get_id();
    std::function<void(int)> hook;  // set before the timer starts
};

TEST(DTimerMgrTest, StartedTimerFiresEveryPeriodOnItsOwnThread) {
    CountingHandler h;  // outlives the manager's thread
    DTimerMgr mgr;
    int id = mgr.CreateTimer(&h);
    ASSERT_GT(id, 0);
    ASSERT_EQ(mgr.StartTimer(id, 5), 0);
    ASSERT_TRUE(Eventually([&] { return h.calls.load() >= 5; }));
    EXPECT_EQ(h.lastId.load(), id);
    EXPECT_TRUE(h.offTestThread.load());
    EXPECT_EQ(mgr.DestroyTimer(id), 0);
}

TEST(DTimerMgrTest, BadArgumentsAreRefused) {
    CountingHandler h;  // outlives the manager's thread
    DTimerMgr mgr;
    EXPECT_EQ(mgr.CreateTimer(nullptr), -1);
    int id = mgr.CreateTimer(&h);
    int second = mgr.CreateTimer(&h);
    EXPECT_GT(id, 0);
    EXPECT_GT(second, 0);
    EXPECT_NE(id, second);
    EXPECT_EQ(mgr.StartTimer(id, 0), -1);
    // Both ids are positive, so this sum is larger than either and names no timer made here.
    EXPECT_EQ(mgr.StartTimer(id + second + 100, 10), -1);
    EXPECT_EQ(mgr.PauseTimer(id + second + 100), -1);
    EXPECT_EQ(mgr.DestroyTimer(id + second + 100), -1);
    EXPECT_EQ(mgr.DestroyTimer(id), 0);
    EXPECT_EQ(mgr.DestroyTimer(id), -1) << "already destroyed";
    EXPECT_EQ(mgr.StartTimer(id, 10), -1);
    EXPECT_EQ(mgr.DestroyTimer(second), 0);
}

TEST(DTimerMgrTest, PausedTimerStaysQuietUntilStartedAgain) {
    CountingHandler h;  // outlives the manager's thread
    DTimerMgr mgr;
    int id = mgr.CreateTimer(&h);
    mgr.StartTimer(id, 2);
    ASSERT_TRUE(Eventually([&] { return h.calls.load() >= 2; }));
    ASSERT_EQ(mgr.PauseTimer(id), 0);
    int paused = h.calls.load();  // no callback is in flight once PauseTimer returned
    // Fifteen periods of 2 ms, enough for a timer that still ran to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(h.calls.load(), paused);
    mgr.StartTimer(id, 2);
    EXPECT_TRUE(Eventually([&] { return h.calls.load() >= paused + 2; }));
    mgr.DestroyTimer(id);
}

TEST(DTimerMgrTest, TimersRunSideBySide) {
    CountingHandler fast, slow;
    DTimerMgr mgr;
    int a = mgr.CreateTimer(&fast);
    int b = mgr.CreateTimer(&slow);
    mgr.StartTimer(a, 1);
    mgr.StartTimer(b, 20);
    // Both tick, the fast one far more often; a loaded machine may hold the manager's thread
    // back for whole periods, so the counts are waited for rather than compared at one moment.
    EXPECT_TRUE(Eventually([&] {
        // The slow count is read first, so a fast tick between the two reads can only help. With s
        // = 2 the fast timer needs 4 ticks, far below the nominal 20 to 1.
        const int s = slow.calls.load();
        return s >= 2 && fast.calls.load() >= 2 * s;
    }));
    EXPECT_EQ(fast.lastId.load(), a);
    EXPECT_EQ(slow.lastId.load(), b);
    mgr.DestroyTimer(a);
    mgr.DestroyTimer(b);
}

TEST(DTimerMgrTest, DestroyWaitsForTheCallbackInFlight) {
    CountingHandler h;  // outlives the manager's thread
    DTimerMgr mgr;
    Gate entered, release;
    std::atomic<bool> finished{false};
    h.hook = [&](int) {
        // Only the first callback blocks; a later one would return at once.
        if (entered.IsOpen())
            return;
        entered.Open();
        release.Wait();
        finished = true;
    };
    int id = mgr.CreateTimer(&h);
    mgr.StartTimer(id, 1);
    ASSERT_TRUE(entered.Wait());
    std::atomic<bool> returned{false};
    std::thread destroyer([&] {
        EXPECT_EQ(mgr.DestroyTimer(id), 0);
        EXPECT_TRUE(finished.load());
        returned = true;
    });
    // Gives the other thread time to enter DestroyTimer, which must not return while the callback
    // sits in release.Wait().
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load());
    release.Open();
    destroyer.join();
    int after = h.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(h.calls.load(), after) << "no callback after DestroyTimer";
}

TEST(DTimerMgrTest, CallbackMayPauseRestartAndDestroyItsOwnTimer) {
    CountingHandler h;  // outlives the manager's thread
    DTimerMgr mgr;
    int id = mgr.CreateTimer(&h);
    std::atomic<int> seen{0};
    // First tick: pause and restart with another period; third tick: destroy.
    h.hook = [&](int timerId) {
        int n = ++seen;
        if (n == 1) {
            EXPECT_EQ(mgr.PauseTimer(timerId), 0);
            EXPECT_EQ(mgr.StartTimer(timerId, 3), 0);
        } else if (n == 3) {
            EXPECT_EQ(mgr.DestroyTimer(timerId), 0);
        }
    };
    mgr.StartTimer(id, 1);
    ASSERT_TRUE(Eventually([&] { return h.calls.load() == 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(h.calls.load(), 3);
    // The third callback has already destroyed the timer, so its id is unknown now.
    EXPECT_EQ(mgr.DestroyTimer(id), -1);
}

TEST(DTimerMgrTest, ProcessWideInstanceIsOneObject) {
    DTimerMgr* a = DTimerMgr::instance();
    DTimerMgr* b = DTimerMgr::instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    CountingHandler h;
    int id = a->CreateTimer(&h);
    a->StartTimer(id, 1);
    // An EXPECT, not an ASSERT, so that a failure still reaches DestroyTimer below. The shared
    // manager lives on after this test while h does not, and a timer left running would call a
    // dead handler.
    EXPECT_TRUE(Eventually([&] { return h.calls.load() >= 1; }));
    a->DestroyTimer(id);
}

}  // namespace
