/*
 * Records each queried path, then looks it up in the folder entries and falls back to the general
 * number.
 */
#include "DiskSpaceDouble.h"

#include <QMutexLocker>

namespace desktop {

DiskSpaceDouble::DiskSpaceDouble(qint64 bytes) : m_bytes(bytes) {}

qint64 DiskSpaceDouble::BytesAvailable(const QString& path) const
{
    QMutexLocker lock(&m_lock);
    m_queries.append(path);
    // Walks from the newest entry back, so a later SetBytesBelow overrides an earlier one.
    for (int i = m_below.size() - 1; i >= 0; --i) {
        const QString& folder = m_below[i].first;
        // The added slash keeps siblings out: folder /a matches /a/b but not /ab.
        if (path == folder || path.startsWith(folder + QLatin1Char('/')))
            return m_below[i].second;
    }
    return m_bytes;
}

void DiskSpaceDouble::SetBytes(qint64 bytes)
{
    QMutexLocker lock(&m_lock);
    m_bytes = bytes;
}

void DiskSpaceDouble::SetBytesBelow(const QString& folder, qint64 bytes)
{
    QMutexLocker lock(&m_lock);
    m_below.append(qMakePair(folder, bytes));
}

QStringList DiskSpaceDouble::Queries() const
{
    QMutexLocker lock(&m_lock);
    return m_queries;
}

}  // namespace desktop
