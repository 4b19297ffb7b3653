#pragma once
// MD5 (RFC 1321) on OpenSSL: the streaming interface and the digest of a zero-terminated text.
// Any thread; every context belongs to one computation on one thread.
#include <cstddef>

#include "Common/DigestStream.h"

struct Md5Context {
    DigestStream digest;  // the running computation; finished and freed by Md5Final
};

void Md5Init(Md5Context* ctx);
// Adds length bytes at data (data may be null only when length is 0).
void Md5Update(Md5Context* ctx, const void* data, size_t length);
// Writes the 16 digest bytes (the chaining words little-endian) and clears the context.
void Md5Final(unsigned char digest[16], Md5Context* ctx);

// MD5 over the bytes of text up to its terminator. Each returns false and writes nothing
// when text or out is null.
bool Md5String(const char* text, unsigned char out[16]);
// 32 hexadecimal digits and a terminator into out (33 bytes): "%02X" per byte.
bool Md5StringHexUpper(const char* text, char out[33]);
// The same with "%02x".
bool Md5StringHexLower(const char* text, char out[33]);
