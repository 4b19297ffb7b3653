/*
 * Computes MD5 digests in software, either piecewise or for a whole zero-terminated text. Md5Init
 * sets the start state, Md5Update gathers input into 64-byte blocks and runs Transform on each
 * full one, and Md5Final pads, appends the length and writes the digest. The context carries the
 * chaining words, the bit count and the partly filled block between calls, so the three must run
 * in that order. The text functions wrap the sequence and refuse null arguments.
 */
#include "Common/Md5.h"

#include <cstring>

#include "Common/HexText.h"

namespace {

// T[i] = floor(2^32 * |sin(i + 1)|), RFC 1321 section 3.4.
const uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Per-round shift amounts.
const int kS[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline uint32_t Rotl(uint32_t x, int n)
{
    // n must lie within 1 to 31, because shifting a 32-bit value by 32 is undefined; the shift
    // table holds 4 to 23.
    return (x << n) | (x >> (32 - n));
}

void Transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // Assembled byte by byte as little-endian, so the result does not depend on the host's
        // byte order or on the block's alignment.
        x[i] = uint32_t(block[4 * i]) | (uint32_t(block[4 * i + 1]) << 8) | (uint32_t(block[4 * i + 2]) << 16) |
               (uint32_t(block[4 * i + 3]) << 24);
    }
    uint32_t a = state[0];
    uint32_t b = state[1];
    uint32_t c = state[2];
    uint32_t d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            // Each round visits all 16 words in its own order: here i = 16 gives 81 % 16 = 1, and
            // in the next round i = 32 gives 101 % 16 = 5.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = b + Rotl(a + f + kT[i] + x[g], kS[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Adding to the earlier state, rather than replacing it, chains this block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

bool Md5StringHex(const char* text, char out[33], bool upper)
{
    unsigned char digest[16];
    if (out == nullptr || !Md5String(text, digest)) {
        return false;
    }
    WriteHexText(digest, sizeof digest, upper, out);
    return true;
}

}  // namespace

void Md5Init(Md5Context* ctx)
{
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->bitCount[0] = 0;
    ctx->bitCount[1] = 0;
    std::memset(ctx->buffer, 0, sizeof ctx->buffer);
}

void Md5Update(Md5Context* ctx, const void* data, size_t length)
{
    const unsigned char* in = static_cast<const unsigned char*>(data);
    // The fill of the buffer is derived from the bit count and so must be read before the count
    // grows: after 70 bytes, 560 >> 3 = 70, and 70 & 63 = 6.
    size_t used = (ctx->bitCount[0] >> 3) & 0x3f;
    // Both halves are joined to 64 bits so that a carry out of the low word reaches the high one.
    const uint64_t bits = (uint64_t(ctx->bitCount[1]) << 32 | ctx->bitCount[0]) + uint64_t(length) * 8;
    ctx->bitCount[0] = uint32_t(bits);
    ctx->bitCount[1] = uint32_t(bits >> 32);
    while (length > 0) {
        const size_t n = (64 - used < length) ? 64 - used : length;
        std::memcpy(ctx->buffer + used, in, n);
        used += n;
        in += n;
        length -= n;
        if (used == 64) {
            Transform(ctx->state, ctx->buffer);
            used = 0;
        }
    }
}

void Md5Final(unsigned char digest[16], Md5Context* ctx)
{
    // The length is saved before padding, since Md5Update counts the padding bytes too.
    unsigned char lengthBytes[8];
    for (int i = 0; i < 4; ++i) {
        lengthBytes[i] = static_cast<unsigned char>(ctx->bitCount[0] >> (8 * i));
        lengthBytes[4 + i] = static_cast<unsigned char>(ctx->bitCount[1] >> (8 * i));
    }
    const size_t used = (ctx->bitCount[0] >> 3) & 0x3f;
    static const unsigned char kPadding[64] = {0x80};
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. With 3 bytes used it adds
    // 53; with 60 used it adds 60, which spills into a second block. At least one byte is added,
    // the 0x80 marker.
    Md5Update(ctx, kPadding, (used < 56) ? 56 - used : 120 - used);
    Md5Update(ctx, lengthBytes, 8);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<unsigned char>(ctx->state[i] >> (8 * j));
        }
    }
    // The context holds no usable state afterwards; Md5Init must run before it is used again.
    std::memset(ctx, 0, sizeof *ctx);
}

bool Md5String(const char* text, unsigned char out[16])
{
    if (text == nullptr || out == nullptr) {
        return false;
    }
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, text, std::strlen(text));
    Md5Final(out, &ctx);
    return true;
}

bool Md5StringHexUpper(const char* text, char out[33])
{
    return Md5StringHex(text, out, true);
}

bool Md5StringHexLower(const char* text, char out[33])
{
    return Md5StringHex(text, out, false);
}
