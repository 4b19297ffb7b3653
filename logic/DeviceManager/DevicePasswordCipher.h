#pragma once
// The form in which device passwords are stored: AES under a key derived at run time from
// the device serial (upper-cased, followed by a salt; the key is the MD5 text of those
// bytes) with a fixed initialisation vector. Salt and initialisation vector are settings
// whose defaults are the built-in values; nothing else keeps them.
//
// Threads: any. The settings are guarded by their own lock.
#include <string>

namespace ZRLogic {

class DevicePasswordCipher {
public:
    static const char kDefaultSalt[];  // "QUILBORN"
    static const char kDefaultIv[];    // 16 characters

    // Replaces the salt and initialisation vector (empty texts restore the defaults).
    static void SetSettings(const std::string& strSalt, const std::string& strIv);
    static std::string GetSalt();
    static std::string GetIv();

    // The key text for a device serial: MD5 text of upper-cased serial + salt.
    static std::string KeyFor(const std::string& strDeviceId);
    // The clear password of a stored cipher text; "" when it does not decrypt.
    static std::string Decrypt(const std::string& strDeviceId, const std::string& strCipher);
};

}  // namespace ZRLogic
