#pragma once
// The process's last-chance handler for fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGSYS; a pure virtual call and std::terminate end in SIGABRT). When one arrives it writes a
// text report next to the earlier ones and removes those, then lets the signal take its
// default action (the process ends as it would have without the handler).
//
// The report "<folder>/<base>-YYYYMMDD-HHMMSS-<pid>.dmp" (local time, file mode 0600) holds the
// headline given at Install, the signal with its code and fault address, the thread, the
// registers, a backtrace and the process's memory map (/proc/self/maps). No memory image is
// written.
//
// Everything the handler needs (the path, the UTC offset, the names of the earlier reports,
// the unwinder) is prepared by Install; the handler itself only calls async-signal-safe
// functions (open, write, unlink, ...). Install also gives the calling thread an alternate
// signal stack, so that a stack overflow on that thread is reported too.
//
// Threads: Install and Uninstall on the GUI thread (at start-up, before other threads exist
// where possible); WriteReport on any thread; the handler runs on the thread that failed. If
// several threads fail at once, the first writes the report and the others wait for the end.
// One CrashHandler may be installed per process. Virtual so that a test double records calls
// (desktop/doubles/CrashHandlerDouble.h).
#include <QString>

#include <cstddef>

namespace desktop {

class CrashHandler {
public:
    virtual ~CrashHandler() = default;

    // Installs the handlers. `folder`: an existing folder for the reports; `baseName`: the
    // report name up to the time ("veskPro.dmp"); `headline`: the report's first line (the
    // program and its build). Reports of earlier runs are the files (or links) in `folder`
    // named `baseName` + "-" ... ".dmp"; nothing else is ever removed. False (and nothing
    // installed) when the folder does not exist, the path is too long or another handler is
    // installed.
    virtual bool Install(const QString& folder, const QString& baseName, const QString& headline);
    // Puts the earlier signal dispositions and signal stack back (tests; on the thread that
    // called Install).
    virtual void Uninstall();
    virtual bool IsInstalled() const;
    // Writes a report now, without a signal, and removes the earlier ones; the process goes
    // on. True when the report was written. The path of the report is copied to `path` (size
    // `size`) when given.
    virtual bool WriteReport(char* path = nullptr, size_t size = 0);

    // The report name for a moment (seconds since 1970 UTC), a UTC offset in seconds and a
    // process id: prefix + "-YYYYMMDD-HHMMSS-<pid>.dmp". Async-signal-safe. False when it
    // does not fit in `size`.
    static bool ReportName(char* buf, size_t size, const char* prefix, long long utcSeconds, long utcOffset,
                           long pid);
};

}  // namespace desktop
