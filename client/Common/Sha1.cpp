/*
 * Computes SHA-1 block by block. Sha1Update gathers input in the 64-byte buffer and passes each
 * full one to Transform; Sha1Final pads the rest and writes the digest over the start of that same
 * buffer. A context needs Sha1Init before each new message, since the chaining words keep their
 * last values.
 */
#include "Common/Sha1.h"

#include <cstring>

namespace {

// n must be 1 to 31, because shifting a 32-bit value by 32 is undefined.
inline uint32_t Rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void Transform(uint32_t state[5], const unsigned char block[64])
{
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        // Builds big-endian words whatever the byte order of the machine: bytes 61 62 63 80 give
        // 0x61626380.
        w[t] = (uint32_t(block[4 * t]) << 24) | (uint32_t(block[4 * t + 1]) << 16) |
               (uint32_t(block[4 * t + 2]) << 8) | uint32_t(block[4 * t + 3]);
    }
    for (int t = 16; t < 80; ++t) {
        w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    }
    uint32_t a = state[0];
    uint32_t b = state[1];
    uint32_t c = state[2];
    uint32_t d = state[3];
    uint32_t e = state[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        uint32_t k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        const uint32_t temp = Rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = temp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace

void Sha1Init(Sha1Context* ctx)
{
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->state[4] = 0xc3d2e1f0;
    ctx->blocks = 0;
    ctx->waiting = 0;
    std::memset(ctx->buffer, 0, sizeof ctx->buffer);
}

void Sha1Update(Sha1Context* ctx, const void* data, size_t length)
{
    const unsigned char* in = static_cast<const unsigned char*>(data);
    while (length > 0) {
        // Takes no more than the block still has room for: with 60 bytes waiting and 10 arriving,
        // 4 complete the block and 6 begin the next.
        const size_t n = (64 - ctx->waiting < length) ? 64 - ctx->waiting : length;
        std::memcpy(ctx->buffer + ctx->waiting, in, n);
        ctx->waiting += static_cast<uint32_t>(n);
        in += n;
        length -= n;
        if (ctx->waiting == 64) {
            Transform(ctx->state, ctx->buffer);
            ++ctx->blocks;
            ctx->waiting = 0;
        }
    }
}

void Sha1Final(Sha1Context* ctx)
{
    // Computed first, because the padding below changes waiting and must not count as message
    // length.
    const uint64_t bits = (ctx->blocks * 64 + ctx->waiting) * 8;
    ctx->buffer[ctx->waiting++] = 0x80;
    // The last 8 bytes of a block hold the length. 55 waiting bytes become 56 with the 0x80 and
    // still fit; 56 become 57, so this block is closed and another one follows.
    if (ctx->waiting > 56) {
        std::memset(ctx->buffer + ctx->waiting, 0, 64 - ctx->waiting);
        Transform(ctx->state, ctx->buffer);
        ctx->waiting = 0;
    }
    std::memset(ctx->buffer + ctx->waiting, 0, 56 - ctx->waiting);
    for (int i = 0; i < 8; ++i) {
        ctx->buffer[56 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    }
    Transform(ctx->state, ctx->buffer);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) {
            ctx->buffer[4 * i + j] = static_cast<unsigned char>(ctx->state[i] >> (24 - 8 * j));
        }
    }
    // Clears what is left of the last padded block behind the 20 digest bytes.
    std::memset(ctx->buffer + 20, 0, sizeof ctx->buffer - 20);
    ctx->waiting = 0;
}

int Sha1Digest(const char* data, int length, unsigned char* out)
{
    if (data == nullptr || out == nullptr || length < 0) {
        return -1;
    }
    Sha1Context ctx;
    Sha1Init(&ctx);
    Sha1Update(&ctx, data, static_cast<size_t>(length));
    Sha1Final(&ctx);
    std::memcpy(out, ctx.buffer, 20);
    return 0;
}
