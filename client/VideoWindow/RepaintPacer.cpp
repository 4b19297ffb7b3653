/*
 * Collects widgets under a lock and updates them in batches on the pacer's own thread. The first
 * request posts a wake, which flushes at once and starts the timer; later ticks flush what has
 * gathered, and a tick that finds nothing ends the cycle.
 */
#include "VideoWindow/RepaintPacer.h"

#include <QMetaObject>
#include <QWidget>
#include <algorithm>
#include <utility>

RepaintPacer::RepaintPacer(QObject* parent, int iIntervalMs) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(std::max(0, iIntervalMs));
    connect(&m_timer, &QTimer::timeout, this, &RepaintPacer::OnTick);
}

RepaintPacer::~RepaintPacer() = default;

void RepaintPacer::Request(QWidget* pWidget)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pending.push_back(pWidget);
        wake = !std::exchange(m_bAwake, true);
    }
    // Posted to the pacer: a pacer deleted before the call takes its posted calls with it.
    if (wake)
        QMetaObject::invokeMethod(this, [this] { Wake(); }, Qt::QueuedConnection);
}

void RepaintPacer::Forget(QWidget* pWidget)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), pWidget), m_pending.end());
}

bool RepaintPacer::Flush()
{
    std::vector<QWidget*> batch;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Swapped out so that update() runs without the lock and does not hold up requesting
        // threads.
        batch.swap(m_pending);
    }
    if (batch.empty())
        return false;
    ++m_iBatches;
    for (QWidget* widget : batch)
        widget->update();
    return true;
}

void RepaintPacer::Wake()
{
    Flush();
    if (!m_timer.isActive())
        m_timer.start();
}

void RepaintPacer::OnTick()
{
    if (Flush())
        return;
    // A quiet interval: sleep until the next request wakes the pacer again.
    bool stop = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A request made since the flush above found the pacer awake and posted no wake, so the
        // timer must go on for it. A later one posts a wake, which runs after stop() and restarts
        // the timer.
        if (m_pending.empty()) {
            m_bAwake = false;
            stop = true;
        }
    }
    if (stop)
        m_timer.stop();
}
