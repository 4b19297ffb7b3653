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
    // the given blur radius; the widget owns the effect). Elsewhere: no shadow, and when
    // `widget` is the one widget of its window's layout (its parent is that window), the room
    // that layout's margins keep round it is dropped (Room::kDrop: the margins become zero and
    // `widget` may grow to fill the window) or shaped away (Room::kKeep). Only `widget`'s own
    // window is touched, never the window of a parent that holds the dialog for the moment:
    // a dialog made with a parent may ask before or after it marks itself a window (dialog,
    // pop-up, tool); the room is settled when it first is one, at the latest when it shows.
    // Whether the desktop composites is asked once, here.
    static void GiveShadow(QWidget* widget, int blurRadius, Room room = Room::kDrop);
};
