// The waiting room's counts as its thread works: a guest is in the counts from the moment it
// enters until it leaves, also while the room's thread is busy with another (here: offering a
// place that the owner is slow to decide on).

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "GuardedTestServer.h"
#include "WaitingRoom.h"

namespace devcloud {
namespace http {
namespace {

// The other ends of the room's guests, closed at the end.
struct Peers {
    ~Peers() {
        for (int fd : fds)
            close(fd);
    }
    // A connected pair: the room's end is returned, the peer's kept; -1 on failure.
    int Pair() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
            return -1;
        fds.push_back(ends[1]);
        return ends[0];
    }
    std::vector<int> fds;
};

TEST(WaitingRoomTest, GuestsStayCountedWhileThePlaceOfferIsUnderWay) {
    std::mutex lock;
    std::condition_variable changed;
    bool offering = false;
    bool decide = false;
    WaitingRoom::Settings settings;
    settings.deadlineMs = 60000;
    settings.placeWaitMs = 60000;
    std::vector<int> refused;
    WaitingRoom room(
        [] { return size_t{100}; }, settings,
        [&](WaitingRoom::Guest&) {
            std::unique_lock<std::mutex> held(lock);
            offering = true;
            changed.notify_all();
            changed.wait(held, [&] { return decide; });
            return false;  // no place
        },
        [&](WaitingRoom::Guest& guest) {
            refused.push_back(guest.fd);
            close(guest.fd);
        });
    Peers peers;
    const int whole = peers.Pair();
    ASSERT_GE(whole, 0);
    const std::string head = "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(write(peers.fds.back(), head.data(), head.size()), static_cast<ssize_t>(head.size()));
    room.Enter(whole);
    {
        std::unique_lock<std::mutex> held(lock);
        ASSERT_TRUE(changed.wait_for(held, std::chrono::seconds(60), [&] { return offering; }));
    }
    // The room's thread is in the offer: the whole head is still a guest, and a newcomer too.
    const int silent = peers.Pair();
    ASSERT_GE(silent, 0);
    room.Enter(silent);
    EXPECT_EQ(room.Count(), 2u);
    EXPECT_EQ(room.WholeCount(), 1u);
    {
        std::lock_guard<std::mutex> held(lock);
        decide = true;
        changed.notify_all();
    }
    // Once looked at, the newcomer is counted once, not twice.
    EXPECT_TRUE(Eventually([&] { return room.BytesRead() == head.size() && room.Count() == 2u; }));
    room.Stop();
    EXPECT_TRUE(refused.empty());
}

}  // namespace
}  // namespace http
}  // namespace devcloud
