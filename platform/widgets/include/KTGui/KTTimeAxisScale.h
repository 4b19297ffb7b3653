#pragma once
// The arithmetic of a time axis, free of any widget: where a time stands on a strip of pixels
// and which time a pixel shows, the span of a local day, zooming and panning a view inside a
// range, and the spacing of the scale's ticks. Pure functions; any thread.
//
// A view is the part [begin, end) of the axis's range that the widget shows across its width:
// pixel 0 is begin, pixel `width` is end.
#include <QDate>
#include <QtGlobal>

#include "KTGui/Interval.h"

namespace KTGUI {
namespace TimeAxisScale {

// The time under pixel x (not clamped; x may lie outside the strip). Rounded to the millisecond.
qint64 TimeAtPixel(double x, int width, const Interval& view);
// The pixel position of a time (not clamped), as a fraction so that callers round once.
double PixelOfTime(qint64 ms, int width, const Interval& view);

// A local calendar day: its local midnight to the next day's local midnight, in ms. 24 hours on
// most days, 23 or 25 on the days the clock changes.
Interval LocalDay(const QDate& day);

// The narrowest view a zoom reaches (10 minutes), or the whole range when that is shorter.
constexpr qint64 kMinViewSpanMs = 10LL * 60 * 1000;

// The view zoomed by `factor` (below 1 narrows, above 1 widens) around `anchorMs`, which keeps
// its pixel; the result stays inside `range` and is never narrower than kMinViewSpanMs (or the
// range, when shorter) nor wider than the range.
Interval Zoom(const Interval& view, const Interval& range, qint64 anchorMs, double factor);
// The view moved by `deltaMs`, kept inside `range` with its span unchanged.
Interval Pan(const Interval& view, const Interval& range, qint64 deltaMs);
// `ms` limited to [range.begin, range.end].
qint64 Clamp(qint64 ms, const Interval& range);

// The step between labelled ticks: the smallest of 1, 2, 5, 10, 15, 30 minutes, 1, 2, 3, 4, 6,
// 12 hours that puts at least `minPixels` between two ticks on a strip of `width` pixels.
qint64 TickStepMs(const Interval& view, int width, int minPixels);
// The first tick at or after view.begin for ticks every `stepMs`, counted from `origin`.
qint64 FirstTick(const Interval& view, qint64 origin, qint64 stepMs);

}  // namespace TimeAxisScale
}  // namespace KTGUI
