#pragma once
// Test double of desktop::SystemTrayMaker: makes SystemTrayDouble objects with the availability
// the test set, and keeps track of them so a test finds the tray a window made. Install it with
// desktop::SystemTrayMaker::Install(&maker); Install(nullptr) restores the real one. GUI thread.
#include <QList>
#include <QPointer>

#include "SystemTrayDouble.h"
#include "desktop/SystemTrayMaker.h"

namespace desktop {

class SystemTrayMakerDouble : public SystemTrayMaker {
public:
    explicit SystemTrayMakerDouble(bool available = true) : m_available(available) {}

    SystemTray* Make(QObject* parent) override;

    // The availability of the trays made from now on and of those still alive.
    void SetAvailable(bool available);
    // The trays made and still alive, oldest first; the newest (null when none).
    QList<SystemTrayDouble*> Made() const;
    SystemTrayDouble* Last() const;

private:
    bool m_available;
    QList<QPointer<SystemTrayDouble>> m_made;
};

}  // namespace desktop
