/*
 * Passes simulated gestures to the base class's Report methods and returns their answers.
 */
#include "SystemTrayDouble.h"

namespace desktop {

SystemTrayDouble::SystemTrayDouble(bool available, QObject* parent)
    : SystemTray(parent), m_available(available)
{
}

bool SystemTrayDouble::Click(QSystemTrayIcon::ActivationReason reason)
{
    return ReportActivation(reason);
}

TrayMenu SystemTrayDouble::OpenMenu()
{
    // The menu is announced only after the context activation was accepted; either refusal gives
    // an empty menu.
    if (!ReportActivation(QSystemTrayIcon::Context) || !ReportMenuAboutToShow())
        return {};
    return Menu();
}

bool SystemTrayDouble::Choose(int id)
{
    return ReportMenuEntry(id);
}

}  // namespace desktop
