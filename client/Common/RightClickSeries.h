#pragma once
// The count behind a hidden entry: a series of right-button releases that opens something on
// its sixth release when that comes less than two whole seconds after the series began.
// Opening sets the count back to 0 but keeps the series' start, so releases within the same two
// seconds count on from 0; a release two or more seconds after the start begins a new series.
// Times of day come from the caller (the program's clock). GUI thread.
#include <QTime>

class RightClickSeries {
public:
    // Takes one release at `now`; true when it is the one that opens.
    bool Release(const QTime& now);

    int Count() const { return m_iCount; }
    QTime SeriesStart() const { return m_timeStart; }

private:
    int m_iCount = 0;
    QTime m_timeStart;
};
