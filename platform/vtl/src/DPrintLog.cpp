#include "vtl/DPrintLog.h"

#include "vtl/LogBudget.h"
#include "vtl/PrintLogBounds.h"
#include "vtl/PrivateFiles.h"

#include <fcntl.h>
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

// Opens the log file for appending: never through a link, never blocking on a fifo, and only
// a regular file of this user with no other name (a file planted at the name is not written
// to). The descriptor, or -1.
int OpenOwnLogFile(const std::string& name, int64_t* size) {
    const int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) {
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *size = st.st_size;
    return fd;
}

// Writes all of data; false (errno set) when not all of it went.
bool WriteAll(int fd, const char* data, size_t size, bool* partial) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            *partial = done > 0;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// "<time> <level> [<thread>] <file>:<line> <func> <tag>: <text>"
std::string FormatLine(const char* file, int line, const char* func, const char* tag, int level, const char* text,
                       size_t textLen) {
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
    return out;
}

// Set while this thread is inside the capture sink: a sink that logs does not deadlock.
thread_local bool tInSink = false;

// The roll of the one print log (SetPrintLogRoll). Lock order: the log's lock, then this one.
struct RollSettings {
    std::mutex lock;
    int64_t maxBytes = 0;
    PrintLogRollNamer namer;
    PrintLogRollDone done;
};

RollSettings& Roll() {
    static RollSettings* roll = new RollSettings;  // never destroyed, as the log itself
    return *roll;
}

std::atomic<int64_t> gLostSeen{0};

}  // namespace

struct DPrintLog::Impl {
    std::atomic<int> level{0};
    std::atomic<bool> toStderr{true};

    std::mutex lock;  // guards everything below and serialises writers
    int fd = -1;
    int64_t fileSize = 0;  // bytes in the open file
    std::string filePath;
    Sink sink;
    int64_t lost = 0;      // lines not written since writing last failed
    int lostErrno = 0;     // why
    bool partial = false;  // the last failed write left part of a line

    // Under the lock: rolls the file when `bytes` more would take it past the roll size. The
    // rolled name (and *done, the function to tell), or empty.
    std::string MaybeRoll(size_t bytes, PrintLogRollDone* done);
    // Under the lock: writes one whole line (with its '\n'), counting a failure.
    void WriteLine(const std::string& out);
};

std::string DPrintLog::Impl::MaybeRoll(size_t bytes, PrintLogRollDone* done) {
    RollSettings& roll = Roll();
    std::lock_guard<std::mutex> l(roll.lock);
    if (fd < 0 || roll.maxBytes <= 0 || !roll.namer || fileSize == 0 ||
        fileSize + static_cast<int64_t>(bytes) <= roll.maxBytes)
        return std::string();
    tInSink = true;  // the namer must not log; a line it logs is dropped
    const std::string rolled = roll.namer();
    tInSink = false;
    if (rolled.empty())
        return std::string();
    if (renameat2(AT_FDCWD, filePath.c_str(), AT_FDCWD, rolled.c_str(), RENAME_NOREPLACE) != 0)
        return std::string();
    int64_t size = 0;
    const int fresh = OpenOwnLogFile(filePath, &size);
    if (fresh < 0) {
        // Still writing into the renamed file: it gets its name back and goes on.
        renameat2(AT_FDCWD, rolled.c_str(), AT_FDCWD, filePath.c_str(), RENAME_NOREPLACE);
        return std::string();
    }
    close(fd);
    fd = fresh;
    fileSize = size;
    *done = roll.done;
    return rolled;
}

void DPrintLog::Impl::WriteLine(const std::string& out) {
    if (lost > 0) {
        // Writing failed before: one line says how many were lost, then the line itself.
        char text[160];
        snprintf(text, sizeof text, "%lld lines were not written to the log: %s", static_cast<long long>(lost),
                 strerror(lostErrno));
        std::string notice = FormatLine(__FILE__, __LINE__, "DPrintLog", "", 6, text, strlen(text));
        if (partial)
            notice.insert(notice.begin(), '\n');
        notice += '\n';
        bool part = false;
        if (!WriteAll(fd, notice.data(), notice.size(), &part)) {
            partial = partial || part;
            ++lost;
            gLostSeen.store(lost);
            return;
        }
        fileSize += static_cast<int64_t>(notice.size());
        lost = 0;
        partial = false;
        gLostSeen.store(0);
    }
    bool part = false;
    if (WriteAll(fd, out.data(), out.size(), &part)) {
        fileSize += static_cast<int64_t>(out.size());
        return;
    }
    lostErrno = errno;
    partial = part;
    if (lost == 0) {
        // Said once, where it can still be read; the file says it once it can.
        const std::string said = "print log: cannot write to " + filePath + " (" + strerror(lostErrno) +
                                 "); lines are counted until it can\n";
        fwrite(said.data(), 1, said.size(), stderr);
    }
    ++lost;
    gLostSeen.store(lost);
}

DPrintLog* DPrintLog::instance() {
    // Never destroyed: threads may still log while the process exits.
    static DPrintLog* log = new DPrintLog;
    return log;
}

DPrintLog::DPrintLog() : m_impl(new Impl) {}

DPrintLog::~DPrintLog() {
    if (m_impl->fd >= 0)
        close(m_impl->fd);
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

    // Whoever logs, one line's text stays within its bound; the cut says how long it was.
    std::string cut;
    if (textLen > LogBounds::kMaxLineBytes) {
        cut = LogCutText(text, textLen, LogBounds::kMaxLineBytes);
        heapBuf.reset();
        text = cut.c_str();
        textLen = cut.size();
    }
    std::string out = FormatLine(file, line, func, tag, level, text, textLen);

    std::string rolled;
    PrintLogRollDone done;
    {
        std::lock_guard<std::mutex> l(m_impl->lock);
        if (m_impl->fd >= 0) {
            out += '\n';
            rolled = m_impl->MaybeRoll(out.size(), &done);
            m_impl->WriteLine(out);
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
    if (done)
        done(rolled);
}

void DPrintLog::SetLevel(int level) {
    m_impl->level.store(level);
}

int DPrintLog::GetLevel() const {
    return m_impl->level.load();
}

int DPrintLog::SetFile(const char* path) {
    int opened = -1;
    int64_t size = 0;
    std::string name;
    if (path) {
        if (!*path)
            return -1;
        name = LogFileName(path);
        MakePrivateParentFolders(name);
        opened = OpenOwnLogFile(name, &size);
        // A file that can't be opened leaves the current one in place: no line is lost.
        if (opened < 0)
            return -1;
    }
    int old = -1;
    {
        std::lock_guard<std::mutex> l(m_impl->lock);
        old = m_impl->fd;
        m_impl->fd = opened;
        m_impl->fileSize = size;
        m_impl->filePath = name;
    }
    if (old >= 0)
        close(old);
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

void SetPrintLogRoll(int64_t maxBytes, PrintLogRollNamer namer, PrintLogRollDone done) {
    PrintLogRollNamer oldNamer;
    PrintLogRollDone oldDone;
    RollSettings& roll = Roll();
    {
        std::lock_guard<std::mutex> l(roll.lock);
        oldNamer.swap(roll.namer);
        oldDone.swap(roll.done);
        roll.maxBytes = maxBytes;
        roll.namer = std::move(namer);
        roll.done = std::move(done);
    }
    // The old functions (and what they hold) go outside the lock.
}

int64_t PrintLogLostLines() {
    return gLostSeen.load();
}

}  // namespace vtl
