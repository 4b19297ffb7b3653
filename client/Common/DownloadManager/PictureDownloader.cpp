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
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "Common/DownloadManager/DBPictureCache.h"
#include "Common/HexText.h"
#include "desktop/UrlOpener.h"
#include "Common/Sha1.h"
#include "vtl/DPrintLog.h"

namespace {

// Properties a reply carries from its request to its end.
const char kCallerUrl[] = "veskCallerUrl";

// Body bytes written since the memory was last given back, past which it is given back when the
// downloader is idle again.
constexpr qint64 kTrimAfterBytes = qint64{32} << 20;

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
    m_passage.resize(static_cast<int>(std::min<qint64>(std::max<qint64>(4096, m_limits.iReadBufferBytes), 1 << 24)));
    // What earlier sessions left counts too.
    KeepWithinBound(QString());
}

void PictureDownloader::ReleaseData()
{
    m_waiting.clear();
    m_fetching.clear();
    // The part files go with their transfers; the replies with the network manager.
    m_transfers.clear();
    m_hostTransfers.clear();
    if (m_pNetworkManager != nullptr) {
        m_pNetworkManager->disconnect(this);
        delete m_pNetworkManager;
        m_pNetworkManager = nullptr;
    }
    delete m_pPictureCache;
    m_pPictureCache = nullptr;
    m_passage = QByteArray();
}

void PictureDownloader::Get(const QString& strUrl)
{
    Q_EMIT SignalGet(strUrl);
}

void PictureDownloader::Get(const QString& strUrl, qint64 iMaxBytes)
{
    const qint64 iWithin = std::max<qint64>(0, std::min(iMaxBytes, m_limits.iMaxBytes));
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

void PictureDownloader::Asks::Add(qint64 iWithin)
{
    if (iWithin < 0)
        bPlain = true;
    else if (!within.contains(iWithin))
        within.append(iWithin);
}

qint64 PictureDownloader::Asks::Largest(qint64 iLimit) const
{
    if (bPlain)
        return iLimit;
    qint64 largest = 0;
    for (qint64 size : within)
        largest = std::max(largest, size);
    return largest;
}

void PictureDownloader::OnGet(QString strUrl)
{
    GetWithin(strUrl, -1);
}

void PictureDownloader::GetWithin(const QString& strUrl, qint64 iWithin)
{
    if (strUrl.isEmpty()) {
        VTL_LOG("PictureDownloader::OnGet", 6, "empty");
    }
    QString strPath;
    if (m_pPictureCache->Query(strUrl, &strPath)) {
        const QFileInfo info(strPath);
        if (info.isFile() && info.size() <= (iWithin < 0 ? m_limits.iMaxBytes : iWithin)) {
            VTL_LOG("PictureDownloader::OnGet", 2, "url[%s], filepath[%s], IsCached[true]", qUtf8Printable(strUrl),
                    qUtf8Printable(strPath));
            NotifyToListeners(strUrl, strPath, 0, iWithin);
            return;
        }
        if (info.isFile() && iWithin >= 0) {
            // The picture behind the address is known, and longer than this asker can use.
            VTL_LOG("PictureDownloader::OnGet", 4, "url[%s]: the picture kept holds %lld bytes, more than %lld asked",
                    qUtf8Printable(strUrl), static_cast<long long>(info.size()), static_cast<long long>(iWithin));
            NotifyToListeners(strUrl, QString(), QNetworkReply::UnknownContentError, iWithin);
            return;
        }
    }
    Fetch(strUrl, iWithin);
    VTL_LOG("PictureDownloader::OnGet", 2, "url[%s], IsCached[false]", qUtf8Printable(strUrl));
}

void PictureDownloader::OnAddDownload(QString strUrl)
{
    Fetch(strUrl, -1);
}

void PictureDownloader::Fetch(const QString& strUrl, qint64 iWithin)
{
    const QUrl url(strUrl, QUrl::TolerantMode);
    if (!desktop::UrlOpener::IsWebAddress(url)) {
        VTL_LOG("PictureDownloader::OnAddDownload", 6, "url[%s]: only http and https addresses are fetched",
                qUtf8Printable(strUrl));
        NotifyToListeners(strUrl, QString(), QNetworkReply::ProtocolUnknownError, iWithin);
        return;
    }
    const auto fetching = m_fetching.find(strUrl);
    if (fetching != m_fetching.end()) {
        // Asked again while it comes: the one fetch answers all, each asker within his own size.
        fetching->Add(iWithin);
        const auto transfer = m_transfers.find(strUrl);
        if (transfer != m_transfers.end())
            transfer->second->iMaxBytes = fetching->Largest(m_limits.iMaxBytes);
        VTL_LOG("PictureDownloader::Fetch", 2, "url[%s]: being fetched, that answer is the answer",
                qUtf8Printable(strUrl));
        return;
    }
    Asks asks;
    asks.Add(iWithin);
    m_fetching.insert(strUrl, asks);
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
    const int room = std::max(1, m_limits.iMaxTransfers);
    for (int i = 0; i < m_waiting.size() && static_cast<int>(m_transfers.size()) < room;) {
        const QString host = m_waiting.at(i).second;
        if (m_hostTransfers.value(host) >= m_limits.iMaxTransfersPerHost) {
            ++i;
            continue;
        }
        const QString strUrl = m_waiting.takeAt(i).first;
        StartTransfer(strUrl, host);
    }
    TrimWhenIdle();
}

bool PictureDownloader::StartTransfer(const QString& strUrl, const QString& strHost)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->strHost = strHost;
    transfer->iMaxBytes = m_fetching.value(strUrl).Largest(m_limits.iMaxBytes);
    // The part file is made new beside the cache file (never through what stands at a name) and
    // renamed into place when the body is whole.
    transfer->file = std::make_unique<QSaveFile>(m_strCacheDir + QLatin1Char('/') + FileNameFor(strUrl));
    if (!transfer->file->open(QIODevice::WriteOnly)) {
        VTL_LOG("PictureDownloader::StartTransfer", 6, "cannot write %s: %s",
                qUtf8Printable(transfer->file->fileName()), qUtf8Printable(transfer->file->errorString()));
        const Asks asks = m_fetching.take(strUrl);
        Answer(strUrl, asks, kErrorWriteFailed, QString(), 0);
        return false;
    }
    // The time-out counts from here: the transfer starts now, with a connection of its own.
    QNetworkRequest request(QUrl(strUrl, QUrl::TolerantMode));
    request.setTransferTimeout(m_limits.iTransferTimeoutMs);
    QNetworkReply* reply = m_pNetworkManager->get(request);
    // The network layer stops reading from the host while this much of the body waits here.
    reply->setReadBufferSize(m_limits.iReadBufferBytes);
    reply->setProperty(kCallerUrl, strUrl);
    transfer->reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { OnHeaders(reply); });
    connect(reply, &QIODevice::readyRead, this, [this, reply] { OnBodyArrived(reply); });
    m_transfers[strUrl] = std::move(transfer);
    ++m_hostTransfers[strHost];
    return true;
}

