/*
 * Turns the fixed-width text fields of a parameter block into a push id and a password derived
 * from it. The fields are copied out, checked one after another and only then hashed, so the
 * output object changes only when all four checks have passed. The password is keyed with the app
 * secret over the finished push id, which is why the id has to be made first.
 */
#include "push/PushIdentity.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

namespace Tarvolin {
namespace SDK {

namespace {

// strnlen stops at the field's width, so a field filled to its last byte without a terminator is
// still read within its bounds.
std::string Bounded(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}

std::string Hex(const unsigned char* bytes, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0x0f]);
    }
    return out;
}

bool IsPrintableAscii(const std::string& text) {
    // The unsigned type matters: bytes from 0x80 up compare as 128 to 255 and fail the upper
    // bound. An empty text passes, so callers that need content test for it themselves.
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7e) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool PushIdentity::FromParameter(const CPM_PARAMETER& param, PushIdentity& out, std::string& error) {
    const std::string type = Bounded(param.szClientType, sizeof(param.szClientType));
    const std::string clientId = Bounded(param.szClientId, sizeof(param.szClientId));
    const std::string appId = Bounded(param.szAppId, sizeof(param.szAppId));
    const std::string secret = Bounded(param.szAppSecret, sizeof(param.szAppSecret));

    if (!IsValidClientType(type)) {
        error = "client type must hold 1 to 15 lower-case letters and digits";
        return false;
    }
    if (!IsValidClientId(clientId)) {
        error = "client id must be non-empty printable ASCII";
        return false;
    }
    if (!IsValidAppId(appId)) {
        error = "app id must be printable ASCII";
        return false;
    }
    if (secret.empty()) {
        error = "app secret is empty";
        return false;
    }
    out.m_pushId = MakePushId(type, clientId, appId);
    out.m_password = MakePassword(out.m_pushId, secret);
    return true;
}

bool PushIdentity::IsValidClientType(const std::string& clientType) {
    if (clientType.empty() || clientType.size() > 15) {
        return false;
    }
    for (char c : clientType) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

bool PushIdentity::IsValidClientId(const std::string& clientId) {
    return !clientId.empty() && IsPrintableAscii(clientId);
}

bool PushIdentity::IsValidAppId(const std::string& appId) {
    return IsPrintableAscii(appId);
}

std::string PushIdentity::MakePushId(const std::string& clientType, const std::string& clientId,
                                     const std::string& appId) {
    // Validated parts cannot contain a newline, so the separator keeps "a" with "bc" apart from
    // "ab" with "c".
    const std::string input = appId + "\n" + clientId;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(input.data(), input.size(), digest, &size, EVP_sha256(), nullptr);
    // Half of the 32-byte SHA-256 digest is kept: 32 hex digits, so a 15-character type gives an
    // id of 48 characters.
    return clientType + "-" + Hex(digest, 16);
}

std::string PushIdentity::MakePassword(const std::string& pushId, const std::string& appSecret) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), appSecret.data(), static_cast<int>(appSecret.size()),
         reinterpret_cast<const unsigned char*>(pushId.data()), pushId.size(), mac, &size);
    return Hex(mac, size);
}

}  // namespace SDK
}  // namespace Tarvolin
