#pragma once
// Translucent top-level windows of the kit (dialogs with a drop shadow, toasts, popups).
// A translucent window needs a compositing desktop; without one its transparent parts would
// show as black bands, so there the window stays opaque and its shadow margin is painted in
// the window's background colour, at the same sizes. GUI thread only.
class QWidget;

class TranslucentWindow {
public:
    // Whether the desktop composites translucent top-level windows.
    static bool Composited();
    // Makes `window` translucent where the desktop composites it, else leaves it opaque; the
    // dynamic property "translucent" tells the style sheet which.
    static void Apply(QWidget* window);
    // Gives `widget` the kit's drop shadow: black, offset (0, 0), the given blur radius. The
    // widget owns the effect.
    static void GiveShadow(QWidget* widget, int blurRadius);
};
