#pragma once
// FfmpegLog: routes FFmpeg's own log lines into the SDK's log with any URL credentials
// masked. Threads: any; Install is idempotent.
#include <string>

namespace zrsdk {

class FfmpegLog {
public:
    static void Install();
    // Pure: the line with every "scheme://user:password@" reduced to "scheme://".
    static std::string Mask(const std::string& line);
};

}  // namespace zrsdk
