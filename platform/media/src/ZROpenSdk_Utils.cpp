#include "ZROpenSdk_Utils.h"

#include <mutex>

namespace {

std::mutex& LogSettingsMutex() {
    static std::mutex mutex;
    return mutex;
}

OpenSdk_LogSettings& LogSettings() {
    static OpenSdk_LogSettings settings;
    return settings;
}

}  // namespace

int ZROpenSdk_Utils::SetLogInfo(OpenSDK_LogLevel eLevel, const char* szPath, int64_t lMaxSize,
                                OpenSdk_LogFileMode eMode) {
    if (!szPath || lMaxSize < 0)
        return -1;
    std::lock_guard<std::mutex> lock(LogSettingsMutex());
    OpenSdk_LogSettings& settings = LogSettings();
    settings.eLevel = eLevel;
    settings.strPath = szPath;
    settings.lMaxSize = lMaxSize;
    settings.eMode = eMode;
    ++settings.iCalls;
    return 0;
}

OpenSdk_LogSettings ZROpenSdk_Utils::GetLogInfo() {
    std::lock_guard<std::mutex> lock(LogSettingsMutex());
    return LogSettings();
}
