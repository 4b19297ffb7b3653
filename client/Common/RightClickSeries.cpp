/*
 * Measures each release against the start of its series, and either counts it or starts a new
 * series.
 */
#include "Common/RightClickSeries.h"

bool RightClickSeries::Release(const QTime& now)
{
    if (m_timeStart.isValid() && m_timeStart.secsTo(now) < 2) {
        if (m_iCount < 5) {
            ++m_iCount;
            return false;
        }
        m_iCount = 0;
        return true;
    }
    m_timeStart = now;
    m_iCount = 1;
    return false;
}
