#pragma once
// Media SDK utilities: the SDK's own log settings and picture decryption.
// Threads: any.
#include <cstdint>
#include <string>

// Detail of the SDK's own log; higher values let more through.
enum OpenSDK_LogLevel {
    OPENSDK_LOG_LEVEL_NONE = 0,
    OPENSDK_LOG_LEVEL_ERROR = 1,
    OPENSDK_LOG_LEVEL_WARNING = 2,
    OPENSDK_LOG_LEVEL_INFO = 3,
    OPENSDK_LOG_LEVEL_DEBUG = 4,
    OPENSDK_LOG_LEVEL_VERBOSE = 5,
};

// How the SDK's log file is kept.
enum OpenSdk_LogFileMode {
    OPENSDK_LOG_FILE_SINGLE = 0,   // one file, cut when it reaches the maximum size
    OPENSDK_LOG_FILE_ROLLING = 1,  // the file is rolled over when it reaches the maximum size
};

// The settings last handed to SetLogInfo.
struct OpenSdk_LogSettings {
    OpenSDK_LogLevel eLevel = OPENSDK_LOG_LEVEL_NONE;
    std::string strPath;
    int64_t lMaxSize = 0;
    OpenSdk_LogFileMode eMode = OPENSDK_LOG_FILE_SINGLE;
    int iCalls = 0;  // how many times SetLogInfo was called
};

class ZROpenSdk_Utils {
public:
    // Sets the SDK's log: level, file path (the SDK keeps its log below it), maximum size in
    // bytes and file mode. 0 on success, -1 for a null path or a negative size.
    static int SetLogInfo(OpenSDK_LogLevel eLevel, const char* szPath, int64_t lMaxSize,
                          OpenSdk_LogFileMode eMode);
    // The settings last accepted by SetLogInfo.
    static OpenSdk_LogSettings GetLogInfo();

    // Decrypts an encrypted picture (as the media server serves it: ZRSecurity AES cipher text
    // under the channel's stream key, or its device password's digest) into pOut. *piOutLen:
    // in, the capacity of pOut; out, the bytes written. A picture that is not encrypted (a JPEG)
    // is copied as it is. The key is tried first, then the device password; each as given and
    // then as the stream key made from it (its MD5 digest text), since the client hands over
    // the text the user typed for a cloud record.
    // 0 on success; -1 bad arguments, -2 not a picture of this service, -3 wrong key and
    // password, -4 pOut too small. Threads: any.
    static int DecryptPicEx(const unsigned char* pData, int iLen, const char* szKey, const char* szCorpParam,
                            const char* szDevPwd, unsigned char* pOut, int* piOutLen);
};
