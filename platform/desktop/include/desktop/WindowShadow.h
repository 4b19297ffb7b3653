#pragma once
// The drop shadow that the window system itself draws under the windows of a window class.
// Popups with a shadow effect of their own remove it once per widget class, the first time
// one of their windows gets its native handle (QEvent::WinIdChange); the change then holds for
// every later window of that class in the process. Linux window systems draw no such class
// shadow, so there is nothing to change; the operation stays so that the popups have one place
// to ask, and tests count the calls through a double (desktop/doubles). GUI thread.
#include "desktop/Installable.h"

class QWidget;

namespace desktop {

class WindowShadow : public Installable<WindowShadow> {
public:
    virtual ~WindowShadow() = default;
    // Removes the system shadow of `window`'s window class; nothing to do on Linux.
    virtual void RemoveClassShadow(QWidget* window);
};

}  // namespace desktop
