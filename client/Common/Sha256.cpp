/*
 * Computes SHA-256 in plain 32-bit arithmetic, with all progress held in the caller's context.
 * Update counts the bits, hashes whole blocks and keeps the remainder in the buffer; Final feeds
 * padding and length through Update and then writes out the chaining words. The one-call digests
 * run Init, Update and Final on a local context. Final zeroes the context, so Init must come
 * before any further use.
 */
#include "Common/Sha256.h"

#include <cstring>

#include "Common/HexText.h"

namespace {

// FIPS 180-4 section 4.2.2.
const uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31; a shift by 32 would be undefined.
inline uint32_t Rotr(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

}  // namespace

int Sha256::Init(Sha256Context* ctx) const
{
    static const uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(ctx->state, kInitial, sizeof kInitial);
    // The message length in bits is split in two: index 0 holds the low 32 bits, index 1 the high
    // ones.
    ctx->bitCount[0] = 0;
    ctx->bitCount[1] = 0;
    std::memset(ctx->buffer, 0, sizeof ctx->buffer);
    ctx->waiting = 0;
    ctx->digestLength = kDigestLength;
    return 1;
}

// Mixes the blocks into the chaining words but leaves bitCount and waiting alone; Update has
// already counted the bytes when it calls this. A count of 0 changes nothing.
void Sha256::Transform(Sha256Context* ctx, const unsigned char* blocks, size_t count) const
{
    for (size_t blk = 0; blk < count; ++blk) {
        const unsigned char* p = blocks + 64 * blk;
        uint32_t w[64];
        for (int t = 0; t < 16; ++t) {
            w[t] = (uint32_t(p[4 * t]) << 24) | (uint32_t(p[4 * t + 1]) << 16) | (uint32_t(p[4 * t + 2]) << 8) |
                   uint32_t(p[4 * t + 3]);
        }
        for (int t = 16; t < 64; ++t) {
            const uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            // Sums wrap modulo 2^32, as the algorithm requires, so the words must stay unsigned
            // 32-bit.
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        uint32_t v[8];
        // Works on a copy, because the old chaining words are needed again for the addition after
        // the rounds.
        std::memcpy(v, ctx->state, sizeof v);
        for (int t = 0; t < 64; ++t) {
            const uint32_t s1 = Rotr(v[4], 6) ^ Rotr(v[4], 11) ^ Rotr(v[4], 25);
            const uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const uint32_t t1 = v[7] + s1 + ch + kK[t] + w[t];
            const uint32_t s0 = Rotr(v[0], 2) ^ Rotr(v[0], 13) ^ Rotr(v[0], 22);
            const uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            const uint32_t t2 = s0 + maj;
            // Moves from the last word down, so each value is read before it is overwritten; t1
            // and t2 were already taken from the old words.
            v[7] = v[6];
            v[6] = v[5];
            v[5] = v[4];
            v[4] = v[3] + t1;
            v[3] = v[2];
            v[2] = v[1];
            v[1] = v[0];
            v[0] = t1 + t2;
        }
        for (int i = 0; i < 8; ++i) {
            ctx->state[i] += v[i];
        }
    }
}

int Sha256::Update(Sha256Context* ctx, const void* data, size_t length) const
{
    const unsigned char* in = static_cast<const unsigned char*>(data);
    // Joined to 64 bits so that a carry reaches the high word: 0xfffffff8 plus one byte gives low
    // 0 and high 1.
    const uint64_t bits = (uint64_t(ctx->bitCount[1]) << 32 | ctx->bitCount[0]) + uint64_t(length) * 8;
    ctx->bitCount[0] = uint32_t(bits);
    ctx->bitCount[1] = uint32_t(bits >> 32);
    // Bytes left from an earlier call come first in the message, so their block is filled and
    // hashed before the new data.
    if (ctx->waiting > 0) {
        const size_t n = (64 - ctx->waiting < length) ? 64 - ctx->waiting : length;
        std::memcpy(ctx->buffer + ctx->waiting, in, n);
        ctx->waiting += static_cast<uint32_t>(n);
        in += n;
        length -= n;
        if (ctx->waiting < 64) {
            return 1;
        }
        Transform(ctx, ctx->buffer, 1);
        ctx->waiting = 0;
    }
    // Whole blocks are hashed straight from the caller's memory: 150 bytes give two blocks and
    // leave 22 for the buffer.
    const size_t whole = length / 64;
    Transform(ctx, in, whole);
    in += whole * 64;
    length -= whole * 64;
    if (length > 0) {
        std::memcpy(ctx->buffer, in, length);
        ctx->waiting = static_cast<uint32_t>(length);
    }
    return 1;
}

int Sha256::Final(unsigned char out[32], Sha256Context* ctx) const
{
    // The length is saved before padding, because Update adds the padding to bitCount as well.
    unsigned char lengthBytes[8];
    for (int i = 0; i < 4; ++i) {
        lengthBytes[i] = static_cast<unsigned char>(ctx->bitCount[1] >> (24 - 8 * i));
        lengthBytes[4 + i] = static_cast<unsigned char>(ctx->bitCount[0] >> (24 - 8 * i));
    }
    static const unsigned char kPadding[64] = {0x80};
    const uint32_t used = ctx->waiting;
    // Pads until 56 bytes of a block are used. With 3 waiting it adds 53; with 60 it adds 60,
    // ending at byte 56 of the next block. The amount runs from 1 to 64, so kPadding is long
    // enough.
    Update(ctx, kPadding, (used < 56) ? 56 - used : 120 - used);
    // These 8 bytes complete the block, so Update hashes it and nothing is left waiting.
    Update(ctx, lengthBytes, 8);
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j) {
            out[4 * i + j] = static_cast<unsigned char>(ctx->state[i] >> (24 - 8 * j));
        }
    }
    std::memset(ctx, 0, sizeof *ctx);
    return 1;
}

unsigned char* Sha256::Digest(const unsigned char* data, int length, unsigned char* out) const
{
    if (data == nullptr || out == nullptr || length < 0) {
        return nullptr;
    }
    Sha256Context ctx;
    Init(&ctx);
    Update(&ctx, data, static_cast<size_t>(length));
    Final(out, &ctx);
    return out;
}

void Sha256::DigestRaw(const std::string& in, std::string& out) const
{
    unsigned char digest[kDigestLength];
    Sha256Context ctx;
    Init(&ctx);
    Update(&ctx, in.data(), in.size());
    Final(digest, &ctx);
    // Assigned only after the input has been read, so in and out may be the same string.
    out.assign(reinterpret_cast<const char*>(digest), sizeof digest);
}

void Sha256::DigestHex(const std::string& in, std::string& out) const
{
    std::string raw;
    DigestRaw(in, raw);
    char text[2 * kDigestLength + 1];
    WriteHexText(reinterpret_cast<const unsigned char*>(raw.data()), raw.size(), true, text);
    out.assign(text, 2 * kDigestLength);
}
