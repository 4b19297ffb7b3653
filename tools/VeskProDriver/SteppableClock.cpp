/*
 * Both readings are the system clock's plus one shared atomic offset that only grows, so a step
 * moves wall and monotonic time alike and turns neither back.
 */
#include "SteppableClock.h"

SteppableClock::~SteppableClock()
{
    if (m_installed)
        AppClock::Install(m_previous);
}

qint64 SteppableClock::NowMs() const
{
    return m_system.NowMs() + m_offset.load();
}

qint64 SteppableClock::MonotonicMs() const
{
    return m_system.MonotonicMs() + m_offset.load();
}

void SteppableClock::Install()
{
    if (m_installed)
        return;
    m_previous = AppClock::Install(this);
    m_installed = true;
}

void SteppableClock::Advance(qint64 ms)
{
    if (ms > 0)
        m_offset.fetch_add(ms);
}
