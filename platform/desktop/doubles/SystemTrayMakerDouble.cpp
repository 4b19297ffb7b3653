/*
 * Makes trays and tracks them through guarded pointers, so destroyed ones drop out of the answers.
 */
#include "SystemTrayMakerDouble.h"

namespace desktop {

SystemTray* SystemTrayMakerDouble::Make(QObject* parent)
{
    auto* tray = new SystemTrayDouble(m_available, parent);
    m_made.append(tray);
    return tray;
}

void SystemTrayMakerDouble::SetAvailable(bool available)
{
    m_available = available;
    for (SystemTrayDouble* tray : Made())
        tray->SetAvailable(available);
}

QList<SystemTrayDouble*> SystemTrayMakerDouble::Made() const
{
    QList<SystemTrayDouble*> alive;
    // A QPointer turns null when its object is destroyed; the dead entry stays in m_made and is
    // skipped here.
    for (const QPointer<SystemTrayDouble>& tray : m_made) {
        if (tray)
            alive.append(tray.data());
    }
    return alive;
}

SystemTrayDouble* SystemTrayMakerDouble::Last() const
{
    const QList<SystemTrayDouble*> alive = Made();
    // An older tray is returned once the newest has been destroyed.
    return alive.isEmpty() ? nullptr : alive.last();
}

}  // namespace desktop
