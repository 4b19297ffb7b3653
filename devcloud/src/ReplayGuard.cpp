#include "ReplayGuard.h"

#include "DecimalDigits.h"

namespace devcloud {

namespace {
constexpr size_t kMaxNonces = 1000000;
}  // namespace

bool ReplayGuard::ParseTimestampMs(const std::string& text, int64_t* ms) {
    int64_t v = 0;
    if (!ParseDecimalDigits(text, 16, &v)) {
        return false;
    }
    // Up to 11 digits are seconds (until the year 5138), more are milliseconds.
    *ms = text.size() <= 11 ? v * 1000 : v;
    return true;
}

ReplayVerdict ReplayGuard::Check(const std::string& timestampText, const std::string& nonce, int64_t nowMs) {
    int64_t ts = 0;
    if (!ParseTimestampMs(timestampText, &ts) || nonce.empty() || nonce.size() > 128) {
        return ReplayVerdict::BadTimestamp;
    }
    if (ts < nowMs - m_windowMs || ts > nowMs + m_windowMs) {
        return ReplayVerdict::Stale;
    }
    std::lock_guard<std::mutex> l(m_lock);
    // Forget nonces that can no longer pass the time test, and bound the memory under load.
    while (!m_order.empty() &&
           (m_order.front().first < nowMs - 2 * m_windowMs || m_order.size() >= kMaxNonces)) {
        m_nonces.erase(m_order.front().second);
        m_order.pop_front();
    }
    if (!m_nonces.insert(nonce).second) {
        return ReplayVerdict::ReusedNonce;
    }
    m_order.emplace_back(nowMs, nonce);
    return ReplayVerdict::Fresh;
}

}  // namespace devcloud
