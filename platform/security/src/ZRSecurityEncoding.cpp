// Base64, MD5 text and record keys.
#include <cstring>

#include "SecurityDetail.h"
#include "ZRSecurity.h"

namespace ZRSecurity {

// Empty data and rejected input both give an empty string, so the caller can't tell them apart
// from the result.
std::string Base64Encode(const unsigned char* data, int length) {
    if (!detail::InputOk(data, length)) {
        return std::string();
    }
    return detail::EncodeBase64(data, static_cast<size_t>(length));
}

int Base64Decode(const char* text, int length, unsigned char* out, int* outLength) {
    const int capacity = (outLength != nullptr && *outLength > 0) ? *outLength : -1;
    if (outLength != nullptr) {
        *outLength = 0;
    }
    // A null out passes only with length 0, where there is nothing to write.
    if (!detail::InputOk(text, length) || (out == nullptr && length > 0)) {
        return kErrArgument;
    }
    // Decoding goes into a temporary first, so out stays untouched on a format or size error.
    detail::SecretBytes bytes;
    if (!detail::DecodeBase64(text, static_cast<size_t>(length), bytes)) {
        return kErrFormat;
    }
    if (capacity >= 0 && bytes.size() > static_cast<size_t>(capacity)) {
        return kErrBufferTooSmall;
    }
    if (bytes.size() > 0) {
        std::memcpy(out, bytes.data(), bytes.size());
    }
    if (outLength != nullptr) {
        *outLength = static_cast<int>(bytes.size());
    }
    return kOk;
}

// Gives 32 hex characters, also for empty data; an empty string therefore always means failure.
std::string Md5Digest(const unsigned char* data, int length) {
    unsigned char digest[16];
    if (!detail::InputOk(data, length) || !detail::Digest("MD5", data, static_cast<size_t>(length), digest)) {
        return std::string();
    }
    return detail::HexLower(digest, sizeof digest);
}

// Keeps the first 16 of the 32 digest bytes, giving 32 hex characters. The same data always gives
// the same key.
std::string GenerateRecordKey(const unsigned char* data, int length) {
    unsigned char digest[32];
    if (!detail::InputOk(data, length) ||
        !detail::Digest("SHA256", data, static_cast<size_t>(length), digest)) {
        return std::string();
    }
    return detail::HexLower(digest, 16);
}

}  // namespace ZRSecurity
