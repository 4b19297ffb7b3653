// AES encryption of short secrets: CBC + HMAC when the caller gives an initialisation
// vector text, GCM with a random nonce when it does not. The layouts are described in
// ZRSecurity.h.
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

#include "SecurityDetail.h"
#include "ZRSecurity.h"

namespace ZRSecurity {

namespace {

using detail::SecretBytes;

// The form byte opens each envelope and is also authenticated, by the HMAC in the CBC form and as
// additional data in the GCM form. Texts already made carry these values, so changing them makes
// those texts undecryptable.
constexpr unsigned char kFormCbc = 0x01;
constexpr unsigned char kFormGcm = 0x02;
constexpr size_t kKeyLen = 32;
constexpr size_t kBlockLen = 16;
constexpr size_t kMacLen = 16;
constexpr size_t kNonceLen = 12;
constexpr size_t kGcmTagLen = 16;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// The 64 bytes of key material of a key text: AES key (0-31), HMAC key (32-63).
bool DeriveKeys(const unsigned char* key, SecretBytes& material) {
    SecretBytes bytes(64);
    // The key is read as text up to its first zero byte, so it must be null-terminated.
    const size_t keyLen = std::strlen(reinterpret_cast<const char*>(key));
    if (!detail::Digest("SHA512", key, keyLen, bytes.data())) {
        return false;
    }
    // The swap comes only after the digest succeeded, so a failure leaves material as it was.
    material.Swap(bytes);
    return true;
}

// Hashes a null-terminated text of whatever length and keeps the first 16 of the 32 digest bytes.
// The envelope does not store this vector: DecryptCbc derives it again from the same text.
bool DeriveIv(const unsigned char* iv, unsigned char* out) {
    unsigned char digest[32];
    const size_t ivLen = std::strlen(reinterpret_cast<const char*>(iv));
    if (!detail::Digest("SHA256", iv, ivLen, digest)) {
        return false;
    }
    std::memcpy(out, digest, kBlockLen);
    return true;
}

// First kMacLen bytes of HMAC-SHA256(macKey, form | iv | body).
bool CbcMac(const unsigned char* macKey, const unsigned char* iv, const unsigned char* body, size_t bodyLen,
            unsigned char* out) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (mac == nullptr) {
        return false;
    }
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
    // A writable array, because the OSSL_PARAM constructor takes a non-const char pointer; the
    // size 0 passed with it makes OpenSSL measure the string itself.
    char digestName[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end(),
    };
    unsigned char full[32];
    size_t fullLen = 0;
    const unsigned char form = kFormCbc;
    // A null ctx is tested here instead of returning early, so that both frees below run on
    // success and failure alike.
    bool ok = ctx != nullptr && EVP_MAC_init(ctx, macKey, kKeyLen, params) == 1 &&
              EVP_MAC_update(ctx, &form, 1) == 1 && EVP_MAC_update(ctx, iv, kBlockLen) == 1 &&
              (bodyLen == 0 || EVP_MAC_update(ctx, body, bodyLen) == 1) &&
              EVP_MAC_final(ctx, full, &fullLen, sizeof full) == 1 && fullLen == sizeof full;
    if (ok) {
        std::memcpy(out, full, kMacLen);
    }
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    return ok;
}

// Cipher text of the CBC form into text; false when OpenSSL fails.
bool EncryptCbc(const unsigned char* data, int length, const SecretBytes& keys, const unsigned char* ivText,
                std::string& text) {
    unsigned char iv[kBlockLen];
    if (!DeriveIv(ivText, iv)) {
        return false;
    }
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    // An upper bound, since padding adds 1 to 16 bytes. For length 5 this reserves 38 bytes, but
    // the body is 16 and only 33 are encoded; for length 16 the body is 32 and all 49 are used.
    std::string envelope(1 + static_cast<size_t>(length) + kBlockLen + kMacLen, '\0');
    unsigned char* env = reinterpret_cast<unsigned char*>(&envelope[0]);
    env[0] = kFormCbc;
    int n1 = 0;
    int n2 = 0;
    // Empty input skips the update, as data may be null then; the final call still writes one
    // whole block of padding.
    if (!ctx || EVP_EncryptInit_ex2(ctx.get(), EVP_aes_256_cbc(), keys.data(), iv, nullptr) != 1 ||
        (length > 0 && EVP_EncryptUpdate(ctx.get(), env + 1, &n1, data, length) != 1) ||
        EVP_EncryptFinal_ex(ctx.get(), env + 1 + n1, &n2) != 1) {
        return false;
    }
    const size_t bodyLen = static_cast<size_t>(n1) + static_cast<size_t>(n2);
    // The MAC is taken over the finished cipher text, with the second half of the key material,
    // and written directly behind the body.
    if (!CbcMac(keys.data() + kKeyLen, iv, env + 1, bodyLen, env + 1 + bodyLen)) {
        return false;
    }
    text = detail::EncodeBase64(env, 1 + bodyLen + kMacLen);
    return true;
}

// Cipher text of the GCM form into text; false when OpenSSL fails.
bool EncryptGcm(const unsigned char* data, int length, const SecretBytes& keys, std::string& text) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    // GCM adds no padding, so this size is exact: length 5 gives 1 + 12 + 5 + 16 = 34 bytes.
    std::string envelope(1 + kNonceLen + static_cast<size_t>(length) + kGcmTagLen, '\0');
    unsigned char* env = reinterpret_cast<unsigned char*>(&envelope[0]);
    env[0] = kFormGcm;
    unsigned char* nonce = env + 1;
    unsigned char* body = nonce + kNonceLen;
    int n = 0;
    int nAad = 0;
    int nFinal = 0;
    // The order matters: the nonce is filled before the init reads it, the form byte goes in as
    // additional data (null output) before the clear text, and the tag can be fetched only after
    // the final call. The nonce travels in the envelope because decryption needs it.
    if (!ctx || RAND_bytes(nonce, static_cast<int>(kNonceLen)) != 1 ||
        EVP_EncryptInit_ex2(ctx.get(), EVP_aes_256_gcm(), keys.data(), nonce, nullptr) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &nAad, env, 1) != 1 ||
        (length > 0 && EVP_EncryptUpdate(ctx.get(), body, &n, data, length) != 1) ||
        EVP_EncryptFinal_ex(ctx.get(), body + n, &nFinal) != 1 || n + nFinal != length ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(kGcmTagLen), body + length) !=
            1) {
        return false;
    }
    text = detail::EncodeBase64(env, envelope.size());
    return true;
}

