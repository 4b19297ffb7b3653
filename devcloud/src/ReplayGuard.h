#pragma once
// ReplayGuard: refuses requests whose timestamp is too far from devcloud's clock, and nonces
// seen before within that window. Nonces older than the window are forgotten (a repeat of one
// of them fails the timestamp test anyway).
// Threads: any (one internal lock).
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>

namespace devcloud {

enum class ReplayVerdict { Fresh, BadTimestamp, Stale, ReusedNonce };

class ReplayGuard {
public:
    explicit ReplayGuard(int64_t windowMs) : m_windowMs(windowMs) {}
    // timestampText: seconds or milliseconds since the epoch; nowMs: devcloud's clock.
    ReplayVerdict Check(const std::string& timestampText, const std::string& nonce, int64_t nowMs);

    // Parses a timestamp text into milliseconds; false when it is not a plain number.
    static bool ParseTimestampMs(const std::string& text, int64_t* ms);

private:
    int64_t m_windowMs;
    std::mutex m_lock;
    std::set<std::string> m_nonces;
    std::deque<std::pair<int64_t, std::string>> m_order;  // (time seen, nonce), oldest first
};

}  // namespace devcloud
