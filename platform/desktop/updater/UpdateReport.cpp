/*
 * Turns an update's outcome into "key=value" lines and back, and keeps them in a file. Values pass
 * through OneLine both when written and when read, so the limits hold even for a file that
 * something else wrote. Writing goes through a temporary file beside the target, so a reader finds
 * the earlier report or the whole new one, not a half-written one.
 */
#include "UpdateReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "SmallFile.h"

namespace updater {
namespace {

// One line of printable characters (bytes of UTF-8 sequences kept), at most kMaxReportText.
std::string OneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (line.size() >= kMaxReportText) {
            break;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        // A line break in a value becomes a blank, so a reason of "x\nresult=installed" cannot add
        // a line of its own.
        line += (u < 0x20 || u == 0x7f) ? ' ' : c;
    }
    return line;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string FormatReport(const UpdateReport& report) {
    return std::string("result=") + (report.installed ? "installed" : "failed") +
           "\nversion=" + OneLine(report.version) + "\ncode=" + OneLine(report.code) +
           "\nreason=" + OneLine(report.reason) + "\n";
}

bool ParseReport(const std::string& text, UpdateReport* report) {
    // Filled aside, so *report stays as it was when the text is refused.
    UpdateReport parsed;
    bool result = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        // For a last line without a line break this is one past the size, which ends the loop.
        start = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq);
        // Only the first "=" divides the line: "reason=a=b" gives the value "a=b".
        const std::string value = OneLine(line.substr(eq + 1));
        if (key == "result") {
            if (value != "installed" && value != "failed") {
                return false;
            }
            parsed.installed = value == "installed";
            result = true;
        } else if (key == "version") {
            parsed.version = value;
        } else if (key == "code") {
            parsed.code = value;
        } else if (key == "reason") {
            parsed.reason = value;
        }
    }
    // The result line is the one that must be there; other missing keys stay empty, and unknown
    // keys are passed over.
    if (!result) {
        return false;
    }
    *report = parsed;
    return true;
}

bool WriteReport(const std::string& path, const UpdateReport& report, std::string* error) {
    const std::string temporary = path + ".new";
    // A file left by an interrupted write would make O_EXCL fail below.
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = "cannot write the report " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool written = WriteAll(fd, FormatReport(report));
    const bool closed = close(fd) == 0;
    // The rename comes last and only after a full write and a good close, so a failure leaves the
    // earlier report in place.
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot write the report " + path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool ReadReport(const std::string& path, UpdateReport* report) {
    std::string text;
    // A link at `path` is not followed, and a file above kMaxReportBytes counts as no report.
    return ReadSmallFile(path, kMaxReportBytes, &text, true) && ParseReport(text, report);
}

}  // namespace updater
