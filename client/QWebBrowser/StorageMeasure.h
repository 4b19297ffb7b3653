#pragma once
// StorageMeasure: what the web engine's folders hold, counted entry by entry. Every entry below
// a folder counts (files, folders, links, anything else), and each takes at least one block of
// kBlockBytes: a file that holds nothing still costs the file system its entry and a page could
// otherwise make them without end. Links are counted as links and never followed; the folders
// given are not counted themselves. A count stops once it is past either bound it is given, so
// that a walk over folders a page fills without end stays as short as the bounds.
//
// Threads: Count from any thread. The object lives on BrowserStorageWatch's worker thread:
// Measure runs there and emits SignalMeasured there (receivers connect it queued).
#include <QObject>
#include <QStringList>
#include <QtGlobal>
#include <atomic>

class QThread;

struct StorageUse {
    qint64 bytes = 0;
    qint64 entries = 0;
};

class StorageMeasure : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kBlockBytes = 4096;

    // What the entries below `folders` take, counted until past `maxBytes` or past `maxEntries`
    // (a negative bound: no bound).
    static StorageUse Count(const QStringList& folders, qint64 maxBytes, qint64 maxEntries);

    // The thread the last Measure ran on (null before the first). Any thread.
    QThread* LastWalkThread() const { return m_lastWalkThread.load(); }

public Q_SLOTS:
    // Counts as Count does and emits SignalMeasured with `number`.
    void Measure(int number, const QStringList& folders, qint64 maxBytes, qint64 maxEntries);

Q_SIGNALS:
    void SignalMeasured(int number, qint64 bytes, qint64 entries);

private:
    std::atomic<QThread*> m_lastWalkThread{nullptr};
};
