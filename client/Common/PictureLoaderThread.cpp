/*
 * Turns queued picture requests into decoded images that the GUI can fetch by URL. AddLoadTask
 * appends to the queue, run() moves what is waiting into a local batch, and LoadOne takes a
 * request through file read, Base64, the subclass's Decrypt, decoding and Cache before it emits
 * the result. The getters look in the cache under its lock and fall back to the placeholder.
 * Requests added before StartThread wait in the queue until the loop runs.
 */
#include "Common/PictureLoaderThread.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <utility>

#include "VideoPlayer/IVideoPlayer.h"
#include "ZRSecurity.h"
#include "vtl/DPrintLog.h"

PictureLoaderThread::PictureLoaderThread(const Options& options, QObject* parent)
    : QThread(parent), m_options(options)
{
    QImage placeholder(m_options.placeholderPath);
    // Without a readable placeholder m_defaultImage stays null, and GetImage and GetTileImage then
    // return a null image for a URL that is not cached.
    if (!placeholder.isNull())
        m_defaultImage = placeholder.scaled(m_options.placeholderSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_selectImage.load(QStringLiteral("./Skin/theme1/common/item_select.png"));
    if (m_selectImage.isNull())
        VTL_LOG("PictureLoaderThread::PictureLoaderThread", 6, "Load select image error");
    m_lockStrip.load(QStringLiteral("./Skin/theme1/realplay/video_lock_s.png"));
    m_replayStrip.load(QStringLiteral("./Skin/theme1/realplay/video_replay_s.png"));
}

PictureLoaderThread::~PictureLoaderThread()
{
    if (isRunning()) {
        StopThread();
        // The members must outlive run(), which uses the queue, the cache and their locks; Qt also
        // treats destroying a running QThread as fatal.
        wait();
    }
}

void PictureLoaderThread::StartThread()
{
    // Set before start(), because run() tests the flag first and would return at once if it were
    // still false.
    m_bRunning = true;
    start(QThread::InheritPriority);
}

void PictureLoaderThread::StopThread()
{
    quit();
    // run() has no event loop, so this flag is what ends it. The request in progress is finished
    // first, and this call does not wait for that.
    m_bRunning = false;
}

void PictureLoaderThread::AddLoadTask(ImageLoadInfo_t info)
{
    vtl::DMutexGuard lock(m_queueMutex);
    m_queue.append(std::move(info));
}

void PictureLoaderThread::ClearLoadTasks()
{
    vtl::DMutexGuard lock(m_queueMutex);
    m_queue.clear();
    // Set under the same lock in which run() takes a batch and resets the flag. It therefore stops
    // a batch taken before the clearing, but not requests added after it.
    m_bAbort = true;
}

void PictureLoaderThread::ClearImageCache()
{
    vtl::DMutexGuard lock(m_cacheMutex);
    m_cache.clear();
}

// The pointer leads into m_cache and goes stale once an entry is evicted or the cache is cleared,
// so callers copy what they need before they release the lock.
const PictureLoaderThread::Entry* PictureLoaderThread::Find(const QString& url) const
{
    for (const Entry& entry : m_cache) {
        if (entry.url == url)
            return &entry;
    }
    return nullptr;
}

bool PictureLoaderThread::IsImageLoaded(const QString& url) const
{
    vtl::DMutexGuard lock(m_cacheMutex);
    return Find(url) != nullptr;
}

QImage PictureLoaderThread::GetImage(const QString& url) const
{
    vtl::DMutexGuard lock(m_cacheMutex);
    const Entry* entry = Find(url);
    return entry ? entry->picture : m_defaultImage;
}

QImage PictureLoaderThread::GetTileImage(const QString& url) const
{
    vtl::DMutexGuard lock(m_cacheMutex);
    const Entry* entry = Find(url);
    return entry ? entry->tile : m_defaultImage;
}

PictureDecoder::Result PictureLoaderThread::DecodePicture(const QByteArray& bytes) const
{
    // Checked against the picture limits before anything is decoded.
    if (m_options.fullSizeLimit.isEmpty())
        return PictureDecoder::DecodeBytes(bytes, m_options.placeholderSize, Qt::IgnoreAspectRatio);
    return PictureDecoder::DecodeBytes(bytes, m_options.fullSizeLimit, Qt::KeepAspectRatio);
}

qint64 PictureLoaderThread::MaxFileBytes()
{
    constexpr qint64 clear = ZRLogic::IVideoPlayer::kMaxPictureBytes;
    return std::max(clear, static_cast<qint64>(ZRSecurity::AesCipherTextMaxLength(clear)));
}

QImage PictureLoaderThread::GetLockImage(int i) const
{
    // Frame 2, for example, covers x 60 to 89. A strip that did not load gives a null image.
    return m_lockStrip.copy(kFrame * i, 0, kFrame, kFrame);
}

QImage PictureLoaderThread::GetReplayImage(int i) const
{
    return m_replayStrip.copy(kFrame * i, 0, kFrame, kFrame);
}

int PictureLoaderThread::CacheSize() const
{
    vtl::DMutexGuard lock(m_cacheMutex);
    return m_cache.size();
}

int PictureLoaderThread::QueueSize() const
{
    vtl::DMutexGuard lock(m_queueMutex);
    return m_queue.size();
}

void PictureLoaderThread::Cache(const QString& url, const QImage& image)
{
    // Scaled here, off the GUI thread, as the tiles draw it (shared when it has that size).
    const QSize tileSize = m_options.placeholderSize;
    // Built before the lock is taken, so that the scaling does not hold up GUI calls that read the
    // cache.
    Entry entry{url, image,
                tileSize.isEmpty() ? image : image.scaled(tileSize, Qt::IgnoreAspectRatio, Qt::FastTransformation)};
    vtl::DMutexGuard lock(m_cacheMutex);
    // Makes room before appending: with a capacity of 50 and 50 entries, one goes and the new one
    // makes 50 again. A capacity of 0 or less empties the list and stores nothing, and the empty
    // test then ends the loop.
    while (!m_cache.isEmpty() && m_cache.size() >= m_options.cacheCapacity)
        m_cache.removeFirst();
    if (m_options.cacheCapacity > 0)
        m_cache.append(std::move(entry));
}

void PictureLoaderThread::LoadOne(const ImageLoadInfo_t& info, bool& dropBatch)
{
    // Keeps URLs unique in the cache, as only this thread adds entries. A URL queued twice is
    // dropped here the second time, without a signal, if the first load was cached.
    if (IsImageLoaded(info.strUrl))
        return;
    QFile file(info.strFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (file.size() > MaxFileBytes()) {
        // Longer than any picture the video player decrypts: never read (a burst of such files
        // would otherwise be held whole, and in Base64, for nothing).
        VTL_LOG("PictureLoaderThread::LoadOne", 6,
                "picture not shown, the tile keeps its default: the file holds %lld bytes, more than %lld",
                static_cast<long long>(file.size()), static_cast<long long>(MaxFileBytes()));
        emit SignalLoadImageFinished(info.strUrl, 0);
        return;
    }
    // The key rule takes and returns Base64 text, so the bytes are encoded here and decoded again
    // after decryption. The text is a third longer than the file: 3 bytes become 4 characters.
    const QByteArray base64 = file.readAll().toBase64();
    file.close();
    const Decryption decrypted = Decrypt(info, base64.toStdString());
    // The rest of the batch has already left the queue, so those requests are discarded and must
    // be queued again to be loaded.
    if (decrypted.dropBatch) {
        dropBatch = true;
        return;
    }
    if (decrypted.result == 0) {
        const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(decrypted.plain));
        const PictureDecoder::Result decoded = DecodePicture(bytes);
        if (!decoded.image.isNull())
            Cache(info.strUrl, decoded.image);
        else if (decoded.bOverLimit)
            VTL_LOG("PictureLoaderThread::LoadOne", 6, "picture not shown, the tile keeps its default: %s",
                    decoded.strWhy.toUtf8().constData());
    }
    // Sent after Cache, so that a receiver can look the picture up. A result of 0 tells that
    // decryption succeeded, not that a picture is cached: bytes that do not decode are also
    // reported with 0.
    emit SignalLoadImageFinished(info.strUrl, decrypted.result);
}

void PictureLoaderThread::run()
{
    while (m_bRunning) {
        QVector<ImageLoadInfo_t> batch;
        {
            vtl::DMutexGuard lock(m_queueMutex);
            // Swapping with an empty vector keeps the lock short, so AddLoadTask does not wait for
            // file reads or decryption.
            batch.swap(m_queue);
            m_bAbort = false;
        }
        for (const ImageLoadInfo_t& info : batch) {
            if (m_bAbort || !m_bRunning)
                break;
            bool dropBatch = false;
            LoadOne(info, dropBatch);
            if (dropBatch)
                break;
        }
        // Keeps the loop from spinning while the queue is empty.
        QThread::msleep(10);
    }
}
