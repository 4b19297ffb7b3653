#pragma once
// PTZPadGeometry: the pan-tilt pad's geometry as pure functions, so that the hit test, the
// drag limits and the arrow placement test without a window.
//
// Directions, clockwise from up: 0 up, 1 up-right, 2 right, 3 down-right, 4 down, 5 down-left,
// 6 left, 7 up-left; 8 is "stop" (reported on release only); -1 is none.
//
// Any thread (no state).
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>

class PTZPadGeometry {
public:
    static constexpr int kDirections = 8;
    static constexpr int kStop = 8;
    static constexpr int kNone = -1;
    static constexpr int kMinRadius2 = 400;   // 20 px
    static constexpr int kMaxRadius2 = 4900;  // 70 px
    // How far the arrow's rectangle starts beyond the disc's edge (towards the centre it is
    // drawn from -(a / 2) - kArrowLift).
    static constexpr int kArrowLift = 26;

    // The sector boundaries: tan 67.5°, tan 22.5°, tan 337.5°, tan 292.5°, tan 247.5°,
    // tan 202.5°, tan 157.5°, tan 112.5°.
    using Tangents = std::array<double, 8>;
    static Tangents SectorTangents();

    // The direction under `pos` on a pad centred on `centre`: -1 inside 20 px or beyond 70 px
    // of the centre, else the index of the 45° sector centred on that direction.
    static int HitTest(const QPoint& pos, const QPoint& centre, const Tangents& tangents,
                       int iMinRadius2 = kMinRadius2, int iMaxRadius2 = kMaxRadius2);
    // A diagonal while only the four main directions work.
    static bool IsBlocked(int iDirection, bool bFourDirection);
    // The name the pad gives a direction ("toUp", "toRightUp" ...); "toUp" outside 0..7.
    static QString DirectionName(int iDirection);

    // Where a dragged pad of `pad` size goes when asked to move to `wanted`: x and y at least 0,
    // and one pixel short of the available width and height `available` when it would reach
    // their edge.
    static QPoint ClampDrag(const QPoint& wanted, const QSize& pad, const QSize& available);
    // The rectangle an arrow of `arrow` size is drawn into, in coordinates centred on the disc
    // of side `iSide` (before the rotation by direction x 45°).
    static QRect ArrowRect(int iSide, const QSize& arrow);
};
