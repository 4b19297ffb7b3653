#pragma once
// Log helpers of the video player's sources: every entry names the unit and the operation.
// Secrets (user names, passwords, keys) are never written: SecretMark shows only whether one
// was given.
#include <string>

#include "vtl/DPrintLog.h"

#define VIDEO_PLAYER_LOG(func, level, ...)                                                                 \
    ::vtl::DPrintLog::instance()->Log("VideoPlayer\\VideoPlayer", __LINE__, "ZRLogic::VideoPlayer::" func, \
                                      "", level, __VA_ARGS__)

namespace ZRLogic {

inline const char* SecretMark(const std::string& strSecret) {
    return strSecret.empty() ? "" : "<hidden>";
}
inline const char* SecretMark(const char* szSecret) {
    return (!szSecret || !*szSecret) ? "" : "<hidden>";
}

}  // namespace ZRLogic
