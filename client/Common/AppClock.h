#pragma once
// The program's clock. Behaviour that depends on time (countdowns, "within 60 s" rules, today's
// date, statistics intervals) reads it here, so tests install a clock they move by hand.
// Any thread may read; install only on the GUI thread before the readers start.
#include <QDateTime>
#include <QtGlobal>

class AppClock {
public:
    virtual ~AppClock() = default;
    // Wall-clock milliseconds since 1970-01-01 UTC.
    virtual qint64 NowMs() const;
    // Milliseconds of a clock that never goes back (for intervals), origin unspecified.
    virtual qint64 MonotonicMs() const;
    // Wall-clock time in the local time zone.
    QDateTime Now() const { return QDateTime::fromMSecsSinceEpoch(NowMs()); }

    // The installed clock (the system clock unless a test installed another).
    static AppClock& Instance();
    // Installs `clock` (not owned; null restores the system clock); returns the one it replaces.
    static AppClock* Install(AppClock* clock);
};
