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

namespace devcloud {
namespace http {

// The guest's rate for ranking: (bytes + 1) per second of age (an age under a millisecond
// counts as one).
double GuestRate(size_t bytes, std::chrono::steady_clock::duration age);

}  // namespace http
}  // namespace devcloud