void PictureDownloader::OnHeaders(QNetworkReply* reply)
{
    const auto found = m_transfers.find(reply->property(kCallerUrl).toString());
    if (found == m_transfers.end() || found->second->reply != reply || found->second->bTooLarge)
        return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > found->second->iMaxBytes) {
        found->second->bTooLarge = true;
        reply->abort();  // finishes the transfer at once: nothing of it is used after this
    }
}

void PictureDownloader::OnBodyArrived(QNetworkReply* reply)
{
    const auto found = m_transfers.find(reply->property(kCallerUrl).toString());
    if (found == m_transfers.end() || found->second->reply != reply || found->second->bTooLarge ||
        found->second->bWriteFailed)
        return;
    NoteHeld();
    if (!Drain(found->second.get()))
        reply->abort();  // finishes the transfer at once: nothing of it is used after this
}

bool PictureDownloader::Drain(Transfer* transfer)
{
    QNetworkReply* reply = transfer->reply;
    while (reply->bytesAvailable() > 0) {
        const qint64 n = reply->read(m_passage.data(), m_passage.size());
        if (n <= 0)
            break;
        transfer->iReceived += n;
        m_iBytesSinceTrim += n;
        if (transfer->iReceived > transfer->iMaxBytes) {
            transfer->bTooLarge = true;
            return false;
        }
        if (transfer->file->write(m_passage.constData(), n) != n) {
            VTL_LOG("PictureDownloader::Drain", 6, "cannot write %s: %s", qUtf8Printable(transfer->file->fileName()),
                    qUtf8Printable(transfer->file->errorString()));
            transfer->bWriteFailed = true;
            return false;
        }
    }
    return true;
}

void PictureDownloader::NoteHeld()
{
    qint64 held = 0;
    for (const auto& entry : m_transfers)
        held += entry.second->reply->bytesAvailable();
    m_iHeldBytes = held;
    if (held > m_iPeakHeldBytes.load())
        m_iPeakHeldBytes = held;  // written on this thread only
}

