/*
 * Reports the fixed name "Linux" and Qt's product name, or "Other" when that is blank.
 */
#include "desktop/SystemInfo.h"

#include <QSysInfo>

namespace desktop {

QString SystemInfo::OsName() const
{
    return QStringLiteral("Linux");
}

QString SystemInfo::OsVersion() const
{
    const QString name = QSysInfo::prettyProductName().trimmed();
    return name.isEmpty() ? QStringLiteral("Other") : name;
}

}  // namespace desktop
