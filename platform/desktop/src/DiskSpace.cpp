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

qint64 DiskSpace::AvailableMiB(qint64 bytesAnswered)
{
    // A volume that cannot be measured is taken as full, not as roomy: it may be a drive that is
    // gone or not mounted (whatever is written then fails, or fills the disk below the mount
    // point) or one whose space no one can vouch for. So a check warns, and recording stops,
    // rather than letting captures, records and downloads run into a volume that may be full.
    return bytesAnswered < 0 ? 0 : bytesAnswered / 1048576;
}

}  // namespace desktop
