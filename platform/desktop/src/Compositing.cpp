/*
 * Tells whether windows are drawn through a compositor. Any platform name starting with "wayland"
 * counts as composited, "xcb" depends on a running compositing manager, and every other name gives
 * false.
 */
#include "desktop/Compositing.h"

#include <QGuiApplication>
#include <QX11Info>

namespace desktop {

bool Compositing::IsComposited() const
{
    const QString platform = QGuiApplication::platformName();
    const bool x11 = platform == QLatin1String("xcb") && QX11Info::isPlatformX11();
    return IsCompositedOn(platform, x11 && QX11Info::isCompositingManagerRunning());
}

bool Compositing::IsCompositedOn(const QString& platformName, bool x11CompositorRunning)
{
    if (platformName.startsWith(QLatin1String("wayland")))
        return true;
    if (platformName == QLatin1String("xcb"))
        return x11CompositorRunning;
    return false;
}

}  // namespace desktop