// Clear bytes of a CBC envelope into clear; a result code.
int DecryptCbc(const SecretBytes& env, const SecretBytes& keys, const unsigned char* ivText,
               SecretBytes& clear) {
    // The smallest envelope is 33 bytes, as even empty clear text pads to one block. Testing this
    // first keeps the subtraction from wrapping; a size of 40 then fails because its body of 23 is
    // not whole blocks.
    if (env.size() < 1 + kBlockLen + kMacLen || (env.size() - 1 - kMacLen) % kBlockLen != 0) {
        return kErrFormat;
    }
    unsigned char iv[kBlockLen];
    unsigned char mac[kMacLen];
    const unsigned char* body = env.data() + 1;
    const size_t bodyLen = env.size() - 1 - kMacLen;
    // The MAC covers the vector derived from the caller's text, so a different iv text ends in
    // kErrAuth, as a wrong key does.
    if (!DeriveIv(ivText, iv) || !CbcMac(keys.data() + kKeyLen, iv, body, bodyLen, mac)) {
        return kErrCrypto;
    }
    // Checked before anything is decrypted, so altered text never reaches the padding check.
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    if (CRYPTO_memcmp(mac, body + bodyLen, kMacLen) != 0) {
        return kErrAuth;
    }
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    // One spare block, because a decrypt update may write up to a block more than its input;
    // Shrink later cuts the padding and the spare off.
    SecretBytes out(bodyLen + kBlockLen);
    int n1 = 0;
    int n2 = 0;
    if (!ctx || EVP_DecryptInit_ex2(ctx.get(), EVP_aes_256_cbc(), keys.data(), iv, nullptr) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out.data(), &n1, body, static_cast<int>(bodyLen)) != 1) {
        return kErrCrypto;
    }
    if (EVP_DecryptFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) {
        return kErrAuth;  // bad padding behind a valid tag: not a text this library made
    }
    out.Shrink(static_cast<size_t>(n1) + static_cast<size_t>(n2));
    clear.Swap(out);
    return kOk;
}

