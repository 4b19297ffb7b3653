/*
 * Runs a mutex, its scoped guard and an atomic counter through single-thread and many-thread
 * checks. The owning thread can take the mutex again, so whether it is free is asked with TryLock
 * from a second thread. The many-thread tests join their workers before they read the shared
 * results.
 */
#include "vtl/DMutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "vtl/DAtomic.h"

namespace {

using vtl::DAtomic;
using vtl::DMutex;
using vtl::DMutexGuard;

TEST(DMutexTest, IsRecursive) {
    DMutex m;
    m.Lock();
    {
        DMutexGuard again(m);
        DMutexGuard third(&m);
        EXPECT_TRUE(m.TryLock());
        m.Unlock();
    }
    m.Unlock();
    // Four acquisitions have met four releases here; one left over would make this TryLock fail.
    std::thread other([&] {
        EXPECT_TRUE(m.TryLock());
        m.Unlock();
    });
    other.join();
}

TEST(DMutexTest, GuardHoldsTheLockForItsLifetime) {
    DMutex m;
    {
        DMutexGuard g(m);
        // Tried on another thread, because the owner's own TryLock would succeed.
        std::thread other([&] { EXPECT_FALSE(m.TryLock()); });
        other.join();
    }
    std::thread other([&] {
        EXPECT_TRUE(m.TryLock());
        m.Unlock();
    });
    other.join();
    DMutexGuard none(static_cast<DMutex*>(nullptr));  // a null mutex is allowed
}

TEST(DMutexTest, SerialisesWritersOnManyThreads) {
    DMutex m;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                DMutexGuard g(m);
                DMutexGuard nested(m);
                // A plain long: only the lock keeps increments from being lost.
                ++counter;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8L * 10000);
}

TEST(DAtomicTest, StartsAtZeroAndCountsOnManyThreads) {
    DAtomic a;
    EXPECT_EQ(a.Get(), 0);
    EXPECT_EQ(a.Inc(), 1);
    EXPECT_EQ(a.Dec(), 0);
    a.Set(10);
    EXPECT_EQ(a.Get(), 10);
    a.Set(0);
    std::vector<std::thread> threads;
    std::vector<std::vector<int>> got(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Each thread appends to its own got[t], and got is sized beforehand, so no lock is
            // needed.
            for (int i = 0; i < 5000; ++i)
                got[t].push_back(a.Inc());
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(a.Get(), 40000);
    // Every value from 1 to 40000 was handed out exactly once.
    std::vector<bool> seen(40001, false);
    for (auto& v : got) {
        for (int x : v) {
            ASSERT_FALSE(seen[x]) << x;
            seen[x] = true;
        }
    }
}

}  // namespace
