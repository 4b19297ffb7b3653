/*
 * Computes the main window's sizes, child rectangles and edge-drag results from plain rectangles,
 * keeping no state between calls. The region RegionAt finds is what CursorFor and DragRect take as
 * input. QRect's right() and bottom() name the last column and row inside the rectangle, which
 * explains the +1 and -1 terms throughout.
 */
#include "MainFrame/MainFrameGeometry.h"

namespace {

QSize MinSize()
{
    return QSize(MainFrameGeometry::kMinWidth, MainFrameGeometry::kMinHeight);
}

}  // namespace

QSize MainFrameGeometry::BaseSize(const QRect& workArea)
{
    // Multiplying before dividing keeps the integer ratio exact to the pixel: a work area 1920
    // wide gives w = 1280 and a height of 1280 * 585 / 1024 = 731.
    const int w = workArea.width() * 2 / 3;
    if (w > kMinWidth)
        return QSize(w, w * kMinHeight / kMinWidth);
    return MinSize();
}

MainFrameGeometry::Layout MainFrameGeometry::LayoutFor(const QSize& window)
{
    Layout layout;
    layout.background = QRect(kMargin, kMargin, window.width() - 2 * kMargin, window.height() - 2 * kMargin);
    // A rectangle built from two points includes both. For a 1024 x 585 window the background is
    // 1020 x 581, the tab bar ends at row 93 and the page covers rows 103 to 580.
    const int right = layout.background.width();
    layout.titleBar = QRect(QPoint(0, 0), QPoint(right, kTitleBottom));
    layout.tabBar = QRect(QPoint(0, kTitleBottom), QPoint(right, kTitleBottom + kTabHeight));
    layout.page = QRect(QPoint(0, layout.tabBar.bottom() + kPageGap), QPoint(right, layout.background.height() - 1));
    return layout;
}

MainFrameGeometry::Region MainFrameGeometry::RegionAt(const QPoint& pos, const QSize& size)
{
    const int x = pos.x();
    const int y = pos.y();
    const int w = size.width();
    const int h = size.height();
    // Corners come before edges because their zones overlap: (5, 1) is TopLeft, (500, 1) is Top
    // and (500, 5) is Inside. The comparisons are open-ended, so a point beyond the frame, such as
    // (500, -5), still gets the nearest edge.
    if (y <= 7 && x <= 7)
        return TopLeft;
    if (y >= h - 7 && x >= w - 7)
        return BottomRight;
    if (y >= h - 7 && x <= 7)
        return BottomLeft;
    if (y <= 7 && x >= w - 7)
        return TopRight;
    if (y <= 2)
        return Top;
    if (y >= h - 2)
        return Bottom;
    if (x <= 2)
        return Left;
    if (x >= w - 2)
        return Right;
    if (QRect(QPoint(0, 0), size).contains(pos))
        return Inside;
    return Outside;
}

Qt::CursorShape MainFrameGeometry::CursorFor(int region)
{
    switch (region) {
    case TopLeft:
    case BottomRight:
        return Qt::SizeFDiagCursor;
    case BottomLeft:
    case TopRight:
        return Qt::SizeBDiagCursor;
    case Top:
    case Bottom:
        return Qt::SizeVerCursor;
    case Left:
    case Right:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

QRect MainFrameGeometry::DragRect(int region, const QRect& g, const QPoint& global, const QPoint& press,
                                  const QPoint& pressToBottomRight, const QSize& available, const QSize& base)
{
    if (region == Outside || region == Inside || region < 0 || region > Inside)
        return g;
    // `p` is where the window's top-left corner must go to stay under the pointer, and `q` the
    // same for the bottom-right corner; each case uses only the coordinates its edge may move.
    const QPoint p = global - press;
    const QPoint q = global + pressToBottomRight;
    // Bounds the size first, then measures `t` back from the fixed bottom-right corner, so an
    // oversized drag stops instead of pushing the window along. With g.right() = 1299, p.x() =
    // -800 and 1920 available, the width 2100 becomes 1920 and t.x() is -620.
    const QSize s = QSize(g.right() - p.x() + 1, g.bottom() - p.y() + 1).boundedTo(available);
    const QPoint t(g.right() - s.width() + 1, g.bottom() - s.height() + 1);
    const int baseW = base.width();
    const int baseH = base.height();

    QRect r;
    switch (region) {
    case TopLeft:
        r = QRect(t, g.bottomRight());
        if (r.width() < baseW)
            r.setLeft(g.right() - baseW);
        if (r.height() < baseH)
            r.setTop(g.bottom() - baseH);
        break;
    // A pointer dragged past the top-left corner makes this size negative; the final clamp raises
    // it to the minimum.
    case BottomRight:
        r = QRect(g.topLeft(), q);
        break;
    case BottomLeft:
        r = QRect(QPoint(t.x(), g.top()), QPoint(g.right(), q.y()));
        if (r.width() < baseW) {
            r.setLeft(g.right() - baseW);
            r.moveTopRight(g.topRight());
        }
        break;
    case TopRight:
        r = QRect(QPoint(g.left(), t.y()), QPoint(q.x(), g.bottom()));
        if (r.height() < baseH)
            r.setTop(g.bottom() - baseH);
        if (r.width() < baseW)
            r.setRight(g.left() + baseW);
        r.moveBottomLeft(g.bottomLeft());
        break;
    case Top:
        r = QRect(QPoint(g.left(), t.y()), g.bottomRight());
        if (r.height() < baseH) {
            r.setTop(g.bottom() - baseH);
            r.setBottom(g.bottom());
        }
        break;
    case Bottom:
        r = QRect(g.topLeft(), QPoint(g.right(), q.y()));
        break;
    case Left:
        r = QRect(QPoint(t.x(), g.top()), g.bottomRight());
        if (r.width() < baseW) {
            r.setLeft(g.right() - baseW);
            r.setRight(g.right());
            r.setTop(g.top());
            r.setBottom(g.bottom());
        }
        break;
    case Right:
        r = QRect(g.topLeft(), QPoint(q.x(), g.bottom()));
        break;
    }
    // The work area bounds the size; the window's minimum size holds it from below, at its
    // top-left corner, as the window system would.
    r.setSize(r.size().boundedTo(available).expandedTo(MinSize()));
    return r;
}

bool MainFrameGeometry::FillsWorkArea(const QRect& workArea, const QRect& window, QRect* normal)
{
    // The offset may be -1, 0 or 1 on each axis. Only a shortfall in size is tested, so a window
    // larger than the work area also passes. `normal` may be null and is left untouched when the
    // answer is false.
    const QPoint offset = workArea.topLeft() - window.topLeft();
    if (workArea.width() - window.width() > 1 || workArea.height() - window.height() > 1 ||
        !QRect(-1, -1, 3, 3).contains(offset))
        return false;
    if (normal) {
        // For a 1920 x 1040 work area at the origin the centre is (959, 519), which puts the
        // normal rectangle at (447, 227).
        const QPoint centre = workArea.center();
        *normal = QRect(QPoint(centre.x() - kMinWidth / 2, centre.y() - kMinHeight / 2), MinSize());
    }
    return true;
}
