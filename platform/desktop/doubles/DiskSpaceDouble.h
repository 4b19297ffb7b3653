#pragma once
// Test double of desktop::DiskSpace: answers a fixed number of bytes for every path, or a set
// number for paths below a given folder. Any thread once set up.
#include "desktop/DiskSpace.h"

#include <QList>
#include <QMutex>
#include <QPair>
#include <QStringList>

namespace desktop {

class DiskSpaceDouble : public DiskSpace {
public:
    explicit DiskSpaceDouble(qint64 bytes = 0);

    qint64 BytesAvailable(const QString& path) const override;

    void SetBytes(qint64 bytes);
    // Paths equal to `folder` or below it answer `bytes` (the latest matching entry wins).
    void SetBytesBelow(const QString& folder, qint64 bytes);
    QStringList Queries() const;

private:
    mutable QMutex m_lock;
    qint64 m_bytes;
    QList<QPair<QString, qint64>> m_below;
    mutable QStringList m_queries;
};

}  // namespace desktop
