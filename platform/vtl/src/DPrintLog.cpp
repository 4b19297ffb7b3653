#include "vtl/DPrintLog.h"

#include "vtl/PrivateFiles.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

namespace vtl {

namespace {

// The file named by SetFile: the path itself when it ends in ".log", else path + ".log".
std::string LogFileName(const std::string& path) {
    static const char kExt[] = ".log";
    const size_t n = sizeof(kExt) - 1;
    if (path.size() >= n && path.compare(path.size() - n, n, kExt) == 0)
        return path;
    return path + kExt;
}

const char* BaseName(const char* file) {
    if (!file)
        return "";
    const char* slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}

// "2026-05-23 10:15:30.123" in local time.
void AppendTime(std::string& out) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tmLocal;
    localtime_r(&ts.tv_sec, &tmLocal);
    char buf[40];
    size_t len = strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &tmLocal);
    snprintf(buf + len, sizeof(buf) - len, ".%03ld", static_cast<long>(ts.tv_nsec / 1000000));
    out += buf;
}

// Appends the text with line breaks written as \n and \r, so that one call stays one line.
void AppendOneLine(std::string& out, const char* text, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        char c = text[i];
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
}

// Set while this thread is inside the capture sink: a sink that logs does not deadlock.
thread_local bool tInSink = false;

}  // namespace

struct DPrintLog::Impl {
    std::atomic<int> level{0};
    std::atomic<bool> toStderr{true};

    std::mutex lock;  // guards everything below and serialises writers
    FILE* file = nullptr;
    std::string filePath;
    Sink sink;
};

DPrintLog* DPrintLog::instance() {
    // Never destroyed: threads may still log while the process exits.
    static DPrintLog* log = new DPrintLog;
    return log;
}

DPrintLog::DPrintLog() : m_impl(new Impl) {}

DPrintLog::~DPrintLog() {
    if (m_impl->file)
        fclose(m_impl->file);
    delete m_impl;
}

void DPrintLog::Log(const char* file, int line, const char* func, const char* tag, int level, const char* fmt,
                    ...) {
    if (level < m_impl->level.load(std::memory_order_relaxed))
        return;
    if (tInSink)
        return;

    // Format outside the lock.
    char stackBuf[1024];
    std::unique_ptr<char[]> heapBuf;
    const char* text = "";
    size_t textLen = 0;
    if (fmt) {
        va_list args;
        va_start(args, fmt);
        int n = vsnprintf(stackBuf, sizeof(stackBuf), fmt, args);
        va_end(args);
        if (n >= static_cast<int>(sizeof(stackBuf))) {
            heapBuf.reset(new char[static_cast<size_t>(n) + 1]);
            va_start(args, fmt);
            vsnprintf(heapBuf.get(), static_cast<size_t>(n) + 1, fmt, args);
            va_end(args);
            text = heapBuf.get();
            textLen = static_cast<size_t>(n);
        } else if (n >= 0) {
            text = stackBuf;
            textLen = static_cast<size_t>(n);
        }
    }

    std::string out;
    out.reserve(96 + textLen);
    AppendTime(out);
    out += ' ';
    out += std::to_string(level);
    out += " [";
    out += std::to_string(static_cast<long>(syscall(SYS_gettid)));
    out += "] ";
    out += BaseName(file);
    out += ':';
    out += std::to_string(line);
    out += ' ';
    out += func ? func : "";
    out += ' ';
    out += tag ? tag : "";
    out += ": ";
    AppendOneLine(out, text, textLen);

    std::lock_guard<std::mutex> l(m_impl->lock);
    if (m_impl->file) {
        out += '\n';
        fwrite(out.data(), 1, out.size(), m_impl->file);
        fflush(m_impl->file);
        out.pop_back();
    } else if (m_impl->toStderr.load(std::memory_order_relaxed)) {
        out += '\n';
        fwrite(out.data(), 1, out.size(), stderr);
        out.pop_back();
    }
    if (m_impl->sink) {
        // Under the lock, so that once SetCaptureSink returns the old sink is never called.
        tInSink = true;
        m_impl->sink(level, out);
        tInSink = false;
    }
}

void DPrintLog::SetLevel(int level) {
    m_impl->level.store(level);
}

int DPrintLog::GetLevel() const {
    return m_impl->level.load();
}

int DPrintLog::SetFile(const char* path) {
    FILE* opened = nullptr;
    std::string name;
    if (path) {
        if (!*path)
            return -1;
        name = LogFileName(path);
        MakePrivateParentFolders(name);
        opened = fopen(name.c_str(), "ae");
        // A file that can't be opened leaves the current one in place: no line is lost.
        if (!opened)
            return -1;
    }
    FILE* old = nullptr;
    {
        std::lock_guard<std::mutex> l(m_impl->lock);
        old = m_impl->file;
        m_impl->file = opened;
        m_impl->filePath = name;
    }
    if (old)
        fclose(old);
    return 0;
}

std::string DPrintLog::GetFile() const {
    std::lock_guard<std::mutex> l(m_impl->lock);
    return m_impl->filePath;
}

void DPrintLog::SetCaptureSink(Sink sink) {
    if (tInSink)
        return;  // not from inside the sink itself
    Sink old;
    {
        std::lock_guard<std::mutex> l(m_impl->lock);
        old.swap(m_impl->sink);
        m_impl->sink = std::move(sink);
    }
    // The old sink (and what it captured) goes outside the lock.
}

void DPrintLog::SetStderr(bool on) {
    m_impl->toStderr.store(on);
}

}  // namespace vtl
