#include "KeepAwakeDouble.h"

#include <QDBusConnection>
#include <QString>

namespace desktop {

// A connection name that was never opened: the base class never reaches a bus.
KeepAwakeDouble::KeepAwakeDouble() : KeepAwake(QDBusConnection(QStringLiteral("vesk-fake-keep-awake"))) {}

void KeepAwakeDouble::SetAwake(bool on)
{
    m_requests.append(on);
    if (on != m_bAwake) {
        m_bAwake = on;
        ++m_changes;
    }
}

bool KeepAwakeDouble::IsAwake() const
{
    return m_bAwake;
}

}  // namespace desktop
