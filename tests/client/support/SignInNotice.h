#pragma once
// The program's log line that its sign-in window is on the screen (level 4, written at the
// window's first expose); scripts, process tests and the start-up benchmark wait for it.
// Header only: the benchmark uses it without the program's library. Any thread.
#include <QByteArray>
#include <QList>

inline bool ShowsSignInWindow(const QByteArray& logText)
{
    for (const QByteArray& line : logText.split('\n')) {
        if (line.contains(" 4 ") && line.contains("sign-in window shown"))
            return true;
    }
    return false;
}
