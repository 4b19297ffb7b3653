#include "Common/DownloadManager/PictureDownloader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>

#include "Common/DownloadManager/DBPictureCache.h"
#include "Common/HexText.h"
#include "desktop/UrlOpener.h"
#include "Common/Sha1.h"
#include "vtl/DPrintLog.h"

namespace {

// Properties a reply carries from its request to its end.
const char kCallerUrl[] = "veskCallerUrl";
const char kHost[] = "veskHost";
const char kMaxBytes[] = "veskMaxBytes";
const char kTooLarge[] = "veskTooLarge";

}  // namespace

PictureDownloader::PictureDownloader(const QString& strUserDir) : PictureDownloader(strUserDir, Limits()) {}

PictureDownloader::PictureDownloader(const QString& strUserDir, const Limits& limits)
    : m_strCacheDir(strUserDir + QStringLiteral("/Cache")), m_limits(limits)
{
    if (!QDir(m_strCacheDir).exists()) {
        const bool made = QDir().mkpath(m_strCacheDir);
        VTL_LOG("PictureDownloader::PictureDownloader", made ? 4 : 6, "mkdir: CachePath[%s]",
                qUtf8Printable(m_strCacheDir));
    }
    moveToThread(&m_thread);
    connect(this, &PictureDownloader::SignalAddDownload, this, &PictureDownloader::OnAddDownload);
    connect(this, &PictureDownloader::SignalGet, this, &PictureDownloader::OnGet);
    // Queued before any request, so it runs first on the worker thread.
    QMetaObject::invokeMethod(this, &PictureDownloader::InitData, Qt::QueuedConnection);
    m_thread.setObjectName(QStringLiteral("PictureDownloader"));
    m_thread.start(QThread::InheritPriority);
}

