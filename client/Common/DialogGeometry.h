#pragma once
// Placement rules of the skinned dialogs as pure functions over points, sizes and rectangles:
// size texts, fitting a wanted size to a screen, centring, and the mouse drag (where a press
// may start one, the vertical range over all screens, when a step moves the window).
// Any thread: nothing here touches a widget or a screen.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>
#include <optional>

namespace DialogGeometry {

// "1000,626" -> 1000 x 626. Trimmed, split at "," keeping empty parts; only exactly two parts
// give a size (a part that is not a number counts 0); anything else gives 0 x 0.
QSize ParseSize(const QString& text);

// The preferred size fitted to an available area, each dimension on its own: the preferred
// value when it fits, else the larger of the available and the minimum value.
QSize AdjustSize(const QSize& preferred, const QSize& minimum, const QSize& available);

// Where a window of `size` is centred in `area` when it is shown on a screen:
// left + area width / 2 - width / 2 (each half truncated), likewise for y.
QPoint CentreOnScreen(const QRect& area, const QSize& size);

// The normal position of a window on its screen's available area: the area's top-left when
// the window is wider or taller than the area, else centred (left + (area width - width) / 2).
QPoint DefaultNormalPos(const QRect& available, const QSize& size);

// Whether a left press at `pos` (window coordinates) of a window of `size` may start a drag:
// inside the window shrunk by 4 pixels on every side and, unless dragAreaHeight is -1,
// above that height.
bool PressStartsDrag(const QPoint& pos, const QSize& size, int dragAreaHeight);

// The vertical range the cursor may take during a drag, over the available areas of all
// screens, starting from top = bottom = 0.
struct VerticalRange {
    int top = 0;
    int bottom = 0;
};
VerticalRange DragVerticalRange(const QVector<QRect>& availableAreas);

// One drag step: the cursor's y clamped into `range`, minus the press offset; the window moves
// only when that differs from its position by more than 5 pixels in x or y.
std::optional<QPoint> DragStep(const QPoint& globalCursor, const QPoint& dragOffset,
                               const QPoint& windowPos, const VerticalRange& range);

}  // namespace DialogGeometry
