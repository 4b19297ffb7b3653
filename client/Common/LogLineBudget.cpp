/*
 * Adapts the base library's line budget to the client's own verdict type and cuts line texts to
 * the length the log accepts.
 */
#include "Common/LogLineBudget.h"

#include "Common/TextCut.h"

LogLineBudget::Verdict LogLineBudget::Take(qint64 nowMs)
{
    const vtl::LogBudget::Verdict taken = m_budget.Take(nowMs);
    Verdict verdict;
    verdict.write = taken.write;
    verdict.dropped = taken.dropped;
    return verdict;
}

qint64 LogLineBudget::TakeDropped()
{
    return m_budget.TakeDropped();
}

QString LogLineBudget::Cut(const QString& text)
{
    return TextCut::Cut(text, kMaxTextChars);
}
