/*
 * Produces each scaled picture once and shares it. Load answers from the cache, joins a decode
 * under way, or starts one on the pool. The worker only decodes and posts Finish back to the GUI
 * thread, so the cache, the waiting lists and the refused set are used on that thread alone and
 * need no lock.
 */
#include "Common/ScaledPictureLoader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include "vtl/DPrintLog.h"

namespace {

// Turns null when the application object deletes the loader, so no dangling pointer remains here.
QPointer<ScaledPictureLoader> g_instance;

}  // namespace

ScaledPictureLoader::ScaledPictureLoader(QObject* parent, const PictureDecoder::Limits& limits)
    : QObject(parent), m_limits(limits)
{
    m_pool.setMaxThreadCount(2);
    m_cache.setMaxCost(kCacheBytes);
}

ScaledPictureLoader::~ScaledPictureLoader()
{
    // Drops decodes that have not started, then waits for the running ones, because their lambdas
    // still use this object.
    m_pool.clear();
    m_pool.waitForDone();
}

ScaledPictureLoader* ScaledPictureLoader::Instance()
{
    if (!g_instance)
        g_instance = new ScaledPictureLoader(QCoreApplication::instance());
    return g_instance;
}

QString ScaledPictureLoader::KeyOf(const QString& strPath, const QSize& place, Qt::AspectRatioMode mode)
{
    // A file written again under the same name (a new avatar) is another picture.
    const QFileInfo info(strPath);
    // The path goes in last: a later arg call would replace any text like %1 inside it.
    return QStringLiteral("%1|%2|%3x%4|%5|%6")
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.size())
        .arg(place.width())
        .arg(place.height())
        .arg(static_cast<int>(mode))
        .arg(strPath);
}

QImage ScaledPictureLoader::Cached(const QString& strPath, const QSize& place, Qt::AspectRatioMode mode) const
{
    const QImage* cached = m_cache.object(KeyOf(strPath, place, mode));
    return cached ? *cached : QImage();
}

void ScaledPictureLoader::Load(const QString& strPath, const QSize& place, Qt::AspectRatioMode mode,
                               QObject* receiver, Ready ready)
{
    if (strPath.isEmpty() || !receiver || !ready)
        return;
    if (!QFileInfo(strPath).isFile())
        return;  // nothing downloaded (yet): the place keeps what it shows
    const QString key = KeyOf(strPath, place, mode);
    if (m_refused.contains(key))
        return;
    if (const QImage* cached = m_cache.object(key)) {
        ++m_counts.iCacheHits;
        const QImage picture = *cached;
        // Queued even on a cache hit, so ready runs after Load has returned and is dropped if the
        // receiver dies first.
        QMetaObject::invokeMethod(receiver, [ready, picture] { ready(picture); }, Qt::QueuedConnection);
        return;
    }
    auto waiting = m_waiting.find(key);
    if (waiting != m_waiting.end()) {
        ++m_counts.iJoined;
        waiting->append(Waiter{receiver, std::move(ready)});
        return;
    }
    m_waiting.insert(key, QList<Waiter>{Waiter{receiver, std::move(ready)}});
    const PictureDecoder::Limits limits = m_limits;
    m_pool.start([this, key, strPath, place, mode, limits] {
        const PictureDecoder::Result result = PictureDecoder::DecodeFile(strPath, place, mode, limits);
        QMetaObject::invokeMethod(this, [this, key, strPath, result] { Finish(key, strPath, result); },
                                  Qt::QueuedConnection);
    });
}

void ScaledPictureLoader::Finish(const QString& key, const QString& strPath, const PictureDecoder::Result& result)
{
    ++m_counts.iDecodes;
    // Taken out before the callbacks run, so a callback that asks again does not join a decode
    // already finished.
    const QList<Waiter> waiters = m_waiting.take(key);
    if (result.image.isNull()) {
        ++m_counts.iRefused;
        if (m_refused.size() >= kMaxRefusedKept)
            m_refused.clear();
        m_refused.insert(key);
        VTL_LOG("ScaledPictureLoader::Finish", 6, "picture not shown, the place keeps its default: %s [%s]",
                result.strWhy.toUtf8().constData(), strPath.toUtf8().constData());
        return;
    }
    // QCache deletes an object at once when its cost exceeds the maximum. With the cap, a 40 MiB
    // picture counts as 32 MiB and stays, pushing out the others.
    const int cost = static_cast<int>(qMin<qint64>(result.image.sizeInBytes(), kCacheBytes));
    m_cache.insert(key, new QImage(result.image), cost);
    for (const Waiter& waiter : waiters) {
        if (waiter.receiver)
            waiter.ready(result.image);
    }
}

void ScaledPictureLoader::WaitIdle()
{
    m_pool.waitForDone();
}
