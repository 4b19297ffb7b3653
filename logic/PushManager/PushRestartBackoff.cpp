/*
 * Hands out a delay that doubles on each call until it reaches a ceiling.
 */
#include "PushManager/PushRestartBackoff.h"

#include <algorithm>

namespace ZRLogic {

PushRestartBackoff::PushRestartBackoff(int iFirstDelayMs, int iMaxDelayMs)
    : m_iFirstDelayMs(std::max(1, iFirstDelayMs)),
      m_iMaxDelayMs(std::max(m_iFirstDelayMs, iMaxDelayMs)),
      m_iNextDelayMs(m_iFirstDelayMs) {}

int PushRestartBackoff::NextDelayMs() {
    const int iDelay = m_iNextDelayMs;
    // Comparing with half the ceiling keeps the doubling from overflowing: 800 gives 1600, and
    // 1600 stays 1600.
    m_iNextDelayMs = m_iNextDelayMs > m_iMaxDelayMs / 2 ? m_iMaxDelayMs : m_iNextDelayMs * 2;
    return iDelay;
}

void PushRestartBackoff::Reset() {
    m_iNextDelayMs = m_iFirstDelayMs;
}

}  // namespace ZRLogic
