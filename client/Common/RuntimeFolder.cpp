/*
 * Accepts the folder named by the environment only when it is absolute and exists as a directory.
 */
#include "Common/RuntimeFolder.h"

#include <QDir>
#include <QFileInfo>

QString RuntimeFolder()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime;
    return QString();
}
