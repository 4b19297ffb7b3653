#pragma once
// Pictures from web servers (alarm snapshots, record thumbnails, banners, icons, the user's
// picture), fetched on one worker thread, kept as files in the account's cache folder and
// remembered for the rest of the process. Every finished request, from the cache or from the
// network, is announced by SignalDownloadFinish (or SignalDownloadWithinFinish, below), which
// every interested window hears: listeners connect it queued and compare strUrl with the
// addresses they asked for.
//
// strUrl is always the text the caller gave. iError is 0 for success (cache hit or download),
// kErrorWriteFailed when the picture could not be stored, otherwise the
// QNetworkReply::NetworkError of the failed request: ProtocolUnknownError for an address that
// is not http or https, UnknownContentError for a picture larger than the limit,
// OperationCanceledError when the transfer stalled longer than the time-out. strFilePath is
// empty unless iError is 0. A cache file is named by the 40 hexadecimal digits of SHA-1 over
// the address text and appears whole (its part file renamed into place).
//
// The cache folder's files together stay within Limits::iMaxCacheBytes: when a picture stored
// takes them past it, and when the downloader starts, the oldest files go first (the picture just
// stored stays, and so do the part files of transfers under way; links and folders there are not
// the downloader's and are left alone). An address whose file went is fetched again when it is
// asked for.
//
// Who asks without a size (Get(url), AddDownload) is answered by SignalDownloadFinish. A caller
// that can use a picture only up to a size asks with that size (Get(url, bytes)) and is answered
// by SignalDownloadWithinFinish, which carries the size asked for: a longer picture is refused to
// that asker alone (UnknownContentError), from the cache as from the network.
//
// An address is fetched once however often it is asked for: an ask while its fetch waits or is
// under way joins that fetch. The body is fetched up to the largest size asked for; when it has
// come, each asker gets its own verdict (one answer a signal and size): those whose size it
// exceeds are refused, the others get the file.
//
// Memory: a body is never held whole. Each transfer keeps at most Limits::iReadBufferBytes of its
// body in memory and writes what arrives to a part file beside its cache file (renamed into place
// when the body is whole); at most Limits::iMaxTransfers run at once over all hosts and at most
// Limits::iMaxTransfersPerHost to one host, the others wait here in the order asked, so that a
// transfer's time-out counts from its start and never while it waits. The body bytes held
// together thus stay within HeldBytesBound(), whatever the number of hosts; HeldBytes() and
// PeakHeldBytes() tell what was held. When the last transfer of a burst has ended, the memory
// freed is given back to the system.
//
// Threads: construct and destroy on the GUI thread (the home thread). Get and AddDownload may
// be called from any thread. The slots, the network and the index run on the worker thread;
// the answers are emitted on the home thread (the worker hands each one over), so
// that a listener there is never destroyed while an emission to it is under way; answers not
// yet emitted when the downloader is destroyed are dropped.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSaveFile>
#include <QString>
#include <QThread>
#include <atomic>
#include <map>
#include <memory>

class DBPictureCache;
class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

class PictureDownloader : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 iMaxBytes = 16 * 1024 * 1024;  // larger pictures are refused
        int iTransferTimeoutMs = 30000;       // a transfer without progress this long is dropped
        // The cache folder's files together, far above what a session's pictures take (a page of
        // 50 record thumbnails of a loader's largest, 512,000 bytes, is about 25 MB).
        qint64 iMaxCacheBytes = qint64{64} << 20;
        // Transfers to one host at once: as many as the network layer opens to a host, so that
        // none waits there, where its time-out would already count.
        int iMaxTransfersPerHost = 6;
        // Transfers at once over all hosts (a burst of alarms may name a host each).
        int iMaxTransfers = 48;
        // The bytes of its body one transfer holds in memory on their way to its file.
        qint64 iReadBufferBytes = 256 * 1024;
    };
    // iError of a picture that arrived but could not be written to the cache folder.
    static constexpr int kErrorWriteFailed = -1;

    // Makes strUserDir + "/Cache" when missing and starts the worker thread. The downloader
    // has no parent: it moves itself to its worker thread.
    explicit PictureDownloader(const QString& strUserDir);
    PictureDownloader(const QString& strUserDir, const Limits& limits);
    // Stops the worker thread; requests still queued are dropped, downloads under way abandoned.
    ~PictureDownloader() override;

    // The answer comes later as SignalDownloadFinish, from the cache when the address was
    // answered before in this process and its file still exists.
    void Get(const QString& strUrl);
    // The same for a picture the caller can use only up to iMaxBytes (at most the limit),
    // answered by SignalDownloadWithinFinish with that size: a longer one, or a cached file
    // longer than that, is refused to this caller as one above the limit is (a cached one
    // without a new fetch).
    void Get(const QString& strUrl, qint64 iMaxBytes);
    // Downloads, ignoring the index (the picture behind the address may have changed), unless
    // the address is being fetched: then that fetch's answer is the answer.
    void AddDownload(const QString& strUrl);

    // The body bytes the transfers hold in memory, as last looked at (each time a body's bytes
    // arrive), and the most they ever held together (a figure that only grows). Any thread.
    qint64 HeldBytes() const { return m_iHeldBytes.load(); }
    qint64 PeakHeldBytes() const { return m_iPeakHeldBytes.load(); }
    // What they may hold together: iMaxTransfers x iReadBufferBytes. Any thread.
    qint64 HeldBytesBound() const { return qint64{m_limits.iMaxTransfers} * m_limits.iReadBufferBytes; }

    // The cache folder (strUserDir + "/Cache"). Any thread.
    const QString& CacheDir() const { return m_strCacheDir; }
    // The cache file name of an address (without folder). Any thread.
    static QString FileNameFor(const QString& strUrl);

