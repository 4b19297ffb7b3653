#pragma once
// DigitalZoom: the part of a live picture a window shows (its display region, in picture
// pixels), moved by the wheel and by a drag. Pure functions; any thread.
#include <QPoint>
#include <QRect>
#include <QRectF>

#include "Monitor/RealMonitor/RealPlayWndInfo.h"

namespace DigitalZoom {

using Region = RealPlayWndInfo_t::Region;

// One wheel turn of `iSteps` notches (positive zooms in) over a picture of iWidth x iHeight
// shown in `drawRect` (screen pixels), the cursor at `cursorOffset` from the rectangle's
// top-left. Each notch takes or gives a tenth of the picture's width and height; the size stays
// between one tenth and the whole picture, and the picture point under the cursor stays put.
// False (nothing changes) without a picture, an empty region or rectangle, or a cursor offset
// that is negative.
bool Wheel(const Region& region, int iWidth, int iHeight, const QRect& drawRect, const QPoint& cursorOffset,
           int iSteps, Region* pOut);

// A drag of `delta` screen pixels inside a picture shown in `drawRect`: the region moves the
// other way by the same distance in picture pixels (whole pixels), kept inside the picture.
bool Pan(const Region& region, int iWidth, int iHeight, const QRect& drawRect, const QPoint& delta, Region* pOut);

// The whole picture.
Region Whole(int iWidth, int iHeight);

// A region as fractions of a picture of iWidth x iHeight (the whole picture without a size).
QRectF Fractions(const Region& region, int iWidth, int iHeight);

}  // namespace DigitalZoom
