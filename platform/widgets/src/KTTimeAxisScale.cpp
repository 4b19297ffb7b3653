/*
 * Converts between pixels and millisecond times on a horizontal axis, and works out the views that
 * panning, zooming and tick drawing need. The functions share no state: each works from the view
 * it is given and returns a new value. Zoom sets only the size and start of a view and leaves it
 * to Pan to fit the result into the range.
 */
#include "KTGui/KTTimeAxisScale.h"

#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace KTGUI {
namespace TimeAxisScale {

namespace {
// At least 1, so the divisions by it hold for an empty or reversed interval.
qint64 Span(const Interval& v)
{
    return std::max<qint64>(1, v.end - v.begin);
}
}  // namespace

qint64 TimeAtPixel(double x, int width, const Interval& view)
{
    if (width <= 0)
        return view.begin;
    return view.begin + static_cast<qint64>(std::llround(x * static_cast<double>(Span(view)) / width));
}

double PixelOfTime(qint64 ms, int width, const Interval& view)
{
    return static_cast<double>(ms - view.begin) * width / static_cast<double>(Span(view));
}

Interval LocalDay(const QDate& day)
{
    // addDays moves by calendar day, so the interval is 23 or 25 hours long where the clocks
    // change.
    const QDateTime begin(day, QTime(0, 0, 0, 0), Qt::LocalTime);
    return {begin.toMSecsSinceEpoch(), begin.addDays(1).toMSecsSinceEpoch()};
}

qint64 Clamp(qint64 ms, const Interval& range)
{
    return std::min(std::max(ms, range.begin), range.end);
}

Interval Pan(const Interval& view, const Interval& range, qint64 deltaMs)
{
    const qint64 span = std::min(view.end - view.begin, range.end - range.begin);
    qint64 begin = view.begin + deltaMs;
    // With range 0..100, view 70..90 and a delta of 30, begin goes from 100 back to 80.
    begin = std::max(range.begin, std::min(begin, range.end - span));
    return {begin, begin + span};
}

Interval Zoom(const Interval& view, const Interval& range, qint64 anchorMs, double factor)
{
    const qint64 rangeSpan = std::max<qint64>(1, range.end - range.begin);
    const qint64 minSpan = std::min(kMinViewSpanMs, rangeSpan);
    const qint64 oldSpan = Span(view);
    // A factor that is zero, negative or not finite keeps the old span.
    const double wanted = std::isfinite(factor) && factor > 0 ? oldSpan * factor : oldSpan;
    const qint64 span = std::max(minSpan, std::min(rangeSpan, static_cast<qint64>(std::llround(wanted))));
    // The anchor keeps its share of the view.
    const double share = static_cast<double>(Clamp(anchorMs, view) - view.begin) / oldSpan;
    // View 0..100, anchor 40, factor 0.5: share 0.4, span 50, begin 20, if the minimum span
    // allows.
    const qint64 begin = Clamp(anchorMs, view) - static_cast<qint64>(std::llround(share * span));
    return Pan({begin, begin + span}, range, 0);
}

qint64 TickStepMs(const Interval& view, int width, int minPixels)
{
    static const qint64 kMinute = 60 * 1000;
    static const qint64 kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 180, 240, 360, 720};
    const double perMs = width > 0 ? static_cast<double>(width) / Span(view) : 0.0;
    for (qint64 minutes : kSteps) {
        if (minutes * kMinute * perMs >= minPixels)
            return minutes * kMinute;
    }
    return kSteps[sizeof(kSteps) / sizeof(kSteps[0]) - 1] * kMinute;
}

qint64 FirstTick(const Interval& view, qint64 origin, qint64 stepMs)
{
    if (stepMs <= 0)
        return view.begin;
    const qint64 offset = view.begin - origin;
    // Division truncates toward zero, so only a positive offset can need the extra step. With step
    // 10 and origin 0, begin 25 gives 30 and begin -25 gives -20.
    qint64 n = offset / stepMs;
    if (origin + n * stepMs < view.begin)
        ++n;
    return origin + n * stepMs;
}

}  // namespace TimeAxisScale
}  // namespace KTGUI
