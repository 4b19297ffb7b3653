/*
 * Region arithmetic for a zoomed picture, without stored state: Whole gives the starting region,
 * Wheel and Pan each derive a new region from the old one, and Fractions turns a region into
 * shares of the picture. Regions are in picture pixels while cursor and drag come in screen
 * pixels, so both scale by the draw rectangle's size. Wheel and Pan write their output only when
 * they return true.
 */
#include "Monitor/RealMonitor/DigitalZoom.h"

#include <algorithm>

namespace DigitalZoom {

namespace {

double Clamp(double value, double low, double high)
{
    // The lower bound wins when the bounds cross: in Pan a region wider than the picture gives a
    // negative upper bound and lands on 0.
    return std::max(low, std::min(value, high));
}

bool Usable(const Region& region, int iWidth, int iHeight, const QRect& drawRect)
{
    return iWidth > 0 && iHeight > 0 && region.width > 0 && region.height > 0 && !drawRect.isEmpty();
}

}  // namespace

Region Whole(int iWidth, int iHeight)
{
    Region region;
    region.width = iWidth;
    region.height = iHeight;
    return region;
}

QRectF Fractions(const Region& region, int iWidth, int iHeight)
{
    if (iWidth <= 0 || iHeight <= 0)
        return QRectF(0, 0, 1, 1);
    return QRectF(region.x / iWidth, region.y / iHeight, region.width / iWidth, region.height / iHeight);
}

bool Wheel(const Region& region, int iWidth, int iHeight, const QRect& drawRect, const QPoint& cursorOffset,
           int iSteps, Region* pOut)
{
    if (!pOut || !Usable(region, iWidth, iHeight, drawRect) || cursorOffset.x() < 0 || cursorOffset.y() < 0)
        return false;
    const double stepW = iWidth * 0.1;
    const double stepH = iHeight * 0.1;
    Region out;
    out.width = Clamp(region.width - iSteps * stepW, stepW, iWidth);
    out.height = Clamp(region.height - iSteps * stepH, stepH, iHeight);
    // The cursor's share of the width removed goes to the left: picture 1000 wide, rectangle 500,
    // cursor at 250, one notch in gives width 900 and x = 250 * 100 / 500 = 50, so picture column
    // 500 stays under the cursor.
    out.x = static_cast<int>(cursorOffset.x() * (region.width - out.width) / drawRect.width() + region.x);
    out.y = static_cast<int>(cursorOffset.y() * (region.height - out.height) / drawRect.height() + region.y);
    out.x = Clamp(out.x, 0, iWidth - out.width);
    out.y = Clamp(out.y, 0, iHeight - out.height);
    *pOut = out;
    return true;
}

bool Pan(const Region& region, int iWidth, int iHeight, const QRect& drawRect, const QPoint& delta, Region* pOut)
{
    if (!pOut || !Usable(region, iWidth, iHeight, drawRect))
        return false;
    // Multiplying before the integer division keeps the scale: a drag of 10 over a 1920 picture
    // drawn 960 wide gives -20.
    const int dx = -delta.x() * iWidth / drawRect.width();
    const int dy = -delta.y() * iHeight / drawRect.height();
    Region out = region;
    out.x = Clamp(region.x + dx, 0, iWidth - region.width);
    out.y = Clamp(region.y + dy, 0, iHeight - region.height);
    *pOut = out;
    return true;
}

}  // namespace DigitalZoom
