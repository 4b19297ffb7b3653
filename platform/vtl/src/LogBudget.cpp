/*
 * Keeps logs small by cutting long texts and by limiting the lines written per time window. Lines
 * refused in one window are counted and reported with the first request of the next.
 */
#include "vtl/LogBudget.h"

namespace vtl {

std::string LogCutText(const char* data, size_t size, size_t maxBytes) {
    if (!data)
        return std::string();
    if (size <= maxBytes)
        return std::string(data, size);
    size_t kept = maxBytes;
    // Back to the first byte of a character: a continuation byte is never the first one kept out.
    while (kept > 0 && (static_cast<unsigned char>(data[kept]) & 0xC0) == 0x80)
        --kept;
    std::string out(data, kept);
    out += " ... (";
    out += std::to_string(size);
    out += " bytes, cut)";
    return out;
}

LogBudget::Verdict LogBudget::Take(int64_t nowMs) {
    std::lock_guard<std::mutex> l(m_lock);
    Verdict verdict;
    // A clock that went backwards also starts a new window; otherwise the old one could last very
    // long.
    if (!m_started || nowMs - m_windowStart >= m_windowMs || nowMs < m_windowStart) {
        m_started = true;
        m_windowStart = nowMs;
        m_lines = 0;
        verdict.dropped = m_dropped;
        m_dropped = 0;
    }
    if (m_lines >= m_maxLines) {
        ++m_dropped;
        return verdict;
    }
    ++m_lines;
    verdict.write = true;
    return verdict;
}

int64_t LogBudget::TakeDropped() {
    std::lock_guard<std::mutex> l(m_lock);
    const int64_t dropped = m_dropped;
    m_dropped = 0;
    return dropped;
}

}  // namespace vtl
