/*
 * Takes over FFmpeg's process-wide log callback, drops lines less severe than a warning, masks
 * credentials in URLs and passes the rest on at debug level. Install sets the callback once;
 * Callback then runs on whichever thread FFmpeg logs from.
 */
#include "FfmpegLog.h"

#include <cstdarg>
#include <mutex>

#include "SdkLog.h"
#include "ZROpenSdk_Utils.h"

extern "C" {
#include <libavutil/log.h>
}

namespace zrsdk {

namespace {

void Callback(void* avcl, int level, const char* fmt, va_list args) {
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    int printPrefix = 1;
    // Text beyond the buffer is cut off, at 1023 characters and the closing null.
    av_log_format_line2(avcl, level, fmt, args, line, sizeof(line), &printPrefix);
    std::string text = FfmpegLog::Mask(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty())
        return;
    // The SDK reports failures itself; FFmpeg's lines are detail.
    SdkLog::Write(OPENSDK_LOG_LEVEL_DEBUG, "ffmpeg", "%s", text.c_str());
}

}  // namespace

void FfmpegLog::Install() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(Callback); });
}

std::string FfmpegLog::Mask(const std::string& line) {
    std::string out;
    size_t pos = 0;
    while (pos < line.size()) {
        size_t scheme = line.find("://", pos);
        if (scheme == std::string::npos)
            break;
        size_t hostStart = scheme + 3;
        out.append(line, pos, hostStart - pos);
        size_t end = line.find_first_of("/ \t\r\n\"'", hostStart);
        if (end == std::string::npos)
            end = line.size();
        size_t at = line.rfind('@', end);
        if (at != std::string::npos && at >= hostStart && at < end) {
            pos = at + 1;
        } else {
            pos = hostStart;
        }
    }
    out.append(line, pos, std::string::npos);
    return out;
}

}  // namespace zrsdk
