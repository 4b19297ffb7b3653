#pragma once
// SHA-1 (FIPS 180-4) on OpenSSL: the streaming interface and the digest of a byte buffer.
// Any thread; every context belongs to one computation on one thread.
#include <cstddef>

#include "Common/DigestStream.h"

struct Sha1Context {
    DigestStream digest;       // the running computation; finished and freed by Sha1Final
    unsigned char buffer[64];  // after Sha1Final: the 20 digest bytes, then zeros
};

void Sha1Init(Sha1Context* ctx);
// Adds length bytes at data (data may be null only when length is 0).
void Sha1Update(Sha1Context* ctx, const void* data, size_t length);
// Leaves the 20 digest bytes (chaining words big-endian) at the start of ctx->buffer.
void Sha1Final(Sha1Context* ctx);

// The 20-byte digest of length bytes at data into out. Returns 0; -1 (nothing written) when
// data or out is null or length is negative. Length 0 gives the digest of empty input.
int Sha1Digest(const char* data, int length, unsigned char* out);
