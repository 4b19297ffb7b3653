#include "Common/LogLineBudget.h"

#include "Common/TextCut.h"

LogLineBudget::Verdict LogLineBudget::Take(qint64 nowMs)
{
    Verdict verdict;
    if (!m_started || nowMs - m_windowStart >= kWindowMs || nowMs < m_windowStart) {
        m_started = true;
        m_windowStart = nowMs;
        m_lines = 0;
        verdict.dropped = TakeDropped();
    }
    if (m_lines >= kMaxLines) {
        ++m_dropped;
        return verdict;
    }
    ++m_lines;
    verdict.write = true;
    return verdict;
}

qint64 LogLineBudget::TakeDropped()
{
    const qint64 dropped = m_dropped;
    m_dropped = 0;
    return dropped;
}

QString LogLineBudget::Cut(const QString& text)
{
    return TextCut::Cut(text, kMaxTextChars);
}
