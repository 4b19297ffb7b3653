#pragma once
// Translucent top-level windows of the kit (dialogs with a drop shadow, toasts, popups).
// A translucent window needs a compositing desktop; without one its transparent parts would
// show as black bands. There the window stays opaque and draws no shadow: the band its layout
// kept round the shadowed background widget drops to zero, so the background fills the window
// and its border is the window's edge (an opaque band with the background's border inside it
// would look like a second frame). GUI thread only.
class QWidget;

class TranslucentWindow {
public:
    // Whether the desktop composites translucent top-level windows.
    static bool Composited();
    // Makes `window` translucent where the desktop composites it, else leaves it opaque; the
    // dynamic property "translucent" tells the style sheet which.
    static void Apply(QWidget* window);
    // What becomes of the room kept round a shadowed background where nothing composites.
    enum class Room {
        kDrop,  // the window's layout margins round the background become zero
        kKeep,  // kept (the window places parts of its own at fixed points of that room); the
                // window is shaped to the background, so the room shows nothing
    };
    // Where the desktop composites: gives `widget` the kit's drop shadow (black, offset (0, 0),
    // the given blur radius; the widget owns the effect). Elsewhere: no shadow, and with
    // Room::kDrop, when `widget` is the one background widget of its window's layout, that
    // layout's margins (the room kept for the shadow) become zero and `widget` may grow to fill
    // the window. Call it once the window's layout is built.
    static void GiveShadow(QWidget* widget, int blurRadius, Room room = Room::kDrop);
};
