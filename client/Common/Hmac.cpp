/*
 * Computes HMAC step by step from the plain SHA-1 and SHA-256 functions. One template does the
 * work for both: Sha1Hash and Sha256Hash give the two contexts the same Init, Update and Final,
 * and the public functions pass the key and data on as bytes and choose the hash. The MAC is the
 * result of two hashes, the second taken over the first one's digest.
 */
#include "Common/Hmac.h"

#include <cstdio>
#include <cstring>

#include "Common/EncodeBase64.h"
#include "Common/Sha1.h"
#include "Common/Sha256.h"

namespace {

struct Sha1Hash {
    static constexpr size_t kSize = 20;
    Sha1Context ctx;
    void Init() { Sha1Init(&ctx); }
    void Update(const void* data, size_t n) { Sha1Update(&ctx, data, n); }
    void Final(unsigned char* out)
    {
        // Sha1Final leaves the digest in the context's buffer, not in a caller's array, so it is
        // copied out here.
        Sha1Final(&ctx);
        std::memcpy(out, ctx.buffer, kSize);
        std::memset(&ctx, 0, sizeof ctx);
    }
};

struct Sha256Hash {
    static constexpr size_t kSize = 32;
    Sha256 sha;
    Sha256Context ctx;
    void Init() { sha.Init(&ctx); }
    void Update(const void* data, size_t n) { sha.Update(&ctx, data, n); }
    void Final(unsigned char* out) { sha.Final(out, &ctx); }
};

template <class Hash>
void Hmac(const unsigned char* key, size_t keyLength, const unsigned char* data, size_t dataLength,
          unsigned char* out)
{
    unsigned char block[64] = {0};
    Hash h{};
    // The block is 64 bytes whatever the key: a 4-byte key is followed by 60 zeros, and a 65-byte
    // key becomes its 20-byte SHA-1 digest and 44 zeros.
    if (keyLength > sizeof block) {
        h.Init();
        h.Update(key, keyLength);
        h.Final(block);
    } else if (keyLength > 0) {
        std::memcpy(block, key, keyLength);
    }
    unsigned char pad[64];
    // For the key "Jefe" the first pad byte is 0x4a ^ 0x36 = 0x7c, and a zero byte of block gives
    // 0x36.
    for (size_t i = 0; i < sizeof pad; ++i) {
        pad[i] = block[i] ^ 0x36;
    }
    unsigned char inner[Hash::kSize];
    h.Init();
    h.Update(pad, sizeof pad);
    h.Update(data, dataLength);
    h.Final(inner);
    // The second pad is made from block again, not from the first pad, so block must stay
    // unchanged until here; 0x4a now gives 0x16.
    for (size_t i = 0; i < sizeof pad; ++i) {
        pad[i] = block[i] ^ 0x5c;
    }
    h.Init();
    h.Update(pad, sizeof pad);
    h.Update(inner, sizeof inner);
    h.Final(out);
    std::memset(block, 0, sizeof block);
    std::memset(pad, 0, sizeof pad);
}

}  // namespace

int HmacSha1(const char* data, int dataLength, const char* key, int keyLength, unsigned char* out)
{
    if (data == nullptr || key == nullptr || out == nullptr || dataLength < 0 || keyLength < 0) {
        return -1;
    }
    Hmac<Sha1Hash>(reinterpret_cast<const unsigned char*>(key), static_cast<size_t>(keyLength),
                   reinterpret_cast<const unsigned char*>(data), static_cast<size_t>(dataLength), out);
    return 0;
}

unsigned char* HmacSha256Raw(const unsigned char* key, int keyLength, const unsigned char* data, int dataLength,
                             unsigned char* out)
{
    if (key == nullptr || data == nullptr || out == nullptr || keyLength < 0 || dataLength < 0) {
        return nullptr;
    }
    Hmac<Sha256Hash>(key, static_cast<size_t>(keyLength), data, static_cast<size_t>(dataLength), out);
    return out;
}

std::string HmacSha256String(std::string key, std::string message)
{
    unsigned char out[Sha256Hash::kSize];
    Hmac<Sha256Hash>(reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                     reinterpret_cast<const unsigned char*>(message.data()), message.size(), out);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

void HmacSha1SelfTest()
{
    static const char kData[] = "what do ya want for nothing?";
    static const char kKey[] = "Jefe";
    unsigned char mac[20];
    char text[29] = {0};
    // sizeof counts a literal's terminator, hence the - 1: the message is 28 bytes, the key 4.
    HmacSha1(kData, int(sizeof kData - 1), kKey, int(sizeof kKey - 1), mac);
    EncodeBase64(mac, sizeof mac, text);
    std::printf("hmacsha1 + base64 = %s\n", text);
}
