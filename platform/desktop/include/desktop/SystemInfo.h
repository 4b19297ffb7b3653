#pragma once
// The operating-system texts the program reports to the cloud. Any thread.
// Virtual so that tests can substitute fixed answers.
#include <QString>

namespace desktop {

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    // "Linux".
    virtual QString OsName() const;
    // The distribution's pretty name (QSysInfo::prettyProductName), "Other" when empty.
    virtual QString OsVersion() const;
};

}  // namespace desktop
