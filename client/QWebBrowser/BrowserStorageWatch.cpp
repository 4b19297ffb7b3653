#include "QWebBrowser/BrowserStorageWatch.h"

#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "System/QSystem.h"
#include "vtl/DPrintLog.h"

BrowserStorageWatch& BrowserStorageWatch::Instance()
{
    static BrowserStorageWatch watch;
    return watch;
}

BrowserStorageWatch::BrowserStorageWatch()
{
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &BrowserStorageWatch::Measure);
}

void BrowserStorageWatch::Watch(const QStringList& folders)
{
    m_folders.clear();
    for (const QString& folder : folders) {
        if (!folder.isEmpty() && !m_folders.contains(folder))
            m_folders << folder;
    }
}

void BrowserStorageWatch::Open(const QObject* page)
{
    m_open.insert(page);
    if (!m_timer.isActive())
        m_timer.start();
}

void BrowserStorageWatch::Close(const QObject* page)
{
    m_open.remove(page);
    if (m_open.isEmpty())
        m_timer.stop();
}

void BrowserStorageWatch::Measure()
{
    qint64 bytes = 0;
    for (const QString& folder : m_folders) {
        bytes += DiskUse(folder, kMaxBytes - bytes);
        if (bytes > kMaxBytes)
            break;
    }
    if (bytes <= kMaxBytes)
        return;
    VTL_LOG("BrowserStorageWatch::Measure", 6,
            "[WEB ERR] the pages stored more than %lld bytes (%lld counted): stopped, their storage emptied",
            static_cast<long long>(kMaxBytes), static_cast<long long>(bytes));
    emit SignalOverBound(bytes);
    Empty();
}

void BrowserStorageWatch::Empty()
{
    for (const QString& folder : m_folders)
        QSystem::ClearDirectory(folder);
}

qint64 BrowserStorageWatch::DiskUse(const QString& folder, qint64 stopAbove)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray path = QFile::encodeName(it.next());
        struct stat info;
        if (::lstat(path.constData(), &info) != 0 || S_ISDIR(info.st_mode))
            continue;
        // What the file takes on disk (a file with holes counts what it holds).
        bytes += static_cast<qint64>(info.st_blocks) * 512;
        if (stopAbove >= 0 && bytes > stopAbove)
            break;
    }
    return bytes;
}
