// The client's hash, HMAC and Base64 functions (Md5.h, Sha1.h, Sha256.h, Hmac.h,
// EncodeBase64.h) on OpenSSL's EVP and HMAC interfaces and ZRSecurity's Base64.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "Common/EncodeBase64.h"
#include "Common/HexText.h"
#include "Common/Hmac.h"
#include "Common/Md5.h"
#include "Common/Sha1.h"
#include "Common/Sha256.h"
#include "ZRSecurity.h"

namespace {

constexpr size_t kMd5Size = 16;
constexpr size_t kSha1Size = 20;
constexpr size_t kSha256Size = 32;

// Two digits for each of the 16 digest bytes plus the terminator make the 33 bytes of out. out is
// tested before Md5String runs, and Md5String refuses a null text, so when this returns false
// nothing has been written.
bool Md5StringHex(const char* text, char out[33], bool upper)
{
    unsigned char digest[kMd5Size];
    if (out == nullptr || !Md5String(text, digest)) {
        return false;
    }
    WriteHexText(digest, sizeof digest, upper, out);
    return true;
}

// The MAC of algorithm with key over data into out (size bytes); zeros when OpenSSL fails.
void Mac(const EVP_MD* algorithm, const unsigned char* key, size_t keyLength, const unsigned char* data,
         size_t dataLength, unsigned char* out, size_t size)
{
    // OpenSSL takes the key length as an int; the callers' lengths come from ints or strings.
    static const unsigned char kNothing = 0;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int written = 0;
    // The tests run left to right: the length is checked before int(keyLength) could change its
    // value, and HMAC runs before written is compared. An empty key or message is replaced by the
    // address of one byte with length 0, so OpenSSL gets a valid pointer and reads nothing from
    // it. For HMAC-SHA1 written must be 20.
    const bool done = keyLength <= size_t(INT32_MAX) &&
                      HMAC(algorithm, keyLength > 0 ? key : &kNothing, int(keyLength),
                           dataLength > 0 ? data : &kNothing, dataLength, mac, &written) != nullptr &&
                      written == size;
    if (done) {
        std::memcpy(out, mac, size);
    } else {
        std::memset(out, 0, size);
    }
    // A plain memset of a local that is about to go away may be optimised out; OPENSSL_cleanse is
    // not.
    OPENSSL_cleanse(mac, sizeof mac);
}

}  // namespace

void Md5Init(Md5Context* ctx)
{
    ctx->digest.Start(EVP_md5());
}

void Md5Update(Md5Context* ctx, const void* data, size_t length)
{
    ctx->digest.Add(data, length);
}

void Md5Final(unsigned char digest[16], Md5Context* ctx)
{
    ctx->digest.Finish(digest, kMd5Size);
}

// Runs the three Md5 steps over the text up to, not including, its terminator. An empty string is
// valid and gives the digest of no bytes.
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

void Sha1Init(Sha1Context* ctx)
{
    std::memset(ctx->buffer, 0, sizeof ctx->buffer);
    ctx->digest.Start(EVP_sha1());
}

void Sha1Update(Sha1Context* ctx, const void* data, size_t length)
{
    ctx->digest.Add(data, length);
}

// The digest stays in ctx->buffer, so the caller reads the 20 bytes from the context after this
// call; the next Sha1Init clears them.
void Sha1Final(Sha1Context* ctx)
{
    std::memset(ctx->buffer, 0, sizeof ctx->buffer);
    ctx->digest.Finish(ctx->buffer, kSha1Size);
}

// A negative length must be refused before the cast to size_t, where -1 would become the largest
// possible size. Length 0 is accepted but still needs a non-null data.
int Sha1Digest(const char* data, int length, unsigned char* out)
{
    if (data == nullptr || out == nullptr || length < 0) {
        return -1;
    }
    Sha1Context ctx;
    Sha1Init(&ctx);
    Sha1Update(&ctx, data, static_cast<size_t>(length));
    Sha1Final(&ctx);
    std::memcpy(out, ctx.buffer, kSha1Size);
    return 0;
}

int Sha256::Init(Sha256Context* ctx) const
{
    ctx->digestLength = kDigestLength;
    ctx->digest.Start(EVP_sha256());
    return 1;
}

int Sha256::Update(Sha256Context* ctx, const void* data, size_t length) const
{
    ctx->digest.Add(data, length);
    return 1;
}

int Sha256::Final(unsigned char out[32], Sha256Context* ctx) const
{
    ctx->digest.Finish(out, kSha256Size);
    ctx->digestLength = 0;
    return 1;
}

// Feeds whole 64-byte blocks through the same path as Update, so they count as message bytes: a
// count of 2 adds 128 bytes.
void Sha256::Transform(Sha256Context* ctx, const unsigned char* blocks, size_t count) const
{
    ctx->digest.Add(blocks, 64 * count);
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

// The digest is built in a local array and out is assigned last, so in and out may be the same
// string.
void Sha256::DigestRaw(const std::string& in, std::string& out) const
{
    unsigned char digest[kDigestLength];
    Sha256Context ctx;
    Init(&ctx);
    Update(&ctx, in.data(), in.size());
    Final(digest, &ctx);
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

// The data comes before the key here, but the key comes first in HmacSha256Raw; Mac takes the key
// first, so the pairs are swapped in this call.
int HmacSha1(const char* data, int dataLength, const char* key, int keyLength, unsigned char* out)
{
    if (data == nullptr || key == nullptr || out == nullptr || dataLength < 0 || keyLength < 0) {
        return -1;
    }
    Mac(EVP_sha1(), reinterpret_cast<const unsigned char*>(key), size_t(keyLength),
        reinterpret_cast<const unsigned char*>(data), size_t(dataLength), out, kSha1Size);
    return 0;
}

unsigned char* HmacSha256Raw(const unsigned char* key, int keyLength, const unsigned char* data, int dataLength,
                             unsigned char* out)
{
    if (key == nullptr || data == nullptr || out == nullptr || keyLength < 0 || dataLength < 0) {
        return nullptr;
    }
    Mac(EVP_sha256(), key, size_t(keyLength), data, size_t(dataLength), out, kSha256Size);
    return out;
}

std::string HmacSha256String(std::string key, std::string message)
{
    unsigned char out[kSha256Size];
    Mac(EVP_sha256(), reinterpret_cast<const unsigned char*>(key.data()), key.size(),
        reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, sizeof out);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

void HmacSha1SelfTest()
{
    static const char kData[] = "what do ya want for nothing?";
    static const char kKey[] = "Jefe";
    unsigned char mac[kSha1Size];
    // 20 MAC bytes make 28 Base64 characters (7 groups of 4), so 29 bytes hold the text and its
    // terminator.
    char text[29] = {0};
    HmacSha1(kData, int(sizeof kData - 1), kKey, int(sizeof kKey - 1), mac);
    EncodeBase64(mac, sizeof mac, text);
    std::printf("hmacsha1 + base64 = %s\n", text);
}

// out must have room for the whole text and its terminator, which the size() + 1 copies along. A
// length of 0 returns -1 and leaves out unchanged instead of giving an empty text.
int EncodeBase64(const unsigned char* data, int length, char* out)
{
    if (data == nullptr || out == nullptr || length < 1) {
        return -1;
    }
    const std::string text = ZRSecurity::Base64Encode(data, length);
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}