void PictureDownloader::TrimWhenIdle()
{
    if (!m_transfers.empty() || !m_waiting.isEmpty() || m_iBytesSinceTrim < kTrimAfterBytes)
        return;
    m_iBytesSinceTrim = 0;
#ifdef __GLIBC__
    // The bodies' buffers came and went in many pieces; what was freed goes back to the system
    // rather than staying with the process.
    malloc_trim(0);
#endif
}

void PictureDownloader::KeepWithinBound(const QString& strKept)
{
    if (m_iCacheBytes <= m_limits.iMaxCacheBytes && !strKept.isEmpty())
        return;
    // The part files of the transfers under way are named after their cache files.
    QStringList underWay;
    for (const auto& entry : m_transfers)
        underWay.append(FileNameFor(entry.first));
    const auto isPartFile = [&underWay](const QString& name) {
        for (const QString& stem : underWay) {
            if (name.size() > stem.size() && name.startsWith(stem))
                return true;
        }
        return false;
    };
    // The downloader's files: regular files, never links (what they lead to is not its own).
    QFileInfoList files;
    qint64 total = 0;
    for (const QFileInfo& info : QDir(m_strCacheDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (info.isSymLink() || !info.isFile() || isPartFile(info.fileName()))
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
    const auto found = m_transfers.find(strUrl);
    if (found == m_transfers.end() || found->second->reply != reply)
        return;
    // Asked from now on, the address is fetched again; its host has room for the next.
    const std::unique_ptr<Transfer> transfer = std::move(found->second);
    m_transfers.erase(found);
    const Asks asks = m_fetching.take(strUrl);
    if (--m_hostTransfers[transfer->strHost] <= 0)
        m_hostTransfers.remove(transfer->strHost);
    int iError = reply->error();
    if (iError == QNetworkReply::NoError && !transfer->bTooLarge && !transfer->bWriteFailed) {
        NoteHeld();
        Drain(transfer.get());  // what came with the end
    }
    if (transfer->bTooLarge)
        iError = QNetworkReply::UnknownContentError;
    else if (transfer->bWriteFailed)
        iError = kErrorWriteFailed;
    QString strPath;
    if (iError == QNetworkReply::NoError) {
        if (transfer->file->commit()) {
            strPath = transfer->file->fileName();
            m_pPictureCache->Insert(strUrl, strPath);
            m_iCacheBytes += transfer->iReceived;
            KeepWithinBound(strPath);
        } else {
            VTL_LOG("PictureDownloader::OnDownloadFinish", 6, "cannot write %s: %s",
                    qUtf8Printable(transfer->file->fileName()), qUtf8Printable(transfer->file->errorString()));
            iError = kErrorWriteFailed;
        }
    } else {
        transfer->file->cancelWriting();  // its part file goes with it
    }
    Answer(strUrl, asks, iError, strPath, transfer->iReceived);
    VTL_LOG("PictureDownloader::OnDownloadFinish", iError == 0 ? 2 : 6,
            "url[%s], filepath[%s], iRet[%d (0:success, others:failed)]", qUtf8Printable(strUrl),
            qUtf8Printable(strPath), iError);
    StartWaiting();
}

void PictureDownloader::Answer(const QString& strUrl, const Asks& asks, int iError, const QString& strPath,
                               qint64 iBytes)
{
    if (asks.bPlain)
        NotifyToListeners(strUrl, strPath, iError, -1);
    for (qint64 iWithin : asks.within) {
        if (iError == 0 && iBytes > iWithin)
            NotifyToListeners(strUrl, QString(), QNetworkReply::UnknownContentError, iWithin);
        else
            NotifyToListeners(strUrl, strPath, iError, iWithin);
    }
}

void PictureDownloader::NotifyToListeners(const QString& strUrl, const QString& strFilePath, int iError,
                                          qint64 iWithin)
{
    // Emitted on the home thread: a listener there is destroyed on that thread too, so no
    // emission is ever under way while one goes (Qt loses the connection's slot object when a
    // queued emission from another thread meets its receiver's destruction).
    QMetaObject::invokeMethod(
        &m_home,
        [this, iError, strUrl, strFilePath, iWithin] {
            if (iWithin < 0)
                Q_EMIT SignalDownloadFinish(iError, strUrl, strFilePath);
            else
                Q_EMIT SignalDownloadWithinFinish(iError, strUrl, strFilePath, iWithin);
        },
        Qt::QueuedConnection);
}
