#pragma once
// Where a top-level window stands among the others: the stay-on-top band (a window that stays
// above every ordinary window) and bringing a window to the front. GUI thread.
//
// The checks and the decisions are the object's own (only top-level windows take part; a
// minimised window is restored to the state it had before, maximised or normal; a hidden one is
// shown); only the hand-over to the window system (ApplyStayOnTop, Present) is virtual, so a
// test double records what the window system would have been asked while the rules stay the
// real ones. Install a double with desktop::WindowStacking::Install(&stacking).
//
// Joining or leaving the band keeps the window where it is, with its size, state and
// visibility: the widget's flags and its native window's flags are changed together, without
// the hide-and-show that QWidget::setWindowFlags does.
#include <Qt>

#include "desktop/Installable.h"

class QWidget;
class QWindow;

namespace desktop {

class WindowStacking : public Installable<WindowStacking> {
public:
    virtual ~WindowStacking() = default;

    // Puts `window` in the stay-on-top band (on) or takes it out (off). False, and nothing
    // asked of the window system, for a null pointer or a widget that is not a top-level
    // window. A QWindow that belongs to a top-level widget is handled as that widget.
    bool SetStayOnTop(QWidget* window, bool on);
    bool SetStayOnTop(QWindow* window, bool on);

    // Brings `window` to the front and gives it the focus: a minimised window comes back in the
    // state it had before it was minimised (maximised, full screen or normal), a hidden one is
    // shown, then it is raised and activated. False for a null pointer or a widget that is not
    // a top-level window.
    bool BringToFront(QWidget* window);
    bool BringToFront(QWindow* window);

    // The state a window is given when it is brought to the front from `current`: the same
    // without the minimised flag.
    static Qt::WindowStates RestoredState(Qt::WindowStates current);

protected:
    // Hand-overs to the window system; each is called only after the checks above passed.
    // Sets or clears Qt::WindowStaysOnTopHint on the window (nothing when it already matches).
    virtual void ApplyStayOnTop(QWidget* window, bool on);
    virtual void ApplyStayOnTop(QWindow* window, bool on);
    // Gives the window `state`, shows it when hidden, raises and activates it.
    virtual void Present(QWidget* window, Qt::WindowStates state);
    virtual void Present(QWindow* window, Qt::WindowStates state);
};

}  // namespace desktop
