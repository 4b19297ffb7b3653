/*
 * Puts two separate line budgets in front of the log. Each verdict carries the count dropped
 * before it, which is written first, so the gap shows ahead of the next admitted line.
 */
#include "QWebBrowser/PageLog.h"

#include "Common/AppClock.h"
#include "vtl/DPrintLog.h"

PageLog::~PageLog()
{
    // No later Take will report what was dropped since the last verdict, so the remainder is
    // written here.
    LogDropped(m_budget.TakeDropped());
    LogOwnDropped(m_own.TakeDropped());
}

bool PageLog::TakeOwn()
{
    const LogLineBudget::Verdict verdict = m_own.Take(AppClock::Instance().MonotonicMs());
    LogOwnDropped(verdict.dropped);
    return verdict.write;
}

bool PageLog::Take()
{
    const LogLineBudget::Verdict verdict = m_budget.Take(AppClock::Instance().MonotonicMs());
    LogDropped(verdict.dropped);
    return verdict.write;
}

QByteArray PageLog::Cut(const QString& text)
{
    // Cut before the conversion, so the UTF-8 bytes may outnumber the characters kept.
    return LogLineBudget::Cut(text).toUtf8();
}

void PageLog::LogDropped(qint64 dropped) const
{
    if (dropped > 0)
        VTL_LOG("PageLog", 4, "[WEB CONSOLE] %lld lines of the page dropped (at most %d a minute are logged)",
                static_cast<long long>(dropped), LogLineBudget::kMaxLines);
}

void PageLog::LogOwnDropped(qint64 dropped) const
{
    if (dropped > 0)
        VTL_LOG("PageLog", 4, "[WEB INFO] %lld lines of the program about the page dropped (at most %d a minute are "
                "logged)", static_cast<long long>(dropped), LogLineBudget::kMaxLines);
}
