#include "QWebBrowser/StorageMeasure.h"

#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <algorithm>

StorageUse StorageMeasure::Count(const QStringList& folders, qint64 maxBytes, qint64 maxEntries) {
    StorageUse use;
    for (const QString& folder : folders) {
        // Without FollowSymlinks a link to a folder is listed, never entered.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QByteArray path = QFile::encodeName(it.next());
            struct stat info;
            if (::lstat(path.constData(), &info) != 0)
                continue;  // gone meanwhile
            // What the entry takes on disk (a file with holes counts what it holds), at least a block.
            use.bytes += std::max(static_cast<qint64>(info.st_blocks) * 512, kBlockBytes);
            ++use.entries;
            if ((maxBytes >= 0 && use.bytes > maxBytes) || (maxEntries >= 0 && use.entries > maxEntries))
                return use;
        }
    }
    return use;
}

void StorageMeasure::Measure(int number, const QStringList& folders, qint64 maxBytes, qint64 maxEntries) {
    m_lastWalkThread.store(QThread::currentThread());
    const StorageUse use = Count(folders, maxBytes, maxEntries);
    emit SignalMeasured(number, use.bytes, use.entries);
}
