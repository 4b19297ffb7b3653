/*
 * Polls the watched folders from a timer on the GUI thread and hands each walk to a worker object
 * on its own low-priority thread. A request leaves with a number from Measure, and its result
 * comes back with that number to OnMeasured, which drops stale ones, reports the rest and empties
 * the folders past a bound. The two counters are touched only on the GUI thread, so the classes
 * share no lock.
 */
#include "QWebBrowser/BrowserStorageWatch.h"

#include "QWebBrowser/StorageMeasure.h"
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
    m_pMeasure = new StorageMeasure();
    m_pMeasure->moveToThread(&m_thread);
    connect(this, &BrowserStorageWatch::SignalWalk, m_pMeasure, &StorageMeasure::Measure, Qt::QueuedConnection);
    connect(m_pMeasure, &StorageMeasure::SignalMeasured, this, &BrowserStorageWatch::OnMeasured,
            Qt::QueuedConnection);
    m_thread.setObjectName(QStringLiteral("BrowserStorageWatch"));
    m_thread.start(QThread::LowPriority);
}

// The worker is deleted only after wait() returns: no walk can then be using it, and an object may
// be deleted from another thread once its own has finished.
BrowserStorageWatch::~BrowserStorageWatch()
{
    // A walk under way ends by itself (it is bounded); nothing is delivered after.
    disconnect(m_pMeasure, nullptr, this, nullptr);
    m_thread.quit();
    m_thread.wait();
    delete m_pMeasure;
}

void BrowserStorageWatch::Watch(const QStringList& folders)
{
    m_folders.clear();
    for (const QString& folder : folders) {
        if (!folder.isEmpty() && !m_folders.contains(folder))
            m_folders << folder;
    }
    // With walk 7 under way this sets m_iStale to 7: result 7 is dropped, result 8 counts the new
    // folders and passes.
    m_iStale = m_iAsked;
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

bool BrowserStorageWatch::Measure()
{
    if (m_bWalking)
        return false;
    m_bWalking = true;
    emit SignalWalk(++m_iAsked, m_folders, kMaxBytes, kMaxEntries);
    return true;
}

QThread* BrowserStorageWatch::LastWalkThread() const
{
    return m_pMeasure->LastWalkThread();
}

void BrowserStorageWatch::OnMeasured(int number, qint64 bytes, qint64 entries)
{
    // Cleared before the stale test: a dropped result must still end the walk, or Measure would
    // return false from then on.
    if (number == m_iAsked)
        m_bWalking = false;
    if (number <= m_iStale)
        return;
    emit SignalMeasured(bytes, entries);
    if (bytes <= kMaxBytes && entries <= kMaxEntries)
        return;
    VTL_LOG("BrowserStorageWatch::OnMeasured", 6,
            "[WEB ERR] the pages stored more than %lld bytes or %lld entries (%lld bytes, %lld entries counted): "
            "stopped, their storage emptied",
            static_cast<long long>(kMaxBytes), static_cast<long long>(kMaxEntries), static_cast<long long>(bytes),
            static_cast<long long>(entries));
    // Emitted before Empty, so directly connected slots run while the files are still there.
    emit SignalOverBound(bytes, entries);
    Empty();
}

void BrowserStorageWatch::Empty()
{
    for (const QString& folder : m_folders)
        QSystem::ClearDirectory(folder);
    m_iStale = m_iAsked;
}

qint64 BrowserStorageWatch::DiskUse(const QString& folder, qint64 stopAbove)
{
    return StorageMeasure::Count({folder}, stopAbove, -1).bytes;
}
