#include "desktop/DiskSpace.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace desktop {

qint64 DiskSpace::BytesAvailable(const QString& path) const
{
    if (path.isEmpty())
        return -1;
    // A save folder may not exist yet: its volume is that of the nearest folder that does.
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return -1;
        existing = parent;
    }
    const QStorageInfo storage(existing);
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

}  // namespace desktop
