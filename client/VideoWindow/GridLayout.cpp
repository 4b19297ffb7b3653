/*
 * Computes window and slider rectangles from a split count. WindowRect gets the grid from
 * GridSize, the cells a window covers from WindowSpan, and turns their outer edges into pixels.
 * Uneven patterns come from the tables, even ones from the index alone; ZoomSliderRect stands
 * apart and uses the count only to choose a margin.
 */
#include "VideoWindow/GridLayout.h"

namespace {

// Grid columns and rows covered by one window: first and last column, first and last row.
struct Span {
    int c0, c1, r0, r1;
};

// The order of entries is the window index: in the split of six, window 0 covers columns 0 to 1
// and rows 0 to 1, and window 1 is the single cell at column 2, row 0.
constexpr Span kSix[] = {{0, 1, 0, 1}, {2, 2, 0, 0}, {2, 2, 1, 1}, {0, 0, 2, 2}, {1, 1, 2, 2}, {2, 2, 2, 2}};
constexpr Span kSeven[] = {{0, 1, 0, 1}, {2, 3, 0, 1}, {0, 1, 2, 3}, {2, 2, 2, 2},
                           {3, 3, 2, 2}, {2, 2, 3, 3}, {3, 3, 3, 3}};
constexpr Span kTen[] = {{0, 3, 0, 3}, {4, 4, 0, 0}, {4, 4, 1, 1}, {4, 4, 2, 2}, {4, 4, 3, 3},
                         {0, 0, 4, 4}, {1, 1, 4, 4}, {2, 2, 4, 4}, {3, 3, 4, 4}, {4, 4, 4, 4}};
constexpr Span kThirteen[] = {{0, 1, 0, 1}, {2, 3, 0, 1}, {4, 4, 0, 0}, {4, 4, 1, 1}, {0, 1, 2, 3},
                              {2, 3, 2, 3}, {4, 4, 2, 2}, {4, 4, 3, 3}, {0, 0, 4, 4}, {1, 1, 4, 4},
                              {2, 2, 4, 4}, {3, 3, 4, 4}, {4, 4, 4, 4}};

// Does no range check; WindowRect has already ensured a known count and an index below it. In an
// even grid windows run row by row: index 5 of 9 is column 2, row 1.
Span WindowSpan(int iCount, int iColumns, int iIndex)
{
    switch (iCount) {
    case 6:
        return kSix[iIndex];
    case 7:
        return kSeven[iIndex];
    case 10:
        return kTen[iIndex];
    case 13:
        return kThirteen[iIndex];
    default: {
        const int c = iIndex % iColumns;
        const int r = iIndex / iColumns;
        return {c, c, r, r};
    }
    }
}

}  // namespace

bool GridLayout::GridSize(int iCount, int* piColumns, int* piRows)
{
    int n = 0;
    switch (iCount) {
    case 1:
        n = 1;
        break;
    case 4:
        n = 2;
        break;
    case 6:
    case 9:
        n = 3;
        break;
    case 7:
    case 16:
        n = 4;
        break;
    case 10:
    case 13:
    case 25:
        n = 5;
        break;
    default:
        break;
    }
    if (piColumns)
        *piColumns = n;
    if (piRows)
        *piRows = n;
    return n > 0;
}

QRect GridLayout::WindowRect(const QRect& area, int iCount, int iIndex)
{
    int columns = 0;
    int rows = 0;
    if (!GridSize(iCount, &columns, &rows) || iIndex < 0 || iIndex >= iCount || area.width() < 2 * columns ||
        area.height() < 2 * rows)
        return QRect(0, 0, 0, 0);
    const int w = area.width();
    const int h = area.height();
    // Edge j of the columns (rows); the last edge is the area's last pixel.
    auto xEdge = [&](int j) { return j >= columns ? w - 1 : w * j / columns; };
    // With a height of 300 and three rows the edges are 0, 100, 200 and 299. Window 0 ends on edge
    // 1 and the window below starts on it, which gives the shared border.
    auto yEdge = [&](int j) { return j >= rows ? h - 1 : h * j / rows; };
    const Span s = WindowSpan(iCount, columns, iIndex);
    return QRect(QPoint(area.left() + xEdge(s.c0), area.top() + yEdge(s.r0)),
                 QPoint(area.left() + xEdge(s.c1 + 1), area.top() + yEdge(s.r1 + 1)));
}

QRect GridLayout::ZoomSliderRect(const QRect& area, int iCount, bool bGridMode)
{
    QRect out;
    int bottom = area.bottom() - 10;
    int top = 0;
    // An area with top 0 and height 500 has its bottom at 499, so the slider runs from 189 to 489.
    // Lower areas measure from the top instead.
    if (area.height() >= 406) {
        top = area.bottom() - 310;
    } else if (iCount >= 5 && bGridMode) {
        top = area.top() + 50;
        bottom = area.bottom() - 5;
    } else {
        top = area.top() + 90;
    }
    out.setTop(top);
    out.setBottom(bottom);
    out.setLeft(area.right() - 50);
    // Must follow setLeft, since setWidth keeps the left edge and moves the right one.
    out.setWidth(40);
    return out;
}
