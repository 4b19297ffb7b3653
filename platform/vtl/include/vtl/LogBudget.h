#pragma once
// LogBudget: the one budget of every log line whose text a page or the cloud chooses.
//  - LogCutText: a text longer than its bound is written as its first bytes (ending between two
//    characters) followed by " ... (<n> bytes, cut)", so the line still says how long it was.
//    The print log cuts every line's text to kMaxLineBytes this way; a source may cut shorter.
//  - LogBudget: how many lines one source (a page, the push deliveries, ...) may write: at most
//    kMaxLines within a window of kWindowMs that starts with the first line taken; the rest of
//    that window is dropped and counted, and the count is handed back once (with the first line
//    of a later window, or by TakeDropped when the source goes) so that one line says it.
//    A source's ordinary few lines a minute are all written.
// Times are milliseconds of a clock that never goes back.
// Threads: LogCutText any; a LogBudget may be used by several threads (it locks).
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace vtl {

struct LogBounds {
    static constexpr size_t kMaxLineBytes = 65536;  // the text of any one line of the log
    static constexpr int kMaxLines = 100;           // lines of one source in a window
    static constexpr int64_t kWindowMs = 60 * 1000;
};

// The text as a log line takes it: whole when it has at most maxBytes bytes, else its longest
// start of at most maxBytes bytes that ends between two UTF-8 characters, and
// " ... (<size> bytes, cut)". Only the kept start is read.
std::string LogCutText(const char* data, size_t size, size_t maxBytes);
inline std::string LogCutText(const std::string& text, size_t maxBytes) {
    return LogCutText(text.data(), text.size(), maxBytes);
}

class LogBudget {
public:
    struct Verdict {
        bool write = false;   // the line may be written
        int64_t dropped = 0;  // lines dropped in the windows before; log that first when not 0
    };

    explicit LogBudget(int maxLines = LogBounds::kMaxLines, int64_t windowMs = LogBounds::kWindowMs)
        : m_maxLines(maxLines), m_windowMs(windowMs) {}

    // A line arrives at nowMs.
    Verdict Take(int64_t nowMs);
    // The lines dropped and not yet handed back; they are handed back once.
    int64_t TakeDropped();

    int MaxLines() const { return m_maxLines; }

private:
    const int m_maxLines;
    const int64_t m_windowMs;
    std::mutex m_lock;
    int64_t m_windowStart = 0;
    int m_lines = 0;
    int64_t m_dropped = 0;
    bool m_started = false;
};

}  // namespace vtl
