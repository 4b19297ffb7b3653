#pragma once
// SdkLog: the SDK's own log. Once ZROpenSdk_Utils::SetLogInfo has named a path, lines at or
// below its level go to "<path>.log" (missing folders made 0700), kept within its maximum size:
// rolling mode moves a full file to "<path>.1.log" and starts anew, single mode starts the
// file anew. Before SetLogInfo, lines go to the process log (vtl::DPrintLog).
// Levels: OpenSDK_LogLevel (1 error, 3 info, 4 debug). Secrets are never passed here.
// Threads: any; writers are serialised.
#include <string>

namespace zrsdk {

class SdkLog {
public:
    static void Write(int level, const char* func, const char* fmt, ...)
        __attribute__((format(printf, 3, 4)));
    // The file lines go to for a SetLogInfo path ("" for none).
    static std::string FileFor(const std::string& path);
};

}  // namespace zrsdk

#define ZRSDK_LOG(func, level, ...) ::zrsdk::SdkLog::Write(level, func, __VA_ARGS__)
