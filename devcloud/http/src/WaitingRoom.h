#pragma once
// WaitingRoom: the connections a server has accepted and that have no place yet (see
// ConnectionTable), held without a thread: one thread of the room watches them all (epoll) and
// reads their TLS handshakes and first request heads as the bytes arrive (GuestHead). A guest is
// offered a place only once its head has come whole, newest and oldest by turns, whenever
// something may have changed (a head came whole, a place was freed, or kLookAgainMs passed).
// Requests that came whole with their bodies (or need none) are offered places before heads
// whose bodies are still to come: a client that sends its request in one write is not kept
// behind many that send heads and hold back their bodies.
//   - A guest has deadlineMs from its accept to send its head whole, and placeWaitMs from its
//     accept (or one more offer, once its head is whole) to be taken in; past that it is refused.
//   - The room holds at most limit() guests (asked anew as they come, as the process's file
//     limit may change). At the limit a newcomer makes room by closing the guest that has made
//     the least progress for its age (GuestRate; guests younger than youngMs only when no older
//     one is left; never the newcomer itself while another may go); a guest whose head is whole
//     is never closed for one whose head is not: when only such guests are left, the newcomer
//     is refused. Newcomers
//     not yet looked at by the room's thread are held to the same limit (the oldest of them
//     refused), so the room holds at most twice its limit in descriptors.
// A guest whose peer hung up before its head was whole is closed at once.
// Refusing and taking in are the owner's (callbacks on the room's thread); the room closes
// nothing itself but the guests that are gone and those it is left with when it stops.
// Threads: Enter and Wake from any thread; takeIn on the room's thread, refuse there or on the
// thread of Enter; Stop from the owner's (also from the destructor), after which Enter closes
// what it is given.
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "GuestHead.h"
#include "GuestProgress.h"

namespace devcloud {
namespace http {

class WaitingRoom {
public:
    using Clock = std::chrono::steady_clock;
    struct Guest {
        int fd = -1;
        Clock::time_point acceptedAt;
        std::unique_ptr<GuestHead> head;  // null for a newcomer not yet looked at
        bool whole = false;                // its head has come whole
        bool watched = false;              // its socket is in the room's epoll
        bool listed = false;               // in the room's list of whole heads
    };
    // Offers the guest (its head whole) a place: true when it was taken in; the callee then owns
    // its descriptor, and takes its session and bytes from guest.head.
    using TakeIn = std::function<bool(Guest& guest)>;
    // Refuses the guest (the callee answers it if it will, and closes it).
    using Refuse = std::function<void(Guest& guest)>;
    // How many guests the room may hold now (at least one is held).
    using Limit = std::function<size_t()>;

    struct Settings {
        int deadlineMs = 10000;  // for the head to come whole, from the accept
        int placeWaitMs = 3000;  // for a whole head to find a place, from the accept
        int youngMs = 500;
        SSL_CTX* tls = nullptr;  // the TLS heads are read through (the owner keeps it)
        size_t maxHeadBytes = 16 * 1024;
    };

    // How often the room looks again at its guests while any waits for a place.
    static constexpr int kLookAgainMs = 20;

    WaitingRoom(Limit limit, const Settings& settings, TakeIn takeIn, Refuse refuse);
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
    // Guests whose head has come whole and that wait for a place.
    size_t WholeCount() const;
    // Guests closed to make room for newcomers so far.
    uint64_t MadeRoom() const;
    // Bytes read from guests so far (handshakes and heads).
    uint64_t BytesRead() const { return m_bytesRead.load(); }

private:
    void Run();
    // Moves the newcomers in, making room within the limit. The guests that may be closed are
    // ranked once a batch (a heap), not looked through again for each newcomer: when the room's
    // thread is late, a batch is as large as the room, and a look through the room for each of
    // its newcomers kept the thread later still, until newcomers were refused unread.
    void Admit(Clock::time_point now);
    // Reads what the guest has sent; false when it is gone (closed here).
    bool ReadHead(uint64_t id, Guest& guest);
    // The guest's standing for closing it to make room (its head not whole).
    GuestStanding Standing(Clock::time_point now, uint64_t id, const Guest& guest) const;
    // Offers places to the whole heads, refuses guests past their deadline.
    void Tend(Clock::time_point now);
    // Offers places to the guests listed in `order`, newest and oldest by turns; false when one
    // found no place.
    bool OfferPlaces(std::deque<uint64_t>* order);
    // Unwatches the guest and lets it go (its descriptor is the caller's).
    void Forget(uint64_t id);
    // Takes the guest off the room's list and its counts.
    void Leave(std::map<uint64_t, Guest>::iterator it);
    void Watch(uint64_t id, Guest& guest, bool modify);
    void Unwatch(Guest& guest);

    const Limit m_limit;
    const Settings m_settings;
    const TakeIn m_takeIn;
    const Refuse m_refuse;
    const int m_wake;   // eventfd
    const int m_epoll;  // the guests' sockets and m_wake
    mutable std::mutex m_lock;
    std::vector<Guest> m_arrivals;
    // Kept exact as guests come and go, so that no reader sees a guest in no count: the
    // guests in the room (with those being moved in from m_arrivals), and of those the ones
    // whose head is whole.
    size_t m_count = 0;
    size_t m_wholeCount = 0;
    uint64_t m_madeRoom = 0;
    std::atomic<uint64_t> m_bytesRead{0};
    bool m_stopped = false;
    // The room's thread only:
    std::map<uint64_t, Guest> m_guests;  // by id, in the order they came
    std::deque<uint64_t> m_whole;        // guests whose head is whole, in the order they became so
    std::deque<uint64_t> m_complete;     // of those, the ones whose body came whole with the head
    uint64_t m_lastId = 0;
    bool m_newestFirst = true;  // whom the next place is offered to first
    std::thread m_thread;
};

}  // namespace http
}  // namespace devcloud
