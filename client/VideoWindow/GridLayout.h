#pragma once
// The split patterns of the video-window grid as pure geometry: which grid positions each
// window of a split count covers, the rectangle of a window inside an area, and the rectangle
// of a cell's digital-zoom slider. No widget is involved; any thread.
#include <QRect>

class GridLayout {
public:
    // Columns and rows of the square grid behind a split count (1, 4, 6, 7, 9, 10, 13, 16, 25).
    // False (both 0) for a count without a pattern.
    static bool GridSize(int iCount, int* piColumns, int* piRows);
    static bool HasPattern(int iCount) { return GridSize(iCount, nullptr, nullptr); }

    // Rectangle of window `iIndex` of `iCount` windows over `area`, right and bottom inclusive.
    // Neighbouring windows share their border column and row (the grid insets each cell by one
    // pixel). Empty (0, 0, 0, 0) for a count without a pattern, an index outside 0..count-1, or
    // an area narrower than two pixels per column or lower than two per row.
    static QRect WindowRect(const QRect& area, int iCount, int iIndex);

    // Rectangle of a cell's zoom slider (40 pixels wide, 10 from the right edge) for the cell
    // area `area`, in the same coordinates as the area.
    static QRect ZoomSliderRect(const QRect& area, int iCount, bool bGridMode);
};
