/*
 * Stress tests that drive one organisation tree from several threads with no locking of their own,
 * so they depend on the tree's own synchronisation. The first runs three writers against three
 * readers, then checks the settled tree after the joins. The second keeps clearing the tree while
 * another thread fills it, and checks the ids afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DeviceManager/OrganizationManager.h"

using ZRLogic::ChannelInfo_t;
using ZRLogic::GroupInfo_t;
using ZRLogic::OrganizationManager;

// Writers add channels and change their states while readers look them up; every record a
// reader sees must be whole (its name matches its key), and the final tree holds every channel.
TEST(OrganizationManagerThreads, ConcurrentReadersAndWriters) {
    OrganizationManager tree;
    GroupInfo_t g1, g2;
    const int64_t d1 = tree.AddGroup(g1);
    const int64_t d2 = tree.AddGroup(g2);
    constexpr int kWriters = 3;
    constexpr int kPerWriter = 300;
    std::atomic<int> writersDone{0};
    std::atomic<int> torn{0};

    // The name is derived from the key, for example "DEV1" and 7 give "DEV1#7", so a record mixing
    // two channels shows up as a mismatch.
    auto nameOf = [](const std::string& serial, int number) { return serial + "#" + std::to_string(number); };

    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        // w is copied because the loop changes it; everything else is captured by reference and
        // outlives the joins.
        threads.emplace_back([&, w] {
            const std::string serial = "DEV" + std::to_string(w);
            for (int i = 0; i < kPerWriter; ++i) {
                ChannelInfo_t c;
                c.strDeviceId = serial;
                c.iChannelId = i;
                c.strChannelName = nameOf(serial, i);
                // Spreads channels over both groups and both rights: i = 3 goes to d1 as "Alarm",
                // i = 4 to d2 as "Real".
                const int64_t uid = tree.AddChannel((i % 2) ? d1 : d2, (i % 3) ? "Real" : "Alarm", c);
                tree.SetChannelOnline(uid, i, (i % 5) != 0);
                tree.SetAlarmNew(uid, (i % 2) == 0, i);
                tree.SetChannelPlay(uid, true);
            }
            writersDone.fetch_add(1);
        });
    }
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([&, r] {
            while (writersDone.load() < kWriters) {
                std::vector<ChannelInfo_t> list;
                const std::string serial = "DEV" + std::to_string(r);
                tree.FindChannel(nullptr, &list, serial.c_str(), nullptr);
                for (const auto& c : list) {
                    if (c.strChannelName != nameOf(c.strDeviceId, c.iChannelId)) {
                        torn.fetch_add(1);
                    }
                }
                std::vector<int64_t> real;
                tree.GetRealChannelList(&real);
                for (int64_t uid : real) {
                    // The results of these lookups are ignored; they only add contention with the
                    // writers.
                    tree.HasChannelRight(-1, uid, "Real");
                    ChannelInfo_t c;
                    tree.GetChannelInfo(uid, &c);
                }
                tree.GetDeviceEncryptMode(serial.c_str());
                tree.GetChannelCount();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(torn.load(), 0);
    // Each writer has its own serial and numbers 0 to 299, so no keys collide and 3 * 300 = 900
    // channels remain.
    EXPECT_EQ(tree.GetChannelCount(), kWriters * kPerWriter);
    std::vector<ChannelInfo_t> all;
    tree.FindChannel(nullptr, &all, nullptr, nullptr);
    EXPECT_EQ(all.size(), static_cast<size_t>(kWriters * kPerWriter));
    for (const auto& c : all) {
        EXPECT_EQ(c.strChannelName, nameOf(c.strDeviceId, c.iChannelId));
        EXPECT_TRUE(c.bPlay);
    }
}

// Clear racing with additions leaves a consistent tree: ids never repeat.
TEST(OrganizationManagerThreads, ClearWhileAddingNeverReusesIds) {
    OrganizationManager tree;
    std::atomic<bool> stop{false};
    // Needs no lock: only the adder appends, and it is read after the join.
    std::vector<int64_t> seen;
    std::thread adder([&] {
        for (int i = 0; i < 2000; ++i) {
            GroupInfo_t g;
            const int64_t d = tree.AddGroup(g);
            ChannelInfo_t c;
            c.strDeviceId = "S";
            c.iChannelId = i;
            // Clear may run between the two adds, yet the final check still demands a larger id
            // from this call.
            seen.push_back(tree.AddChannel(d, "Real", c));
        }
        stop = true;
    });
    std::thread clearer([&] {
        while (!stop.load()) {
            tree.Clear();
            std::vector<int64_t> real;
            tree.GetRealChannelList(&real);
        }
    });
    adder.join();
    clearer.join();
    // Strictly increasing ids rule out repeats without comparing every pair.
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GT(seen[i], seen[i - 1]);
    }
}
