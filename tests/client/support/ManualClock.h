#pragma once
// A clock the test moves by hand, installed as the program's clock while it exists.
// Any thread may read; set and advance it on the test's thread.
#include <QDateTime>
#include <atomic>

#include "Common/AppClock.h"

class ManualClock : public AppClock {
public:
    // Starts at `nowMs` (milliseconds since 1970 UTC); the monotonic time starts at 0.
    explicit ManualClock(qint64 nowMs = QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch())
        : m_now(nowMs), m_previous(AppClock::Install(this))
    {
    }
    ~ManualClock() override { AppClock::Install(m_previous); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    qint64 NowMs() const override { return m_now.load(); }
    qint64 MonotonicMs() const override { return m_monotonic.load(); }

    void SetNowMs(qint64 nowMs) { m_now.store(nowMs); }
    // Moves both clocks forward.
    void Advance(qint64 ms)
    {
        m_now.fetch_add(ms);
        m_monotonic.fetch_add(ms);
    }

private:
    std::atomic<qint64> m_now;
    std::atomic<qint64> m_monotonic{0};
    AppClock* m_previous;
};
