#pragma once
// How often a page whose render process ended is loaded again by itself: at most kMaxRestarts
// times within any kWindowMs, on the program's monotonic clock (AppClock); past that the page
// is left failed until someone loads it again. GUI thread (one budget per view).
#include <QtGlobal>
#include <deque>

class RenderRestartBudget {
public:
    static constexpr int kMaxRestarts = 3;
    static constexpr qint64 kWindowMs = 60 * 1000;

    // Whether another restart may run now; when it may, it is counted.
    bool TakeRestart();
    // A fresh load: earlier restarts no longer count.
    void Reset();

private:
    std::deque<qint64> m_restartTimes;  // monotonic ms of the restarts within the window
};
