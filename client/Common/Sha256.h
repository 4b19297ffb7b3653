#pragma once
// SHA-256 (FIPS 180-4): a stateless class whose operations work on a caller's context.
// Callers make a local instance for one computation. Any thread.
#include <cstddef>
#include <cstdint>
#include <string>

struct Sha256Context {
    uint32_t state[8];         // chaining words H0..H7
    uint32_t bitCount[2];      // message length in bits: low, high
    unsigned char buffer[64];  // input waiting for a whole block
    uint32_t waiting;          // bytes waiting in the buffer
    uint32_t digestLength;     // 32
};

class Sha256 {
public:
    static constexpr int kDigestLength = 32;

    // Init, Update and Final return 1. Update takes data in pieces of any size (data may be
    // null only when length is 0); Final writes the 32 digest bytes (chaining words
    // big-endian) and zeroes the context.
    int Init(Sha256Context* ctx) const;
    int Update(Sha256Context* ctx, const void* data, size_t length) const;
    int Final(unsigned char out[32], Sha256Context* ctx) const;
    // Runs the compression function over count whole 64-byte blocks.
    void Transform(Sha256Context* ctx, const unsigned char* blocks, size_t count) const;

    // The digest of length bytes at data into out; returns out, or null (nothing written)
    // when data or out is null or length is negative. Length 0 gives the digest of empty input.
    unsigned char* Digest(const unsigned char* data, int length, unsigned char* out) const;
    // out receives the 32 raw digest bytes of in.
    void DigestRaw(const std::string& in, std::string& out) const;
    // out receives the 64 upper-case hexadecimal digits of the digest of in.
    void DigestHex(const std::string& in, std::string& out) const;
};