PictureDownloader::~PictureDownloader()
{
    // Drop the requests still queued, release the worker's objects on the worker thread and
    // come back to this thread, so that the object ends where it is destroyed.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    QThread* home = QThread::currentThread();
    QMetaObject::invokeMethod(
        this,
        [this, home] {
            ReleaseData();
            moveToThread(home);
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void PictureDownloader::InitData()
{
    if (m_pNetworkManager == nullptr) {
        m_pNetworkManager = new QNetworkAccessManager();
        m_pNetworkManager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        connect(m_pNetworkManager, &QNetworkAccessManager::finished, this, &PictureDownloader::OnDownloadFinish);
    }
    if (m_pPictureCache == nullptr) {
        m_pPictureCache = new DBPictureCache();
    }
    // What earlier sessions left counts too.
    KeepWithinBound(QString());
}

void PictureDownloader::ReleaseData()
{
    m_waiting.clear();
    m_fetching.clear();
    m_transfers.clear();
    m_hostTransfers.clear();
    if (m_pNetworkManager != nullptr) {
        m_pNetworkManager->disconnect(this);
        delete m_pNetworkManager;
        m_pNetworkManager = nullptr;
    }
    delete m_pPictureCache;
    m_pPictureCache = nullptr;
}

void PictureDownloader::Get(const QString& strUrl)
{
    Q_EMIT SignalGet(strUrl);
}

void PictureDownloader::Get(const QString& strUrl, qint64 iMaxBytes)
{
    const qint64 iWithin = std::min(iMaxBytes, m_limits.iMaxBytes);
    // Queued to the worker behind every request asked before it, as the signal's are.
    QMetaObject::invokeMethod(
        this, [this, strUrl, iWithin] { GetWithin(strUrl, iWithin); }, Qt::QueuedConnection);
}

void PictureDownloader::AddDownload(const QString& strUrl)
{
    Q_EMIT SignalAddDownload(strUrl);
}

QString PictureDownloader::FileNameFor(const QString& strUrl)
{
    const QByteArray bytes = strUrl.toUtf8();
    unsigned char digest[20];
    Sha1Digest(bytes.constData(), bytes.size(), digest);
    char hex[41];
    WriteHexText(digest, sizeof digest, false, hex);
    return QString::fromLatin1(hex);
}

void PictureDownloader::OnGet(QString strUrl)
{
    GetWithin(strUrl, m_limits.iMaxBytes);
}

void PictureDownloader::GetWithin(const QString& strUrl, qint64 iMaxBytes)
{
    if (strUrl.isEmpty()) {
        VTL_LOG("PictureDownloader::OnGet", 6, "empty");
    }
    QString strPath;
    if (m_pPictureCache->Query(strUrl, &strPath) && QFileInfo(strPath).size() <= iMaxBytes) {
        VTL_LOG("PictureDownloader::OnGet", 2, "url[%s], filepath[%s], IsCached[true]", qUtf8Printable(strUrl),
                qUtf8Printable(strPath));
        NotifyToListeners(strUrl, strPath, 0);
        return;
    }
    if (iMaxBytes < m_limits.iMaxBytes)
        Fetch(strUrl, iMaxBytes);
    else
        Q_EMIT SignalAddDownload(strUrl);
    VTL_LOG("PictureDownloader::OnGet", 2, "url[%s], IsCached[false]", qUtf8Printable(strUrl));
}

void PictureDownloader::OnAddDownload(QString strUrl)
{
    Fetch(strUrl, m_limits.iMaxBytes);
}

void PictureDownloader::Fetch(const QString& strUrl, qint64 iMaxBytes)
{
    const QUrl url(strUrl, QUrl::TolerantMode);
    if (!desktop::UrlOpener::IsWebAddress(url)) {
        VTL_LOG("PictureDownloader::OnAddDownload", 6, "url[%s]: only http and https addresses are fetched",
                qUtf8Printable(strUrl));
        NotifyToListeners(strUrl, QString(), QNetworkReply::ProtocolUnknownError);
        return;
    }
    const auto fetching = m_fetching.find(strUrl);
    if (fetching != m_fetching.end()) {
        // Asked again while it comes: the one fetch answers all, within the smallest size asked.
        if (iMaxBytes < fetching.value()) {
            fetching.value() = iMaxBytes;
            if (QNetworkReply* reply = m_transfers.value(strUrl))
                reply->setProperty(kMaxBytes, iMaxBytes);
        }
        VTL_LOG("PictureDownloader::Fetch", 2, "url[%s]: being fetched, that answer is the answer",
                qUtf8Printable(strUrl));
        return;
    }
    m_fetching.insert(strUrl, iMaxBytes);
    m_waiting.append(qMakePair(strUrl, HostOf(url)));
    StartWaiting();
}

QString PictureDownloader::HostOf(const QUrl& url)
{
    const int port = url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    return url.scheme().toLower() + QStringLiteral("://") + url.host() + QLatin1Char(':') + QString::number(port);
}

void PictureDownloader::StartWaiting()
{
    for (int i = 0; i < m_waiting.size();) {
        const QString host = m_waiting.at(i).second;
        if (m_hostTransfers.value(host) >= m_limits.iMaxTransfersPerHost) {
            ++i;
            continue;
        }
        const QString strUrl = m_waiting.takeAt(i).first;
        StartTransfer(strUrl, host);
    }
}

void PictureDownloader::StartTransfer(const QString& strUrl, const QString& strHost)
{
    // The time-out counts from here: the transfer starts now, with a connection of its own.
    QNetworkRequest request(QUrl(strUrl, QUrl::TolerantMode));
    request.setTransferTimeout(m_limits.iTransferTimeoutMs);
    QNetworkReply* reply = m_pNetworkManager->get(request);
    reply->setProperty(kCallerUrl, strUrl);
    reply->setProperty(kHost, strHost);
    reply->setProperty(kMaxBytes, m_fetching.value(strUrl, m_limits.iMaxBytes));
    m_transfers.insert(strUrl, reply);
    ++m_hostTransfers[strHost];
    WatchSize(reply);
}

void PictureDownloader::WatchSize(QNetworkReply* reply)
{
    auto tooLarge = [reply] {
        if (!reply->property(kTooLarge).toBool()) {
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > reply->property(kMaxBytes).toLongLong()) {
            tooLarge();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 iReceived, qint64) {
        if (iReceived > reply->property(kMaxBytes).toLongLong()) {
            tooLarge();
        }
    });
}

QString PictureDownloader::Store(const QString& strUrl, const QByteArray& body) const
{
    const QString strPath = m_strCacheDir + QLatin1Char('/') + FileNameFor(strUrl);
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
        VTL_LOG("PictureDownloader::Store", 6, "cannot write %s: %s", qUtf8Printable(strPath),
                qUtf8Printable(file.errorString()));
        return QString();
    }
    return strPath;
}

void PictureDownloader::KeepWithinBound(const QString& strKept)
{
    if (m_iCacheBytes <= m_limits.iMaxCacheBytes && !strKept.isEmpty())
        return;
    // The downloader's files: regular files, never links (what they lead to is not its own).
    QFileInfoList files;
    qint64 total = 0;
    for (const QFileInfo& info : QDir(m_strCacheDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (info.isSymLink() || !info.isFile())
            continue;
        files.append(info);
        total += info.size();
    }
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    });
    int removed = 0;
    for (const QFileInfo& info : files) {
        if (total <= m_limits.iMaxCacheBytes)
            break;
        if (info.absoluteFilePath() == QFileInfo(strKept).absoluteFilePath())
            continue;
        if (QFile::remove(info.absoluteFilePath())) {
            total -= info.size();
            ++removed;
        }
    }
    if (removed > 0)
        VTL_LOG("PictureDownloader::KeepWithinBound", 4, "%d oldest pictures removed, the cache folder holds %lld bytes",
                removed, static_cast<long long>(total));
    m_iCacheBytes = total;
}

void PictureDownloader::OnDownloadFinish(QNetworkReply* reply)
{
    reply->deleteLater();
    const QString strUrl = reply->property(kCallerUrl).toString();
    // Asked from now on, the address is fetched again; its host has room for the next.
    m_fetching.remove(strUrl);
    m_transfers.remove(strUrl);
    const QString host = reply->property(kHost).toString();
    if (--m_hostTransfers[host] <= 0)
        m_hostTransfers.remove(host);
    int iError = reply->error();
    if (reply->property(kTooLarge).toBool()) {
        iError = QNetworkReply::UnknownContentError;
    }
    QString strPath;
    QByteArray body;
    if (iError == QNetworkReply::NoError) {
        body = reply->readAll();
        if (body.size() > reply->property(kMaxBytes).toLongLong())
            iError = QNetworkReply::UnknownContentError;  // a smaller size was asked for meanwhile
    }
    if (iError == QNetworkReply::NoError) {
        strPath = Store(strUrl, body);
        if (strPath.isEmpty()) {
            iError = kErrorWriteFailed;
        } else {
            m_pPictureCache->Insert(strUrl, strPath);
            m_iCacheBytes += body.size();
            KeepWithinBound(strPath);
        }
    }
    NotifyToListeners(strUrl, strPath, iError);
    VTL_LOG("PictureDownloader::OnDownloadFinish", iError == 0 ? 2 : 6,
            "url[%s], filepath[%s], iRet[%d (0:success, others:failed)]", qUtf8Printable(strUrl),
            qUtf8Printable(strPath), iError);
    StartWaiting();
}

void PictureDownloader::NotifyToListeners(QString strUrl, QString strFilePath, int iError)
{
    // Emitted on the home thread: a listener there is destroyed on that thread too, so no
    // emission is ever under way while one goes (Qt loses the connection's slot object when a
    // queued emission from another thread meets its receiver's destruction).
    QMetaObject::invokeMethod(
        &m_home, [this, iError, strUrl, strFilePath] { Q_EMIT SignalDownloadFinish(iError, strUrl, strFilePath); },
        Qt::QueuedConnection);
}
