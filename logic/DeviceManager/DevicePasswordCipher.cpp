/*
 * Decrypts device passwords with AES, using a key that is the MD5 digest of the upper-cased device
 * id followed by a salt. Salt and IV are process-wide settings behind one mutex, so SetSettings
 * must run before Decrypt for new values to count.
 */
#include "DeviceManager/DevicePasswordCipher.h"

#include <cctype>
#include <mutex>
#include <vector>

#include "ZRSecurity.h"

namespace ZRLogic {

const char DevicePasswordCipher::kDefaultSalt[] = "QUILBORN";
const char DevicePasswordCipher::kDefaultIv[] = "7rPp9iVlw2NyHi2s";

namespace {

struct Settings {
    std::mutex mutex;
    std::string strSalt = DevicePasswordCipher::kDefaultSalt;
    std::string strIv = DevicePasswordCipher::kDefaultIv;
};

Settings& TheSettings() {
    // Built on first use, and C++ makes that initialisation thread-safe.
    static Settings settings;
    return settings;
}

}  // namespace

void DevicePasswordCipher::SetSettings(const std::string& strSalt, const std::string& strIv) {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> lock(s.mutex);
    // An empty argument restores the default and does not leave the previous value in place.
    s.strSalt = strSalt.empty() ? kDefaultSalt : strSalt;
    s.strIv = strIv.empty() ? kDefaultIv : strIv;
}

std::string DevicePasswordCipher::GetSalt() {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.strSalt;
}

std::string DevicePasswordCipher::GetIv() {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.strIv;
}

std::string DevicePasswordCipher::KeyFor(const std::string& strDeviceId) {
    std::string strBytes;
    strBytes.reserve(strDeviceId.size() + 8);
    for (char c : strDeviceId) {
        // The cast matters because toupper is undefined for negative char values. Ids "ab1" and
        // "AB1" give the same key.
        strBytes.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    strBytes += GetSalt();
    return ZRSecurity::Md5Digest(strBytes.data(), static_cast<int>(strBytes.size()));
}

std::string DevicePasswordCipher::Decrypt(const std::string& strDeviceId, const std::string& strCipher) {
    const std::string strKey = KeyFor(strDeviceId);
    const std::string strIv = GetIv();
    // The extra byte keeps the buffer non-empty even for an empty cipher text.
    std::vector<unsigned char> buf(strCipher.size() + 1, 0);
    int iLen = static_cast<int>(buf.size());
    if (ZRSecurity::AesDecrypt(strCipher.data(), static_cast<int>(strCipher.size()), strKey.c_str(),
                               strIv.c_str(), buf.data(), &iLen) != ZRSecurity::kOk ||
        iLen < 0 || static_cast<size_t>(iLen) > buf.size()) {
        // Failure yields an empty string, which callers cannot tell from an empty password.
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(iLen));
}

}  // namespace ZRLogic
