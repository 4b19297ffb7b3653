#pragma once
// BrowserStorageWatch: what the pages store on this computer stays within kMaxBytes and
// kMaxEntries. The web engine offers every page a share of the whole disk for its databases,
// caches and files; the program gives the engine's profile its own folders (QWebBrowser: the
// browser-cache folder) and watches them here: while at least one page is open (Open/Close),
// they are measured every kPollMs (StorageMeasure: every entry counts, at least a block each,
// links never followed). Past either bound SignalOverBound is emitted: every open browser stops
// its page and shows a notice in its place, and the folders are emptied (Empty; the browsers
// empty them again once their page is gone, so that nothing the page still wrote stays). The
// engine's HTTP cache is kept to kHttpCacheBytes, well within the bound, so that only what pages
// store can reach it.
//
// The walk over the folders runs on the watch's own worker thread, one at a time, and stops
// once past a bound; its result comes back to the GUI thread by a queued signal. A result for
// folders since changed or emptied is dropped.
//
// Threads: construct, call and destroy on the GUI thread; the signals are emitted there.
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

class StorageMeasure;

class BrowserStorageWatch : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;
    // Entries (files, folders, links) below the folders together. Far above what ordinary sites
    // leave: an origin's IndexedDB and localStorage are a handful of database files whatever the
    // number of records (a stored blob is a file of its own), Cache Storage is a file a response,
    // and the HTTP cache, held to kHttpCacheBytes, is about 3,000 files at an ordinary 20 KB a
    // resource. A page making entries without end (empty files, folders) is stopped here, in a
    // walk a few hundredths of a second long.
    static constexpr qint64 kMaxEntries = 20000;
    static constexpr int kHttpCacheBytes = 64 * 1024 * 1024;
    static constexpr int kPollMs = 500;

    // The one watch of the process.
    static BrowserStorageWatch& Instance();
    ~BrowserStorageWatch() override;

    // The folders the profile keeps its storage and cache in (duplicates and empty names left
    // out); they replace those watched before.
    void Watch(const QStringList& folders);
    QStringList Folders() const { return m_folders; }
    // A page opens or goes (any object standing for it); the folders are measured while one is open.
    void Open(const QObject* page);
    void Close(const QObject* page);
    // Starts a measure on the worker thread, unless one is under way (then false); its result
    // comes as SignalMeasured, and SignalOverBound when past a bound. What the timer runs.
    bool Measure();
    // Removes every file below the folders (sub-folders stay; links are removed, never followed).
    void Empty();

    // The thread the folders are walked on, and the thread the last walk ran on (null before).
    QThread* MeasureThread() { return &m_thread; }
    QThread* LastWalkThread() const;

    // Bytes on disk of the entries below `folder` (at least a block each, links not followed),
    // counted until the sum is past `stopAbove` (-1: all). Any thread.
    static qint64 DiskUse(const QString& folder, qint64 stopAbove = -1);

Q_SIGNALS:
    // The result of a measure: bytes and entries counted (the count stops past a bound).
    void SignalMeasured(qint64 bytes, qint64 entries);
    // Past a bound: the bytes and entries counted (entries past kMaxEntries with bytes within
    // kMaxBytes: stopped for the number of its entries).
    void SignalOverBound(qint64 bytes, qint64 entries);
    // To the worker: one walk.
    void SignalWalk(int number, const QStringList& folders, qint64 maxBytes, qint64 maxEntries);

private:
    BrowserStorageWatch();
    void OnMeasured(int number, qint64 bytes, qint64 entries);

    QStringList m_folders;
    QSet<const QObject*> m_open;
    QTimer m_timer;
    QThread m_thread;
    StorageMeasure* m_pMeasure = nullptr;  // lives on m_thread
    int m_iAsked = 0;                      // number of the last walk asked for
    int m_iStale = 0;                      // walks up to this number count folders since changed
    bool m_bWalking = false;
};
