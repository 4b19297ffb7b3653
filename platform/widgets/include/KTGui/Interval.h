#pragma once
// Interval: one span of time on a time axis, begin and end in milliseconds since 1970 (UTC).
// A plain value; any thread.
#include <QtGlobal>

namespace KTGUI {

struct Interval {
    qint64 begin = 0;
    qint64 end = 0;

    Interval() = default;
    Interval(qint64 beginMs, qint64 endMs) : begin(beginMs), end(endMs) {}

    bool operator==(const Interval& other) const { return begin == other.begin && end == other.end; }
    bool operator!=(const Interval& other) const { return !(*this == other); }
};

}  // namespace KTGUI
