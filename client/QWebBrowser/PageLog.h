#pragma once
// PageLog: what one page (with its frames) may write to the program's log, whatever the channel:
// its console, its certificate errors and those of anything it loads, its calls of "native"
// (print, query, transparentRequest, the refused ones), its navigations, windows and loads.
// Every such line passes Take first: one LogLineBudget for the whole page, so a page flooding
// any channel gets so many lines a minute in all, and one line (the next window's first, or
// the page's end) says how many were dropped. Texts the page chooses are cut with Cut.
// The program's own lines about the page (what it was asked to load or run, its load results,
// its stop for what it stored) pass TakeOwn: a budget of their own, so that a page flooding its
// console never removes them (a page loading itself again and again is still bounded there).
//
// GUI thread only (the page, its view and its channel live there).
#include <QByteArray>
#include <QString>

#include "Common/LogLineBudget.h"

class PageLog {
public:
    PageLog() = default;
    ~PageLog();
    PageLog(const PageLog&) = delete;
    PageLog& operator=(const PageLog&) = delete;

    // Whether a line of the page may be written now; logs the count dropped before first.
    bool Take();
    // Whether one of the program's own lines about the page may be written now; logs the count
    // of those dropped before first.
    bool TakeOwn();
    // A text of the page as its line holds it (cut to LogLineBudget::kMaxTextChars), UTF-8.
    static QByteArray Cut(const QString& text);

private:
    void LogDropped(qint64 dropped) const;
    void LogOwnDropped(qint64 dropped) const;

    LogLineBudget m_budget;
    LogLineBudget m_own;
};
