#pragma once
// The main window's frame arithmetic as pure functions of the screen's work area and the
// window's geometry: its base size, where the background, title bar, tab bar and page go, which
// edge or corner the pointer is over, the rectangle an edge drag asks for, and the normal
// geometry left behind when a drag fills the work area. Any thread.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

class MainFrameGeometry {
public:
    static constexpr int kMinWidth = 1024;
    static constexpr int kMinHeight = 585;
    static constexpr int kMargin = 2;        // around the background widget
    static constexpr int kTitleBottom = 55;  // title bar rows 0..55
    static constexpr int kTabHeight = 38;    // tab bar rows 55..93
    static constexpr int kPageGap = 10;      // between the tab bar and the page

    // Regions of the window for edge resizing.
    enum Region {
        Outside = 0,
        TopLeft = 1,
        BottomRight = 2,
        BottomLeft = 3,
        TopRight = 4,
        Top = 5,
        Bottom = 6,
        Left = 7,
        Right = 8,
        Inside = 9,
    };

    // Two thirds of the work area's width with the 1024:585 shape, never below 1024 x 585.
    static QSize BaseSize(const QRect& workArea);

    struct Layout {
        QRect background;  // in the window
        QRect titleBar;    // in the background
        QRect tabBar;      // in the window (the tab bar is the window's own child)
        QRect page;        // in the background
    };
    static Layout LayoutFor(const QSize& window);

    // The region under `pos` (window coordinates) of a window of `size`; corners 7 deep, edges 2.
    static Region RegionAt(const QPoint& pos, const QSize& size);
    static Qt::CursorShape CursorFor(int region);

    // The geometry an edge drag asks for: the window at `current`, the pointer at `global`, the
    // press at `press` (window coordinates) with `pressToBottomRight` = rect().bottomRight() -
    // press at that time; the drag is bounded by the work area's size, the top and left edges
    // stop at `base`, and the window never goes below the minimum size (kept at its top-left).
    // Regions 0 and 9 leave `current` as it is.
    static QRect DragRect(int region, const QRect& current, const QPoint& global, const QPoint& press,
                          const QPoint& pressToBottomRight, const QSize& available, const QSize& base);

    // True when `window` covers `workArea` within one pixel; `normal` is then the minimum size
    // centred on the work area.
    static bool FillsWorkArea(const QRect& workArea, const QRect& window, QRect* normal);
};
