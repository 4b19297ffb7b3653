#pragma once
// WaitingRoom: the connections a server has accepted and not yet given a place (see
// ConnectionTable), held without a thread: one thread of the room watches them all (poll) and
// offers them a place, newest and oldest by turns, whenever something may have changed (a connection came,
// sent its first bytes, a place was freed, or kLookAgainMs passed, as heads grow slow).
//   - A guest has headGraceMs from its accept to be taken in; past that it is refused.
//   - The room holds at most limit() guests (asked anew as they come, as the process's file
//     limit may change): a newcomer beyond that pushes out the oldest
//     guest (refused at once), so that however many connections come, and however fast, the
//     newest are the ones kept and the room's descriptors stay bounded. Newcomers not yet
//     looked at by the room's thread are held to the same limit (the oldest of them refused),
//     so the room holds at most twice its limit in descriptors.
// A guest that has sent something is marked so (ConnectionTable lets only such a one push out
// a young head); one whose peer hung up without sending anything is closed at once.
// Refusing and taking in are the owner's (callbacks on the room's thread); the room closes
// nothing itself but the guests it is left with when it stops.
// Threads: Enter and Wake from any thread; takeIn on the room's thread, refuse there or on the
// thread of Enter; Stop from the owner's (also from the destructor), after which Enter closes
// what it is given.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace devcloud {
namespace http {

class WaitingRoom {
public:
    using Clock = std::chrono::steady_clock;
    struct Guest {
        int fd = -1;
        Clock::time_point acceptedAt;
        bool sent = false;  // bytes have come from its peer
    };
    // Offers the guest a place: true when it was taken in (the room forgets it).
    using TakeIn = std::function<bool(const Guest& guest)>;
    // Refuses the guest (the callee answers it if it will, and closes it).
    using Refuse = std::function<void(const Guest& guest)>;

    // How often the room looks again at its guests while it holds any.
    static constexpr int kLookAgainMs = 20;

    // How many guests the room may hold now (at least one is held).
    using Limit = std::function<size_t()>;

    WaitingRoom(Limit limit, int graceMs, TakeIn takeIn, Refuse refuse);
    ~WaitingRoom();
    WaitingRoom(const WaitingRoom&) = delete;
    WaitingRoom& operator=(const WaitingRoom&) = delete;

    // A connection just accepted.
    void Enter(int fd);
    // Something changed that may give a guest a place.
    void Wake();
    // Ends the room's thread and closes the guests left.
    void Stop();

    size_t Capacity() const { return std::max<size_t>(1, m_limit()); }
    size_t Count() const;

private:
    void Run();
    // Moves the newcomers in (within the limit), offers places, refuses guests past their grace.
    void Tend(std::vector<Guest>* guests, Clock::time_point now);

    const Limit m_limit;
    const int m_graceMs;
    const TakeIn m_takeIn;
    const Refuse m_refuse;
    const int m_wake;  // eventfd
    mutable std::mutex m_lock;
    std::vector<Guest> m_arrivals;
    size_t m_count = 0;  // guests in the room (for Count)
    bool m_newestFirst = true;  // the room's thread: whom the next place is offered to first
    bool m_stopped = false;
    std::thread m_thread;
};

}  // namespace http
}  // namespace devcloud
