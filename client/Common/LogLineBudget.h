#pragma once
// LogLineBudget: how much one source the program does not control (a web page with its frames,
// the messages of the Qt libraries and the web engine) may write to the program's log. Each
// line's text is cut to kMaxTextChars (TextCut::Cut); at most kMaxLines lines are written
// within a window of kWindowMs that starts with the first line taken, the rest of that window
// dropped and counted. The count is handed back once, with the first line of a later window
// or when the source goes (TakeDropped), so that the log says in one line how many were
// dropped. A page's ordinary few lines a minute are all written, each whole.
// Times are milliseconds of a clock that never goes back (AppClock::MonotonicMs).
// The count is the base library's vtl::LogBudget, the one budget of every source the program
// does not control (the logic library's cloud sources use it directly).
// Threads: any (the budget locks).
#include <QString>
#include <QtGlobal>

#include "vtl/LogBudget.h"

class LogLineBudget {
public:
    static constexpr int kMaxLines = vtl::LogBounds::kMaxLines;
    static constexpr qint64 kWindowMs = vtl::LogBounds::kWindowMs;
    static constexpr int kMaxTextChars = 1024;

    struct Verdict {
        bool write = false;  // the line may be written
        qint64 dropped = 0;  // lines dropped in the windows before; log that first when not 0
    };

    // A line arrives at nowMs.
    Verdict Take(qint64 nowMs);
    // The lines dropped and not yet handed back; they are handed back once.
    qint64 TakeDropped();
    // The text as a line of the log holds it.
    static QString Cut(const QString& text);

private:
    vtl::LogBudget m_budget;
};
