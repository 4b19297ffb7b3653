#pragma once
// SHA-256 (FIPS 180-4) on OpenSSL: a stateless class whose operations work on a caller's
// context. Callers make a local instance for one computation. Any thread.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Common/DigestStream.h"

struct Sha256Context {
    DigestStream digest;        // the running computation; finished and freed by Final
    uint32_t digestLength = 0;  // 32 while a computation runs
};

class Sha256 {
public:
    static constexpr int kDigestLength = 32;

    // Init, Update and Final return 1. Update takes data in pieces of any size (data may be
    // null only when length is 0); Final writes the 32 digest bytes (chaining words
    // big-endian) and clears the context.
    int Init(Sha256Context* ctx) const;
    int Update(Sha256Context* ctx, const void* data, size_t length) const;
    int Final(unsigned char out[32], Sha256Context* ctx) const;
    // Adds count whole 64-byte blocks at blocks to the computation.
    void Transform(Sha256Context* ctx, const unsigned char* blocks, size_t count) const;

    // The digest of length bytes at data into out; returns out, or null (nothing written)
    // when data or out is null or length is negative. Length 0 gives the digest of empty input.
    unsigned char* Digest(const unsigned char* data, int length, unsigned char* out) const;
    // out receives the 32 raw digest bytes of in.
    void DigestRaw(const std::string& in, std::string& out) const;
    // out receives the 64 upper-case hexadecimal digits of the digest of in.
    void DigestHex(const std::string& in, std::string& out) const;
};
