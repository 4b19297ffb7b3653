#pragma once
// The mask of a window or widget with rounded corners: the pixels a black, antialiased rounded
// rectangle (corner radii in pixels, absolute size) covers when it is drawn over the whole size
// into a bitmap. Only the four corners are drawn (each into a small bitmap, with the same
// coordinates as over the whole size); the rest of the size is covered whole, so a large window's
// mask costs as little as a small one's. GUI thread (QBitmap is a pixmap).
#include <QRegion>
#include <QSize>

class RoundedMask {
public:
    // The mask for `size` and the corners' radii; the whole rectangle where a radius is 0 or
    // less, an empty region for an empty size.
    static QRegion For(const QSize& size, int xRadius, int yRadius);
};