// Clear bytes of a GCM envelope into clear; a result code.
int DecryptGcm(const SecretBytes& env, const SecretBytes& keys, SecretBytes& clear) {
    // 29 bytes is the minimum: unlike the CBC form, an empty body is valid here. Past this test
    // the bodyLen subtraction can't wrap.
    if (env.size() < 1 + kNonceLen + kGcmTagLen) {
        return kErrFormat;
    }
    const unsigned char* nonce = env.data() + 1;
    const unsigned char* body = nonce + kNonceLen;
    const size_t bodyLen = env.size() - 1 - kNonceLen - kGcmTagLen;
    // Copied because the ctrl call takes a non-const pointer while env is const.
    unsigned char tag[kGcmTagLen];
    std::memcpy(tag, body + bodyLen, kGcmTagLen);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    SecretBytes out(bodyLen + kBlockLen);
    int n = 0;
    int nAad = 0;
    int nFinal = 0;
    // The form byte must be fed in exactly as EncryptGcm did, or the tag won't match.
    if (!ctx || EVP_DecryptInit_ex2(ctx.get(), EVP_aes_256_gcm(), keys.data(), nonce, nullptr) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &nAad, env.data(), 1) != 1 ||
        (bodyLen > 0 && EVP_DecryptUpdate(ctx.get(), out.data(), &n, body, static_cast<int>(bodyLen)) != 1) ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(kGcmTagLen), tag) != 1) {
        return kErrCrypto;
    }
    // This call verifies the tag. Until it succeeds the bytes in out are unauthenticated, so they
    // reach clear only afterwards.
    if (EVP_DecryptFinal_ex(ctx.get(), out.data() + n, &nFinal) != 1) {
        return kErrAuth;
    }
    out.Shrink(static_cast<size_t>(n) + static_cast<size_t>(nFinal));
    clear.Swap(out);
    return kOk;
}

}  // namespace

// An empty result means failure: even empty data yields a non-empty text. Whether iv is null picks
// the form, so an empty iv text still selects CBC.
std::string AesEncrypt(const unsigned char* data, int length, const unsigned char* key,
                       const unsigned char* iv) {
    // The envelope adds at most 1 + 16 + 16 bytes; keep its length within int.
    if (key == nullptr || !detail::InputOk(data, length) || length > (1 << 30)) {
        return std::string();
    }
    SecretBytes keys;
    std::string text;
    if (!DeriveKeys(key, keys)) {
        return std::string();
    }
    const bool ok =
        (iv != nullptr) ? EncryptCbc(data, length, keys, iv, text) : EncryptGcm(data, length, keys, text);
    return ok ? text : std::string();
}

int AesDecrypt(const unsigned char* cipher, int length, const unsigned char* key, const unsigned char* iv,
               unsigned char* out, int* outLength) {
    if (outLength == nullptr) {
        return kErrArgument;
    }
    // outLength carries the capacity in and the byte count out. It is read before being zeroed, so
    // every later error return reports 0 bytes.
    const int capacity = *outLength;
    *outLength = 0;
    if (out == nullptr || capacity < 0 || key == nullptr || !detail::InputOk(cipher, length)) {
        return kErrArgument;
    }
    SecretBytes env;
    // The size test protects the read of the form byte below.
    if (!detail::DecodeBase64(reinterpret_cast<const char*>(cipher), static_cast<size_t>(length), env) ||
        env.size() == 0) {
        return kErrFormat;
    }
    const unsigned char wanted = (iv != nullptr) ? kFormCbc : kFormGcm;
    // Decryption must pass or omit iv just as encryption did; a mismatch stops here, before keys
    // are derived.
    if (env.data()[0] != wanted) {
        return kErrFormat;
    }
    SecretBytes keys;
    if (!DeriveKeys(key, keys)) {
        return kErrCrypto;
    }
    SecretBytes clear;
    const int result = (iv != nullptr) ? DecryptCbc(env, keys, iv, clear) : DecryptGcm(env, keys, clear);
    if (result != kOk) {
        return result;
    }
    // Nothing is copied when the buffer is too small, and the size needed is not reported.
    if (clear.size() > static_cast<size_t>(capacity)) {
        return kErrBufferTooSmall;
    }
    if (clear.size() > 0) {
        std::memcpy(out, clear.data(), clear.size());
    }
    *outLength = static_cast<int>(clear.size());
    return kOk;
}

}  // namespace ZRSecurity
