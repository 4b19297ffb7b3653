#pragma once
// The process-wide print log. Any thread may log; writers are serialised so that each
// line is written whole. A line is written when its level is at or above the
// threshold. Levels: 2 detail, 4 state changes, 6 errors.
// Without a file, lines go to standard error. A capture sink (tests) receives every
// line that passes the threshold, in addition to the file.
#include <functional>
#include <string>

namespace vtl {

class DPrintLog {
public:
    using Sink = std::function<void(int level, const std::string& line)>;

    static DPrintLog* instance();

    // Any thread. One line: "<time> <level> [<thread>] <file>:<line> <func> <tag>: <text>"
    // (local time with milliseconds, kernel thread id, the file's last path part; line
    // breaks inside the text are written as \n and \r).
    void Log(const char* file, int line, const char* func, const char* tag, int level, const char* fmt, ...)
        __attribute__((format(printf, 7, 8)));

    void SetLevel(int level);  // any thread
    int GetLevel() const;      // any thread
    // Any thread, also while others log: a path opens (appends to) the log file made
    // from it, the path itself when it ends in ".log", else the path + ".log" (missing
    // folders are created), and sends later lines there; null closes the file.
    // Returns 0, -1 when the file can't be opened (the current file then stays).
    int SetFile(const char* path);
    std::string GetFile() const;  // any thread: the open log file, empty for none
    // Any thread; an empty sink removes it. The sink runs with the log's lock held: once
    // SetCaptureSink returns the old sink is not running and never called again. Lines
    // logged from inside the sink are dropped.
    void SetCaptureSink(Sink sink);
    void SetStderr(bool on);  // write to stderr when no file is set (default on)

private:
    DPrintLog();
    ~DPrintLog();
    struct Impl;
    Impl* m_impl;
};

}  // namespace vtl

// Log with the caller's file and line: VTL_LOG("Class::Function", level, "fmt", ...)
#define VTL_LOG(func, level, ...) \
    ::vtl::DPrintLog::instance()->Log(__FILE__, __LINE__, func, "", level, __VA_ARGS__)
