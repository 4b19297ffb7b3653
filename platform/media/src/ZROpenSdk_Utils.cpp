/*
 * Keeps the process-wide log settings and decrypts pictures with a key or a device password. The
 * settings are read and written under one mutex, and readers get a copy. DecryptPicEx uses no
 * shared state.
 */
#include "ZROpenSdk_Utils.h"

#include <cstring>
#include <mutex>
#include <string>

#include "ZRSecurity.h"

namespace {

std::mutex& LogSettingsMutex() {
    static std::mutex mutex;
    return mutex;
}

OpenSdk_LogSettings& LogSettings() {
    // Made on first use, so it is ready even for calls during static initialisation, and
    // ThreadReaper::Instance can force it to outlive the reaper.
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
    // Counts accepted calls, so a repeated call shows even when the values are the same.
    ++settings.iCalls;
    return 0;
}

OpenSdk_LogSettings ZROpenSdk_Utils::GetLogInfo() {
    std::lock_guard<std::mutex> lock(LogSettingsMutex());
    return LogSettings();
}

int ZROpenSdk_Utils::DecryptPicEx(const unsigned char* pData, int iLen, const char* szKey, const char*,
                                  const char* szDevPwd, unsigned char* pOut, int* piOutLen) {
    if (!pData || iLen <= 0 || !pOut || !piOutLen || *piOutLen <= 0)
        return -1;
    // piOutLen brings the buffer's size in and takes the picture's length out; it stays 0 on the
    // failures below.
    const int capacity = *piOutLen;
    *piOutLen = 0;
    // FF D8 FF opens a JPEG: the picture is not encrypted and is copied without a key.
    if (iLen >= 3 && pData[0] == 0xFF && pData[1] == 0xD8 && pData[2] == 0xFF) {
        if (iLen > capacity)
            return -4;
        std::memcpy(pOut, pData, static_cast<size_t>(iLen));
        *piOutLen = iLen;
        return 0;
    }
    // Up to four tries: szKey as given, its MD5 digest, then the same two for szDevPwd.
    for (const char* secret : {szKey, szDevPwd}) {
        if (!secret || !*secret)
            continue;
        const std::string given(secret);
        const std::string made = ZRSecurity::Md5Digest(given.data(), static_cast<int>(given.size()));
        for (const std::string* candidate : {&given, &made}) {
            if (candidate->empty())
                continue;
            // Set again for each try, since AesDecrypt may change it.
            int length = capacity;
            int rc = ZRSecurity::AesDecrypt(pData, iLen, reinterpret_cast<const unsigned char*>(candidate->c_str()),
                                            nullptr, pOut, &length);
            if (rc == ZRSecurity::kOk) {
                *piOutLen = length;
                return 0;
            }
            // A format or size error ends the search; other errors move on to the next candidate,
            // and -3 means none worked.
            if (rc == ZRSecurity::kErrFormat)
                return -2;
            if (rc == ZRSecurity::kErrBufferTooSmall)
                return -4;
        }
    }
    return -3;
}
