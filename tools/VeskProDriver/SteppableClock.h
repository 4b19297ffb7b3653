#pragma once
// SteppableClock: the program's clock (AppClock) running with the system clock, plus an offset
// the driver steps forward, so that what the program times by its clock (a tour's interval)
// passes at once in a driven run while everything else keeps real time. Installed by the
// driver before the program's start-up runs and removed when it is destroyed.
// Readers: any thread. Step and install: the GUI thread.
#include <QtGlobal>
#include <atomic>

#include "Common/AppClock.h"

class SteppableClock : public AppClock {
public:
    SteppableClock() = default;
    ~SteppableClock() override;
    SteppableClock(const SteppableClock&) = delete;
    SteppableClock& operator=(const SteppableClock&) = delete;

    qint64 NowMs() const override;
    qint64 MonotonicMs() const override;

    // Installs this clock as the program's clock (once).
    void Install();
    // Moves both the wall and the monotonic time forward (a negative step is ignored).
    void Advance(qint64 ms);
    qint64 Stepped() const { return m_offset.load(); }

private:
    AppClock m_system;
    std::atomic<qint64> m_offset{0};
    bool m_installed = false;
    AppClock* m_previous = nullptr;
};
