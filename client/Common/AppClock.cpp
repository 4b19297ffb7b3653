/*
 * Supplies the time through one replaceable object: Instance() loads an atomic pointer on each
 * call and falls back to a built-in clock when it is null.
 */
#include "Common/AppClock.h"

#include <QElapsedTimer>
#include <atomic>

namespace {

std::atomic<AppClock*> g_clock{nullptr};

AppClock& SystemClock()
{
    static AppClock system;
    return system;
}

}  // namespace

qint64 AppClock::NowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 AppClock::MonotonicMs() const
{
    // The first call starts the timer, so readings count from there; the static is initialised
    // once even when threads race.
    static const QElapsedTimer origin = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return origin.elapsed();
}

AppClock& AppClock::Instance()
{
    AppClock* clock = g_clock.load(std::memory_order_acquire);
    return clock ? *clock : SystemClock();
}

AppClock* AppClock::Install(AppClock* clock)
{
    return g_clock.exchange(clock, std::memory_order_acq_rel);
}
