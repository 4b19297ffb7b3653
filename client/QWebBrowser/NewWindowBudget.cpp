/*
 * Spends a recent gesture first and touches the gesture-free allowance only when none counts, so
 * gestures never use it up.
 */
#include "QWebBrowser/NewWindowBudget.h"

void NewWindowBudget::NoteGesture(qint64 nowMs)
{
    m_iGestureAt = nowMs;
}

bool NewWindowBudget::Take(qint64 nowMs)
{
    if (m_iGestureAt >= 0 && nowMs >= m_iGestureAt && nowMs - m_iGestureAt <= kGestureMs) {
        m_iGestureAt = -1;  // one window a gesture
        return true;
    }
    if (m_iFreeLeft > 0) {
        --m_iFreeLeft;
        return true;
    }
    return false;
}
