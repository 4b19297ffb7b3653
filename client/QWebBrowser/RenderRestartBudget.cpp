/*
 * Keeps restart times oldest first, so expired ones leave from the front before counting; a
 * refused restart is not recorded.
 */
#include "QWebBrowser/RenderRestartBudget.h"

#include "Common/AppClock.h"

bool RenderRestartBudget::TakeRestart()
{
    const qint64 now = AppClock::Instance().MonotonicMs();
    while (!m_restartTimes.empty() && now - m_restartTimes.front() >= kWindowMs)
        m_restartTimes.pop_front();
    // With restarts at 0, 10000 and 20000 ms, one at 59999 is refused and one at 60000 granted.
    if (static_cast<int>(m_restartTimes.size()) >= kMaxRestarts)
        return false;
    m_restartTimes.push_back(now);
    return true;
}

void RenderRestartBudget::Reset()
{
    m_restartTimes.clear();
}
