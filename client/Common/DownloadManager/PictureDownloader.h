#pragma once
// Pictures from web servers (alarm snapshots, record thumbnails, banners, icons, the user's
// picture), fetched on one worker thread, kept as files in the account's cache folder and
// remembered for the rest of the process. Every finished request, from the cache or from the
// network, is announced by SignalDownloadFinish, which every interested window hears:
// listeners connect it queued and compare strUrl with the addresses they asked for.
//
// strUrl is always the text the caller gave. iError is 0 for success (cache hit or download),
// kErrorWriteFailed when the picture could not be stored, otherwise the
// QNetworkReply::NetworkError of the failed request: ProtocolUnknownError for an address that
// is not http or https, UnknownContentError for a picture larger than the limit,
// OperationCanceledError when the transfer stalled longer than the time-out. strFilePath is
// empty unless iError is 0. A cache file is named by the 40 hexadecimal digits of SHA-1 over
// the address text and written whole (a temporary file renamed into place).
//
// The cache folder's files together stay within Limits::iMaxCacheBytes: when a picture stored
// takes them past it, and when the downloader starts, the oldest files go first (the picture just
// stored stays; links and folders there are not the downloader's and are left alone). An address
// whose file went is fetched again when it is asked for. A caller that can use a picture only up
// to a size asks with that size (Get(url, bytes)): a longer one is refused while it downloads,
// as one above the limit is.
//
// An address is fetched once however often it is asked for: an ask (Get or AddDownload) while its
// fetch waits or is under way gets that fetch's answer, with the smallest size asked for. At
// most Limits::iMaxTransfersPerHost transfers run to one host at once and the others wait here,
// in the order asked, so that a transfer's time-out counts from its start and never while it
// waits behind the transfers of a slow host.
//
// Threads: construct and destroy on the GUI thread (the home thread). Get and AddDownload may
// be called from any thread. The slots, the network and the index run on the worker thread;
// SignalDownloadFinish is emitted on the home thread (the worker hands each answer over), so
// that a listener there is never destroyed while an emission to it is under way; answers not
// yet emitted when the downloader is destroyed are dropped.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QThread>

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
    // The same for a picture the caller can use only up to iMaxBytes (at most the limit): a
    // longer one, or a cached file longer than that, is refused as one above the limit is.
    void Get(const QString& strUrl, qint64 iMaxBytes);
    // Downloads, ignoring the index (the picture behind the address may have changed), unless
    // the address is being fetched: then that fetch's answer is the answer.
    void AddDownload(const QString& strUrl);

    // The cache folder (strUserDir + "/Cache"). Any thread.
    const QString& CacheDir() const { return m_strCacheDir; }
    // The cache file name of an address (without folder). Any thread.
    static QString FileNameFor(const QString& strUrl);

Q_SIGNALS:
    void SignalGet(QString strUrl);
    void SignalAddDownload(QString strUrl);
    void SignalDownloadFinish(int iError, QString strUrl, QString strFilePath);

private Q_SLOTS:
    void InitData();
    void OnGet(QString strUrl);
    void OnAddDownload(QString strUrl);
    void OnDownloadFinish(QNetworkReply* reply);
    void NotifyToListeners(QString strUrl, QString strFilePath, int iError);

private:
    // Worker thread: drops the network manager and the index.
    void ReleaseData();
    // Worker thread: the answer from the cache when it has the address within iMaxBytes, else a
    // download.
    void GetWithin(const QString& strUrl, qint64 iMaxBytes);
    // Worker thread: downloads the address, refusing more than iMaxBytes; joins the fetch of the
    // address when there is one.
    void Fetch(const QString& strUrl, qint64 iMaxBytes);
    // Worker thread: starts the waiting fetches whose host has room, in the order asked.
    void StartWaiting();
    // Worker thread: starts the transfer of strUrl.
    void StartTransfer(const QString& strUrl, const QString& strHost);
    // Worker thread: aborts reply when it announces or delivers more than its size limit.
    void WatchSize(QNetworkReply* reply);
    // "scheme://host:port" of an address: transfers are counted per host.
    static QString HostOf(const QUrl& url);
    // Worker thread: removes the oldest files of the cache folder until they hold at most the
    // cache bound together; strKept (a path, may be empty) stays.
    void KeepWithinBound(const QString& strKept);
    // Worker thread: writes body to the cache file of strUrl; its path, or empty on failure.
    QString Store(const QString& strUrl, const QByteArray& body) const;

    QThread m_thread;
    // Stays on the home thread: SignalDownloadFinish is emitted there, through its events.
    QObject m_home;
    QNetworkAccessManager* m_pNetworkManager = nullptr;
    DBPictureCache* m_pPictureCache = nullptr;
    const QString m_strCacheDir;
    const Limits m_limits;
    // What the cache folder's files hold at most, as far as the worker knows (a new picture is
    // added; the folder is looked at again when this passes the bound). Worker thread.
    qint64 m_iCacheBytes = 0;
    // Worker thread: the addresses being fetched (waiting or under way) with the size asked for,
    // the replies under way by address, the addresses waiting in the order asked with their
    // host, and the transfers under way per host.
    QHash<QString, qint64> m_fetching;
    QHash<QString, QNetworkReply*> m_transfers;
    QList<QPair<QString, QString>> m_waiting;
    QHash<QString, int> m_hostTransfers;
};
