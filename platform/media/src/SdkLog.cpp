/*
 * Formats a message into a stack buffer, then routes it by settings read afresh at each call: to
 * the process log until a path has been set, otherwise to the SDK's file. The file is opened,
 * checked and closed for each line, so a new path or a rotation takes effect at once. One lock
 * covers the size check, the rotation and the write.
 */
#include "SdkLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

#include <vtl/DPrintLog.h>
#include <vtl/PrivateFiles.h>

#include "ZROpenSdk_Utils.h"

namespace zrsdk {

std::string SdkLog::FileFor(const std::string& path) {
    return path.empty() ? std::string() : path + ".log";
}

void SdkLog::Write(int level, const char* func, const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);

    OpenSdk_LogSettings settings = ZROpenSdk_Utils::GetLogInfo();
    if (settings.iCalls == 0 || settings.strPath.empty()) {
        // The configured level is not consulted on this route. Level 1 maps to 6, levels 2 and 3
        // to 4, and 4 to 2.
        int vtlLevel = level <= OPENSDK_LOG_LEVEL_ERROR ? 6 : level <= OPENSDK_LOG_LEVEL_INFO ? 4 : 2;
        ::vtl::DPrintLog::instance()->Log(__FILE__, __LINE__, func, "", vtlLevel, "%s", text);
        return;
    }
    if (level > settings.eLevel || level <= OPENSDK_LOG_LEVEL_NONE)
        return;

    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char line[1200];
    int length =
        std::snprintf(line, sizeof(line), "%04d-%02d-%02d %02d:%02d:%02d.%03d %d %s: %s\n",
                      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec, static_cast<int>(now.tv_usec / 1000), level, func, text);
    if (length <= 0)
        return;
    // snprintf returns the untruncated length: 1250 becomes 1199 here, so write stays inside the
    // buffer.
    if (length >= static_cast<int>(sizeof(line)))
        length = sizeof(line) - 1;

    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::string file = FileFor(settings.strPath);
    vtl::MakePrivateParentFolders(file);
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    // A missing file sets ec and skips this, and a maximum of 0 means no limit. With a maximum of
    // 1000, 950 bytes plus a line of 60 rotates; reaching exactly 1000 does not.
    if (!ec && settings.lMaxSize > 0 && static_cast<int64_t>(size) + length > settings.lMaxSize) {
        if (settings.eMode == OPENSDK_LOG_FILE_ROLLING) {
            // The rename replaces an earlier ".1.log", so one old file is kept.
            std::filesystem::rename(file, settings.strPath + ".1.log", ec);
        } else {
            std::filesystem::remove(file, ec);
        }
    }
    // Never through a link or onto a file that is not the SDK's own (a plain file of this user
    // with no other name), never blocking on a fifo planted at the name.
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    // The checks use the open descriptor, so the file examined is the file written.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1) {
        const ssize_t written = write(fd, line, static_cast<size_t>(length));
        (void)written;  // a line that cannot be written is lost; the SDK's log is best effort
    }
    close(fd);
}

}  // namespace zrsdk
