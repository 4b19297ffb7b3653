#pragma once
// Where a play cell puts its render surface for an aspect mode: the largest rectangle of the
// mode's ratio that fits the cell, centred. Pure; any thread.
//
// Modes (width : height): 0 custom (the given width and height when both are above 0, else
// fill), 1 fill the cell, 2 1:1, 3 4:3, 4 3:4, 5 5:4, 6 4:5, 7 16:9, 8 9:16, 9 64:9, 10 9:64;
// any other mode fills the cell.
#include <QRect>
#include <QSize>

class AspectFit {
public:
    // The ratio of a mode; false when the mode fills the cell.
    static bool Ratio(int iMode, int iCustomWidth, int iCustomHeight, int* piRatioW, int* piRatioH);
    // The surface rectangle in cell coordinates (integer divisions truncating towards zero).
    static QRect SurfaceRect(int iMode, int iCustomWidth, int iCustomHeight, const QSize& cell);
};
