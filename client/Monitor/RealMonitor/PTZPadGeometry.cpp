/*
 * Turns mouse offsets into direction indexes and places the pad's pictures by plain arithmetic,
 * keeping nothing between calls. The caller computes the sector tangents once and hands them to
 * each hit test; the index that comes back then decides whether a diagonal is blocked, which name
 * applies and how far the arrow is rotated.
 */
#include "Monitor/RealMonitor/PTZPadGeometry.h"

#include <cmath>

PTZPadGeometry::Tangents PTZPadGeometry::SectorTangents()
{
    // The tangent repeats every 180°, so the last four values equal the first four, and HitTest
    // reads only indexes 0 to 3.
    const double degrees[kDirections] = {67.5, 22.5, 337.5, 292.5, 247.5, 202.5, 157.5, 112.5};
    Tangents tangents{};
    for (int i = 0; i < kDirections; ++i)
        tangents[static_cast<size_t>(i)] = std::tan(degrees[i] * M_PI / 180.0);
    return tangents;
}

int PTZPadGeometry::HitTest(const QPoint& pos, const QPoint& centre, const Tangents& tangents, int iMinRadius2,
                            int iMaxRadius2)
{
    const qint64 dx = static_cast<qint64>(pos.x()) - centre.x();
    const qint64 dy = static_cast<qint64>(pos.y()) - centre.y();
    const qint64 r2 = dx * dx + dy * dy;
    if (r2 < iMinRadius2 || r2 > iMaxRadius2)
        return kNone;
    // Taken out first because the slope below divides by dx.
    if (dx == 0)
        return dy < 0 ? 0 : 4;
    if (dy == 0)
        return dx <= 0 ? 6 : 2;
    // t is positive up-right and down-left, and the sign of dy tells the two apart. 30 px right
    // and 30 px up gives -30 / -30 = 1, between 0.414 and 2.414, so direction 1.
    const double t = static_cast<double>(dy) / static_cast<double>(-dx);
    const double t2 = tangents[0];      // tan 67.5°
    const double t1 = tangents[1];      // tan 22.5°
    const double minusT1 = tangents[2];  // tan 337.5°
    const double minusT2 = tangents[3];  // tan 292.5°
    const bool above = dy < 0;
    if (t >= 0 && t < t1)
        return above ? 2 : 6;
    if (t >= t1 && t < t2)
        return above ? 1 : 5;
    if (t >= t2 || t < minusT2)
        return above ? 0 : 4;
    if (t < minusT1)
        return above ? 7 : 3;
    return above ? 6 : 2;  // -tan 22.5° <= t < 0
}

bool PTZPadGeometry::IsBlocked(int iDirection, bool bFourDirection)
{
    return bFourDirection && iDirection % 2 != 0;
}

QString PTZPadGeometry::DirectionName(int iDirection)
{
    static const char* const kNames[kDirections] = {"toUp",   "toRightUp", "toRight", "toRightDown",
                                                    "toDown", "toLeftDown", "toLeft", "toLeftUp"};
    if (iDirection < 0 || iDirection >= kDirections)
        return QStringLiteral("toUp");
    return QString::fromLatin1(kNames[iDirection]);
}

QPoint PTZPadGeometry::ClampDrag(const QPoint& wanted, const QSize& pad, const QSize& available)
{
    int x = qMax(0, wanted.x());
    int y = qMax(0, wanted.y());
    // A pad 160 wide on an area of 1920 stops at x = 1759.
    if (x >= available.width() - pad.width())
        x = available.width() - pad.width() - 1;
    if (y >= available.height() - pad.height())
        y = available.height() - pad.height() - 1;
    return QPoint(x, y);
}

QRect PTZPadGeometry::ArrowRect(int iSide, const QSize& arrow)
{
    // Side 160 with a 40 x 30 arrow gives x = -20, y = -106.
    return QRect(-(arrow.width() / 2), -(iSide / 2) - kArrowLift, arrow.width(), arrow.height());
}
