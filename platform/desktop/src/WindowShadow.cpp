#include "desktop/WindowShadow.h"

namespace desktop {

void WindowShadow::RemoveClassShadow(QWidget* /*window*/)
{
    // Neither X11 window managers nor Wayland compositors give a window class a shadow of its
    // own: there is no class style to change.
}

}  // namespace desktop
