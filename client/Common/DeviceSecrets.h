#pragma once
// The built-in values behind device passwords: the salt and initialisation vector of the
// device-password cipher (the same values as the logic library's, so that either side reads
// what the other wrote) and the two words that frame a serial in the key of "KeyMemory.ini"
// values. They are settings whose defaults are the built-in values; nothing else keeps them.
//
// Threads: any. The values are guarded by their own lock and handed out as copies.
#include <string>

class DeviceSecrets {
public:
    static const char kDefaultSalt[];      // "QUILBORN", appended to the upper-cased serial
    static const char kDefaultIv[];        // 16 characters
    static const char kDefaultKeyHead[];   // 8 letters before the serial in a KeyMemory key
    static const char kDefaultKeyTail[];   // 8 letters after it

    struct Values {
        std::string strSalt;
        std::string strIv;
        std::string strKeyHead;
        std::string strKeyTail;
    };

    // The values in use.
    static Values Get();
    // Replaces the values; an empty member restores its default.
    static void Set(const Values& values);
};
