#pragma once
// What the X server itself holds about the program's windows, asked on a connection of its own
// (not the one Qt draws through), so that a whole-program test reads what a window manager and
// a person get: a window's place, its shape (the X SHAPE extension's bounding region), the
// frame the window manager puts round it (_NET_FRAME_EXTENTS), the screen's pixels, and where
// windows stand in the stacking order (the root window's children, bottom to top: a managed
// window is counted at its window manager's frame).
// GUI thread (the driver's steps); each call makes and closes its own connection.
#include <QImage>
#include <QMargins>
#include <QRect>
#include <QRegion>
#include <QString>
#include <cstdint>

namespace xserver {

struct WindowFacts {
    bool found = false;       // the server knows the window
    bool viewable = false;    // mapped, with every ancestor mapped
    QRect geometry;           // the window's area in root coordinates
    bool shaped = false;      // it has a bounding shape of its own
    QRegion shape;            // the bounding shape in the window's coordinates (its whole
                              // rectangle when unshaped)
    bool frameKnown = false;  // the window manager said what frame it put round the window
    QMargins frame;           // left, top, right, bottom of that frame
};

// Facts about `window` (an X window id, as QWidget::winId gives it); found is false when the
// server cannot be reached or does not know the window.
WindowFacts Facts(uint32_t window);

// The screen's pixels in `area` (root coordinates) as the server shows them; null when the
// server cannot be reached or keeps its pixels in a form other than 24 bits in 32.
QImage ScreenPixels(const QRect& area);

// Where `window` stands in the stacking order: the place of its top-level ancestor (its own,
// or the window manager's frame round it) among the root window's children, bottom first;
// -1 when the server cannot be reached or does not know the window.
int StackingPlace(uint32_t window);

// "WxH+X+Y", as xwininfo prints a rectangle.
QString RectText(const QRect& rect);
// The number of pixels a region covers.
qint64 Area(const QRegion& region);

}  // namespace xserver
