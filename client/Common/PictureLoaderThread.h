#pragma once
// PictureLoaderThread: the base of the program's picture loader threads (record thumbnails,
// alarm pictures). The GUI thread queues ImageLoadInfo_t requests; the thread takes all waiting
// requests every 10 ms, reads each file (one longer than MaxFileBytes is never read: it is
// reported with 0, the tile keeping its default), has the subclass's key rule decrypt it through the
// video player, decodes the picture (at its full size up to a limit, or at the placeholder's
// size, as the options say) and keeps it in a cache by URL (oldest out first), then
// reports the request with SignalLoadImageFinished(url, result) from the loader thread
// (connect it queued). The cache's size and the placeholder's size are parameters; the key rule
// (which secrets are tried, how the result is read, what an unknown channel does) is the
// subclass's Decrypt.
//
// Threads: every public operation on the GUI thread (DecodePicture on any); run() and Decrypt()
// on the loader thread.
// The queue and the cache have a lock each, never held together, and neither is held during a
// manager call or a signal. The running and abort flags are atomic.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QThread>
#include <QVector>
#include <atomic>
#include <string>

#include "Common/ImageLoadInfo.h"
#include "Common/PictureDecoder.h"
#include "vtl/DMutex.h"

class PictureLoaderThread : public QThread {
    Q_OBJECT
public:
    struct Options {
        int cacheCapacity = 50;  // decrypted pictures kept at most
        QSize placeholderSize;   // the default picture is scaled to this size
        QString placeholderPath = QStringLiteral("./Skin/theme1/playback/default.png");
        // Decrypted pictures are kept at their full size up to this size; a larger one is
        // decoded to fit it, its shape kept. Empty: they are decoded at the placeholder's size.
        QSize fullSizeLimit;
    };

    // What the key rule made of one request.
    struct Decryption {
        int result = 0;          // 0: `plain` holds the Base64 text of the picture; else the code
        std::string plain;
        bool dropBatch = false;  // end this request and the rest of the batch without signals
    };

    explicit PictureLoaderThread(const Options& options, QObject* parent = nullptr);
    // Stops the loop and waits for the thread when it still runs.
    ~PictureLoaderThread() override;

    // Sets the running flag and starts the thread.
    void StartThread();
    // Asks the thread to quit and clears the running flag; the loop ends at its next test.
    void StopThread();
    void AddLoadTask(ImageLoadInfo_t info);
    // Empties the queue and stops the batch in progress after its current request.
    void ClearLoadTasks();
    void ClearImageCache();
    bool IsImageLoaded(const QString& url) const;
    // The cached picture of a URL, else the placeholder.
    QImage GetImage(const QString& url) const;
    // The cached picture of a URL as a tile draws it, at the placeholder's size (stretched, fast
    // transformation; made on the loader thread when it was cached), else the placeholder.
    QImage GetTileImage(const QString& url) const;
    // Decodes the bytes of a decrypted picture as the cache keeps it (checked against the
    // picture limits first). Any thread: it reads only the options.
    PictureDecoder::Result DecodePicture(const QByteArray& bytes) const;
    // The longest picture file a loader can use: a clear picture of the most bytes the video
    // player decrypts (IVideoPlayer::kMaxPictureBytes), or the longest cipher text of one. Any
    // thread.
    static qint64 MaxFileBytes();
    // The 30 x 30 frame i of the lock and replay strips.
    QImage GetLockImage(int i) const;
    QImage GetReplayImage(int i) const;
    QImage GetSelectImage() const { return m_selectImage; }
    QImage GetDefaultImage() const { return m_defaultImage; }
    int CacheSize() const;
    int QueueSize() const;
    const Options& GetOptions() const { return m_options; }

signals:
    void SignalLoadImageFinished(QString strUrl, int iResult);

protected:
    // The key rule for one request whose file was read (Base64 text); loader thread.
    virtual Decryption Decrypt(const ImageLoadInfo_t& info, const std::string& base64) = 0;
    void run() override;

    static constexpr int kFrame = 30;

private:
    struct Entry {
        QString url;
        QImage picture;  // as decoded
        QImage tile;     // at the placeholder's size
    };
    void LoadOne(const ImageLoadInfo_t& info, bool& dropBatch);
    void Cache(const QString& url, const QImage& image);
    // The entry of a URL, or null; under the cache lock.
    const Entry* Find(const QString& url) const;

    const Options m_options;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bAbort{false};
    QImage m_defaultImage;
    mutable vtl::DMutex m_cacheMutex;
    QList<Entry> m_cache;
    mutable vtl::DMutex m_queueMutex;
    QVector<ImageLoadInfo_t> m_queue;
    QImage m_lockStrip;
    QImage m_replayStrip;
    QImage m_selectImage;
};
