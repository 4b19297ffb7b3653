#pragma once
// ZRSecurity: the crypto functions shared by the logic library, the desktop program and
// devcloud (Base64, MD5 text, AES of short secrets, record keys), on OpenSSL 3.
//
// Threads: every function is stateless and may be called from any thread, also at once.
// The library holds no key, salt or initialisation vector of its own: callers pass them
// in (the callers keep their built-in values as settings).
//
// Pointers and lengths: a data pointer may be null only when its length is 0; a negative
// length or a null pointer with a positive length is refused (empty text, or an error
// code). Key and initialisation-vector texts are zero-terminated byte strings.
//
// Text forms (all of them this library's own; values written by other implementations
// are not readable):
//  - Base64: RFC 4648 standard alphabet, "=" padding, no line breaks.
//  - MD5 text: the 16 digest bytes as 32 lower-case hexadecimal digits.
//  - Record key: the first 16 bytes of SHA-256 over the given bytes, as 32 lower-case
//    hexadecimal digits. The same bytes always give the same key.
//  - AES cipher text: the Base64 text (as above) of a binary envelope. Key material is
//    SHA-512 of the key text (without its terminating zero): bytes 0-31 are the AES-256
//    key, bytes 32-63 the HMAC-SHA256 key.
//    * With an initialisation-vector text: IV = the first 16 bytes of SHA-256 of that text;
//      envelope = 0x01 | AES-256-CBC(clear bytes, PKCS#7 padding) | T, where T is the first
//      16 bytes of HMAC-SHA256(HMAC key, 0x01 | IV | CBC bytes). The same clear bytes under
//      the same key and IV text always give the same cipher text.
//    * Without one (null): envelope = 0x02 | 12-byte random nonce | AES-256-GCM(clear
//      bytes) | 16-byte GCM tag, with the single byte 0x02 as additional data. Every call
//      gives a different cipher text.
//    A cipher text is printable ASCII and never contains a NUL byte. Decryption checks the
//    tag first, so a wrong key, a wrong initialisation vector or any change of the text is
//    refused rather than decrypted into garbage.
#include <string>

namespace ZRSecurity {

// Result codes of Base64Decode and AesDecrypt.
constexpr int kOk = 0;
constexpr int kErrArgument = -1;        // null pointer where one is needed, negative length
constexpr int kErrFormat = -2;          // not Base64, or not a cipher text of this library/mode
constexpr int kErrAuth = -3;            // wrong key or initialisation vector, or altered text
constexpr int kErrBufferTooSmall = -4;  // the clear bytes do not fit the output buffer
constexpr int kErrCrypto = -5;          // OpenSSL failed (no memory, no randomness)

// Any thread. The Base64 text of length bytes at data; "" for length 0 and for refused input.
std::string Base64Encode(const unsigned char* data, int length);

// Any thread. Decodes length characters of text into out and returns kOk, or an error
// code. The text must be canonical padded Base64 as Base64Encode writes it (length a
// multiple of 4, the bits cut off by the padding zero; the empty text decodes to
// nothing); anything else is kErrFormat.
// outLength may be null. When it is not null and holds a positive value on entry, that
// value is the capacity of out and a longer result is refused (kErrBufferTooSmall);
// otherwise out must hold at least length * 3 / 4 bytes (a buffer as long as the text is
// always enough). On success *outLength is the number of bytes written; on failure it
// is 0 and out is left untouched. Never writes more than the decoded bytes.
int Base64Decode(const char* text, int length, unsigned char* out, int* outLength = nullptr);

// Any thread. MD5 of length bytes at data as 32 lower-case hexadecimal digits; "" when
// the input is refused.
std::string Md5Digest(const unsigned char* data, int length);

// Any thread. The record key of length bytes at data (see the top of this file); "" when
// the input is refused.
std::string GenerateRecordKey(const unsigned char* data, int length);

// Any thread. Encrypts length bytes at data under the key text, in CBC form when iv (a
// text) is given and in GCM form when iv is null (see the top of this file). Returns the
// printable cipher text, or "" when key is null, the input is refused or OpenSSL fails
// (a real cipher text is never empty, also for 0 clear bytes).
std::string AesEncrypt(const unsigned char* data, int length, const unsigned char* key,
                       const unsigned char* iv);

// Any thread. Decrypts length characters of a cipher text made by AesEncrypt with the
// same key text and the same iv text (or null for both). On entry *outLength is the
// capacity of out. Returns kOk with the clear bytes in out and their count in
// *outLength, or an error code with *outLength set to 0 (when outLength is not null) and
// out left untouched. Never writes past the capacity. A capacity equal to the cipher
// text's length is always enough.
int AesDecrypt(const unsigned char* cipher, int length, const unsigned char* key, const unsigned char* iv,
               unsigned char* out, int* outLength);

// Any thread. The length of the longest cipher text AesEncrypt makes of `length` clear bytes,
// in either form: a reader that takes clear bytes up to `length` takes cipher texts up to this.
constexpr long long AesCipherTextMaxLength(long long length) {
    // CBC: the form byte, the clear bytes padded to the next whole block, the tag; GCM: the form
    // byte, the nonce, the clear bytes, the tag. Then Base64.
    const long long cbc = 1 + (length / 16 + 1) * 16 + 16;
    const long long gcm = 1 + 12 + length + 16;
    return ((cbc > gcm ? cbc : gcm) + 2) / 3 * 4;
}

// The same functions for callers that hold their bytes as char.
inline std::string Base64Encode(const char* data, int length) {
    return Base64Encode(reinterpret_cast<const unsigned char*>(data), length);
}
inline int Base64Decode(const unsigned char* text, int length, unsigned char* out, int* outLength = nullptr) {
    return Base64Decode(reinterpret_cast<const char*>(text), length, out, outLength);
}
inline std::string Md5Digest(const char* data, int length) {
    return Md5Digest(reinterpret_cast<const unsigned char*>(data), length);
}
inline std::string GenerateRecordKey(const char* data, int length) {
    return GenerateRecordKey(reinterpret_cast<const unsigned char*>(data), length);
}
inline std::string AesEncrypt(const char* data, int length, const char* key, const char* iv) {
    return AesEncrypt(reinterpret_cast<const unsigned char*>(data), length,
                      reinterpret_cast<const unsigned char*>(key),
                      reinterpret_cast<const unsigned char*>(iv));
}
inline int AesDecrypt(const char* cipher, int length, const char* key, const char* iv, unsigned char* out,
                      int* outLength) {
    return AesDecrypt(reinterpret_cast<const unsigned char*>(cipher), length,
                      reinterpret_cast<const unsigned char*>(key), reinterpret_cast<const unsigned char*>(iv),
                      out, outLength);
}

}  // namespace ZRSecurity
