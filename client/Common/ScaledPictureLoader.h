#pragma once
// ScaledPictureLoader: the one way the program's places (banner, avatar, organisation logo,
// application icons) turn a picture file from the network into what they show. Each picture is
// decoded once, off the GUI thread, with PictureDecoder's limits, straight to the size of the
// place; the scaled picture is kept in a cache (by file, its size and time stamp, the place's
// size and fit), so a place repainting or a second place of the same size decodes nothing.
// Paint code only ever draws the picture it was handed.
//
// A picture refused by the limits, or no picture at all, leaves the place as it is (its default
// picture): one log line, and the answer never comes. Asking again for a refused picture
// decodes nothing and logs nothing.
//
// Threads: construct, destroy and call on the GUI thread; the decodes run on two workers of
// the loader's own pool (at most two pictures in memory at once). Answers arrive on the GUI
// thread, queued, guarded by the receiver's life.
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <functional>

#include "Common/PictureDecoder.h"

class ScaledPictureLoader : public QObject {
    Q_OBJECT
public:
    using Ready = std::function<void(const QImage& picture)>;
    static constexpr int kCacheBytes = 32 << 20;  // scaled pictures kept, by their decoded bytes
    static constexpr int kMaxRefusedKept = 1000;   // refused pictures remembered (then forgotten)

    struct Counts {
        int iDecodes = 0;     // pictures decoded (or refused) by a worker
        int iRefused = 0;     // of them refused or not pictures
        int iCacheHits = 0;   // asks answered from the cache
        int iJoined = 0;      // asks that joined a decode under way
    };

    explicit ScaledPictureLoader(QObject* parent = nullptr,
                                 const PictureDecoder::Limits& limits = PictureDecoder::Limits());
    // Waits for the decodes under way; their answers are dropped.
    ~ScaledPictureLoader() override;

    // The program's loader, made on first use (child of the application object).
    static ScaledPictureLoader* Instance();

    // Asks for the picture of strPath at the size of a place (see PictureDecoder::TargetSize).
    // `ready` runs later on the GUI thread, never inside this call, and only while `receiver`
    // exists and when a picture came out. A path that names no file is ignored.
    void Load(const QString& strPath, const QSize& place, Qt::AspectRatioMode mode, QObject* receiver, Ready ready);
    // The cached picture for these arguments; null when it is not (yet) cached.
    QImage Cached(const QString& strPath, const QSize& place, Qt::AspectRatioMode mode) const;

    Counts GetCounts() const { return m_counts; }
    // Decodes asked for and not yet answered.
    int Pending() const { return m_waiting.size(); }
    // Waits until no decode is under way (tests); the answers still come through the event loop.
    void WaitIdle();

private:
    struct Waiter {
        QPointer<QObject> receiver;
        Ready ready;
    };
    static QString KeyOf(const QString& strPath, const QSize& place, Qt::AspectRatioMode mode);
    void Finish(const QString& key, const QString& strPath, const PictureDecoder::Result& result);

    const PictureDecoder::Limits m_limits;
    QThreadPool m_pool;
    QCache<QString, QImage> m_cache;
    QSet<QString> m_refused;
    QHash<QString, QList<Waiter>> m_waiting;  // decodes under way, by key
    Counts m_counts;
};
