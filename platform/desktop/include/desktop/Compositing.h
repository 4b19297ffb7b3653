#pragma once
// Whether translucent top-level windows are composited over what lies below them. Without a
// compositor a translucent window's transparent pixels come out black, so translucent popups
// and dialogs paint their shadow margin opaque instead. GUI thread, while a QGuiApplication
// exists; the answer may change while the program runs (a compositing manager starts or stops),
// so ask each time a window is about to be shown.
#include <QString>

#include "desktop/Installable.h"

namespace desktop {

class Compositing : public Installable<Compositing> {
public:
    virtual ~Compositing() = default;
    // Composited on Wayland always, on X11 while a compositing manager runs on the screen,
    // elsewhere (offscreen, minimal, framebuffer platforms) never.
    virtual bool IsComposited() const;

    // The rule above over the Qt platform name ("wayland", "wayland-egl", "xcb", "offscreen",
    // ...) and whether an X11 compositing manager runs.
    static bool IsCompositedOn(const QString& platformName, bool x11CompositorRunning);
};

}  // namespace desktop
