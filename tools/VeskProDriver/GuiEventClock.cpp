/*
 * Watches all events of the application through an event filter and records the longest gaps
 * between one delivery and the next. Start clears the record, eventFilter hands long gaps to Note,
 * and Longest prints them, longest first.
 */
#include "GuiEventClock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>

#include <time.h>

#include <algorithm>

namespace {

qint64 NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QString TypeName(int type)
{
    const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return name ? QString::fromLatin1(name) : QString::number(type);
}

}  // namespace

// keep is raised to at least 1, as Note reads the last entry of a full list, which must not be
// empty.
GuiEventClock::GuiEventClock(QObject* parent, int longMs, int keep)
    : QObject(parent), m_longNs(static_cast<qint64>(longMs) * 1000000), m_keep(static_cast<size_t>(std::max(1, keep)))
{
}

GuiEventClock::~GuiEventClock()
{
    Stop();
}

void GuiEventClock::Start()
{
    if (m_running)
        return;
    m_running = true;
    m_startedNs = NowNs();
    // Keeps the time before this start from being charged to an old event.
    m_haveLast = false;
    m_long = 0;
    m_longest.clear();
    QCoreApplication::instance()->installEventFilter(this);
}

void GuiEventClock::Stop()
{
    if (!m_running)
        return;
    m_running = false;
    // The application object may already be gone when the destructor calls this.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool GuiEventClock::eventFilter(QObject* watched, QEvent* event)
{
    const qint64 now = NowNs();
    // The gap belongs to the earlier event: starts at 1000 and 1120 ms give it 120 ms.
    if (m_haveLast && now - m_last.startNs >= m_longNs)
        Note(m_last, now - m_last.startNs);
    m_last.startNs = now;
    // Names are kept, not pointers, so the receiver may die before the report.
    m_last.receiver = watched->metaObject()->className();
    m_last.parent = watched->parent() ? watched->parent()->metaObject()->className() : "-";
    m_last.type = event->type();
    m_haveLast = true;
    return false;
}

void GuiEventClock::Note(const Delivery& delivery, qint64 ns)
{
    ++m_long;
    // On a tie the earlier entry stays.
    if (m_longest.size() == m_keep && m_longest.back().ns >= ns)
        return;
    m_longest.push_back(Long{delivery, ns});
    std::sort(m_longest.begin(), m_longest.end(), [](const Long& a, const Long& b) { return a.ns > b.ns; });
    if (m_longest.size() > m_keep)
        m_longest.pop_back();
}

QStringList GuiEventClock::Longest() const
{
    QStringList lines;
    for (const Long& l : m_longest)
        lines << QStringLiteral("%1 ms after %2 to %3 (in %4) at second %5")
                     .arg(l.ns / 1e6, 0, 'f', 1)
                     .arg(TypeName(l.delivery.type), QString::fromLatin1(l.delivery.receiver),
                          QString::fromLatin1(l.delivery.parent))
                     .arg((l.delivery.startNs - m_startedNs) / 1e9, 0, 'f', 1);
    return lines;
}
