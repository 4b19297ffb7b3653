#pragma once
// Free space of the volume that holds a path (QStorageInfo). Any thread. Virtual so that tests
// substitute fixed answers.
#include <QString>
#include <QtGlobal>

namespace desktop {

class DiskSpace {
public:
    virtual ~DiskSpace() = default;
    // Bytes available to this user on the volume of `path`. A path that does not exist yet is
    // measured on the nearest existing folder above it. -1 when nothing can be queried (an
    // empty path, or no existing folder above it); callers treat that as no space (AvailableMiB).
    virtual qint64 BytesAvailable(const QString& path) const;

    // Whole mebibytes of a BytesAvailable answer, a failed query (-1) counting as none. Every
    // free-space check of the program reads the answer through this.
    static qint64 AvailableMiB(qint64 bytesAnswered);
};

}  // namespace desktop