Q_SIGNALS:
    void SignalGet(QString strUrl);
    void SignalAddDownload(QString strUrl);
    // The answer to those who asked without a size of their own.
    void SignalDownloadFinish(int iError, QString strUrl, QString strFilePath);
    // The answer to those who asked within iMaxBytes (Get(url, bytes), at most the limit).
    void SignalDownloadWithinFinish(int iError, QString strUrl, QString strFilePath, qint64 iMaxBytes);

private Q_SLOTS:
    void InitData();
    void OnGet(QString strUrl);
    void OnAddDownload(QString strUrl);
    void OnDownloadFinish(QNetworkReply* reply);

private:
    // Who waits for one address's fetch.
    struct Asks {
        bool bPlain = false;     // someone asked without a size of his own
        QList<qint64> within;    // the sizes asked for by the others, each once
        void Add(qint64 iWithin);  // iWithin < 0: asked without a size
        qint64 Largest(qint64 iLimit) const;
    };
    // One transfer under way.
    struct Transfer {
        QNetworkReply* reply = nullptr;
        QString strHost;
        std::unique_ptr<QSaveFile> file;  // the part file, renamed into place when whole
        qint64 iMaxBytes = 0;             // the largest size asked for
        qint64 iReceived = 0;
        bool bTooLarge = false;
        bool bWriteFailed = false;
    };

    // Worker thread: drops the transfers, the network manager and the index.
    void ReleaseData();
    // Worker thread: the answer from the cache when it has the address (refused when longer than
    // iWithin), else a fetch. iWithin < 0: asked without a size.
    void GetWithin(const QString& strUrl, qint64 iWithin);
    // Worker thread: fetches the address for one more asker (iWithin as for GetWithin); joins the
    // fetch of the address when there is one.
    void Fetch(const QString& strUrl, qint64 iWithin);
    // Worker thread: starts the waiting fetches whose host has room, in the order asked, while
    // there is room over all hosts.
    void StartWaiting();
    // Worker thread: starts the transfer of strUrl; false (the askers answered) when its part
    // file cannot be made.
    bool StartTransfer(const QString& strUrl, const QString& strHost);
    // Worker thread: refuses the transfer when it announces more than its size.
    void OnHeaders(QNetworkReply* reply);
    // Worker thread: writes what arrived of the body to the part file.
    void OnBodyArrived(QNetworkReply* reply);
    // Worker thread: reads what reply holds into the part file; false when the body grew past
    // its size or could not be written (the flags say which).
    bool Drain(Transfer* transfer);
    // Worker thread: notes the body bytes the transfers hold now.
    void NoteHeld();
    // Worker thread: gives the memory freed back once no transfer is left after a burst.
    void TrimWhenIdle();
    // Worker thread: each asker's verdict on a body of iBytes (iError and strPath the fetch's).
    void Answer(const QString& strUrl, const Asks& asks, int iError, const QString& strPath, qint64 iBytes);
    // Worker thread: hands one answer to the home thread. iWithin < 0: SignalDownloadFinish.
    void NotifyToListeners(const QString& strUrl, const QString& strFilePath, int iError, qint64 iWithin);
    // "scheme://host:port" of an address: transfers are counted per host.
    static QString HostOf(const QUrl& url);
    // Worker thread: removes the oldest files of the cache folder until they hold at most the
    // cache bound together; strKept (a path, may be empty) and the part files under way stay.
    void KeepWithinBound(const QString& strKept);

    QThread m_thread;
    // Stays on the home thread: the answers are emitted there, through its events.
    QObject m_home;
    QNetworkAccessManager* m_pNetworkManager = nullptr;
    DBPictureCache* m_pPictureCache = nullptr;
    const QString m_strCacheDir;
    const Limits m_limits;
    // What the cache folder's files hold at most, as far as the worker knows (a new picture is
    // added; the folder is looked at again when this passes the bound). Worker thread.
    qint64 m_iCacheBytes = 0;
    // Worker thread: the addresses being fetched (waiting or under way) with their askers, the
    // transfers under way by address, the addresses waiting in the order asked with their host,
    // and the transfers under way per host.
    QHash<QString, Asks> m_fetching;
    std::map<QString, std::unique_ptr<Transfer>> m_transfers;
    QList<QPair<QString, QString>> m_waiting;
    QHash<QString, int> m_hostTransfers;
    // Worker thread: what a body's bytes pass through on their way to a file; the body bytes
    // written since the memory was last given back.
    QByteArray m_passage;
    qint64 m_iBytesSinceTrim = 0;
    std::atomic<qint64> m_iHeldBytes{0};
    std::atomic<qint64> m_iPeakHeldBytes{0};
};
