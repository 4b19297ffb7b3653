#pragma once
// GuestProgress: how the waiting room tells which guest has made the least progress for its
// age, when one must be closed to make room: bytes per second since its accept, counting one
// byte more than it sent, so that a guest whose first bytes are still on their way (accepted a
// moment ago, nothing read yet) ranks like one that has just sent a byte, never below guests
// that have sent a byte over seconds; a silent guest still falls below any that sent
// something over the same time, and its standing falls as it ages.
// Threads: any (pure functions).
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace devcloud {
namespace http {

// The guest's rate for ranking: (bytes + 1) per second of age (an age under a millisecond
// counts as one).
double GuestRate(size_t bytes, std::chrono::steady_clock::duration age);

// A guest's standing when one must be closed: older guests go before young ones, then the
// least rate, then the one that came first (the lower id).
struct GuestStanding {
    bool young = false;
    double rate = 0;
    uint64_t id = 0;
};

// True when `a` is to be closed before `b`.
bool ClosedBefore(const GuestStanding& a, const GuestStanding& b);

}  // namespace http
}  // namespace devcloud
