#pragma once
// Test double of desktop::SystemInfo: answers the texts it was given. Any thread.
#include "desktop/SystemInfo.h"

#include <utility>

namespace desktop {

class SystemInfoDouble : public SystemInfo {
public:
    SystemInfoDouble(QString osName, QString osVersion) : m_osName(std::move(osName)), m_osVersion(std::move(osVersion))
    {
    }
    QString OsName() const override { return m_osName; }
    QString OsVersion() const override { return m_osVersion; }

private:
    QString m_osName;
    QString m_osVersion;
};

}  // namespace desktop
