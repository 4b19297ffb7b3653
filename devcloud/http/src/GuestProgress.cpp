/*
 * Ranks guests for closing by a rate that weighs bytes sent against time waited.
 */
#include "GuestProgress.h"

#include <algorithm>

namespace devcloud {
namespace http {

double GuestRate(size_t bytes, std::chrono::steady_clock::duration age) {
    const double seconds = std::max(1e-3, std::chrono::duration<double>(age).count());
    // 99 bytes in 10 s give 10; none in 2 s give 0.5.
    return (static_cast<double>(bytes) + 1.0) / seconds;
}

bool ClosedBefore(const GuestStanding& a, const GuestStanding& b) {
    if (a.young != b.young)
        return !a.young;
    if (a.rate != b.rate)
        return a.rate < b.rate;
    return a.id < b.id;
}

}  // namespace http
}  // namespace devcloud
