#include "desktop/Restarter.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace desktop {

bool Restarter::Restart()
{
    if (!QCoreApplication::instance())
        return false;
    // An argument list, never a command line: the program path is used as it stands.
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
}

}  // namespace desktop
