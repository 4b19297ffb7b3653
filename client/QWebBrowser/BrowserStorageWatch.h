#pragma once
// BrowserStorageWatch: what the pages store on this computer stays within kMaxBytes. The web
// engine offers every page a share of the whole disk for its databases, caches and files; the
// program gives the engine's profile its own folders (QWebBrowser: the browser-cache folder)
// and watches them here: while at least one page is open (Open/Close), their use on disk is
// measured every kPollMs (DiskUse). Past the bound SignalOverBound is emitted: every open
// browser stops its page and shows a notice in its place, and the folders are emptied (Empty;
// the browsers empty them again once their page is gone, so that nothing the page still wrote
// stays). The engine's HTTP cache is kept to kHttpCacheBytes, well within the bound, so that
// only what pages store can reach it.
//
// GUI thread only.
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QtGlobal>

class BrowserStorageWatch : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;
    static constexpr int kHttpCacheBytes = 64 * 1024 * 1024;
    static constexpr int kPollMs = 500;

    // The one watch of the process.
    static BrowserStorageWatch& Instance();

    // The folders the profile keeps its storage and cache in (duplicates and empty names left
    // out); they replace those watched before.
    void Watch(const QStringList& folders);
    QStringList Folders() const { return m_folders; }
    // A page opens or goes (any object standing for it); the folders are measured while one is open.
    void Open(const QObject* page);
    void Close(const QObject* page);
    // Measures now; emits SignalOverBound when past the bound. What the timer runs.
    void Measure();
    // Removes every file below the folders (sub-folders stay; links are removed, never followed).
    void Empty();

    // Bytes on disk of the files below `folder` (links not followed), counted until the sum is
    // past `stopAbove` (-1: all). Any thread.
    static qint64 DiskUse(const QString& folder, qint64 stopAbove = -1);

Q_SIGNALS:
    void SignalOverBound(qint64 bytes);

private:
    BrowserStorageWatch();

    QStringList m_folders;
    QSet<const QObject*> m_open;
    QTimer m_timer;
};
