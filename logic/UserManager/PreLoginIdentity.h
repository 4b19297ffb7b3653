#pragma once
// The identity and key the main REST client signs with before any account signs in (picture
// code, version check). Both are settings whose defaults are the built-in values the cloud
// service knows; nothing else in the library keeps them. The key is never logged.
//
// Threads: any. The settings are guarded by their own lock.
#include <string>

namespace ZRLogic {

class PreLoginIdentity {
public:
    static const char kDefaultIdentity[];  // 32 letters and digits
    static const char kDefaultKey[];       // 32 letters and digits

    // Replaces identity and key (an empty text restores its default).
    static void SetSettings(const std::string& strIdentity, const std::string& strKey);
    static std::string GetIdentity();
    static std::string GetKey();
    // The authentication user: "default\" followed by the identity.
    static std::string AuthUser();
};

}  // namespace ZRLogic
