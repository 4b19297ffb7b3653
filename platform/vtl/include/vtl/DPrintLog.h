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

    // Any thread. One line: "<time> <level> [<thread>] <file>:<line> <func> <tag>: <text>".
    void Log(const char* file, int line, const char* func, const char* tag, int level,
             const char* fmt, ...) __attribute__((format(printf, 7, 8)));

    void SetLevel(int level);  // any thread
    int GetLevel() const;      // any thread
    // Any thread, also while others log: a path opens (appends to) that file and sends
    // later lines there; null closes the file. Returns 0, -1 when the file can't be opened.
    int SetFile(const char* path);
    void SetCaptureSink(Sink sink);  // any thread; an empty sink removes it
    void SetStderr(bool on);         // write to stderr when no file is set (default on)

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
