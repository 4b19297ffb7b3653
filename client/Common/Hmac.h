#pragma once
// HMAC (RFC 2104, block size 64) over SHA-1 and SHA-256, on OpenSSL. Any thread.
// Empty keys and empty messages give the standard values; keys longer than 64 bytes are
// replaced by their digest, a key of exactly 64 bytes is used as it is.
#include <string>

// The 20-byte HMAC-SHA1 with key over data into out. Returns 0; -1 (nothing written) when a
// pointer is null or a length is negative.
int HmacSha1(const char* data, int dataLength, const char* key, int keyLength, unsigned char* out);

// The 32-byte HMAC-SHA256 with key over data into out. Returns out; null (nothing written)
// when a pointer is null or a length is negative.
unsigned char* HmacSha256Raw(const unsigned char* key, int keyLength, const unsigned char* data, int dataLength,
                             unsigned char* out);

// The 32 raw HMAC-SHA256 bytes with key over message.
std::string HmacSha256String(std::string key, std::string message);

// Prints "hmacsha1 + base64 = <text>" to standard output: the Base64 HMAC-SHA1 of a sample
// text under a sample key (RFC 2202 test case 2). A check by hand; nothing calls it.
void HmacSha1SelfTest();
