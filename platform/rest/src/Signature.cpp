/*
 * Builds request signatures and the hex, percent and Base64 texts around them. SignRequest hashes
 * the body with Sha256Hex, joins that hash to the request's other parts, runs HmacSha256 over the
 * result and returns the MAC through Base64Encode. The hash and MAC steps share OpenSSL contexts
 * kept per thread, so they need no lock of their own and reuse the key set up by the previous
 * call. Failure comes back as an empty string or false, so callers must check before sending a
 * signature.
 */
#include "tamrix/Signature.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/sha.h>

#include <cstring>

namespace tamrix {

namespace {

// The algorithms are looked up once: OpenSSL 3's one-shot SHA256() and HMAC() look them up
// on every call, under a lock all threads share. Null when they cannot be had (then the
// one-shot calls serve).
const EVP_MD* Sha256Algorithm() {
    // The static is initialised once even when several threads arrive together, and a failed fetch
    // is remembered too: null then stays for the life of the process. The fetched object is kept
    // on purpose and not freed.
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

EVP_MAC* HmacAlgorithm() {
    static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

// Per thread: a digest context, and an HMAC context keyed with the key signed with last
// (a client signs every request with the same key, so the key is set up once, not per
// request). The key copy is wiped when it changes and when the thread ends.
struct ThreadContexts {
    // Both contexts stay null until first needed. If creating one fails it remains null, that call
    // uses the one-shot function, and the next call tries again.
    EVP_MD_CTX* digest = nullptr;
    EVP_MAC_CTX* mac = nullptr;
    std::string macKey;
    // True only while mac is keyed with macKey. A separate flag is needed because an empty macKey
    // may also be a real key.
    bool macKeyed = false;

    ~ThreadContexts() {
        EVP_MD_CTX_free(digest);
        EVP_MAC_CTX_free(mac);
        ForgetKey();
    }
    void ForgetKey() {
        if (!macKey.empty()) {
            // Wiping must come before clear(), which only sets the length to 0 and would leave the
            // key bytes in the buffer.
            OPENSSL_cleanse(&macKey[0], macKey.size());
        }
        macKey.clear();
        macKeyed = false;
    }
};

ThreadContexts& Contexts() {
    thread_local ThreadContexts contexts;
    return contexts;
}

// SHA-256 of the bytes into digest (32 bytes); false on failure.
bool Sha256(const std::string& data, unsigned char* digest) {
    const EVP_MD* md = Sha256Algorithm();
    ThreadContexts& contexts = Contexts();
    if (md != nullptr && contexts.digest == nullptr) {
        contexts.digest = EVP_MD_CTX_new();
    }
    if (md == nullptr || contexts.digest == nullptr) {
        return SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest) != nullptr;
    }
    unsigned int length = 0;
    // The init call starts the context afresh, so a digest that failed halfway earlier does not
    // affect this one.
    return EVP_DigestInit_ex2(contexts.digest, md, nullptr) == 1 &&
           EVP_DigestUpdate(contexts.digest, data.data(), data.size()) == 1 &&
           EVP_DigestFinal_ex(contexts.digest, digest, &length) == 1 && length == SHA256_DIGEST_LENGTH;
}

// HMAC-SHA256(key, text) into mac (32 bytes); false on failure.
bool HmacSha256(const std::string& key, const std::string& text, unsigned char* mac) {
    // An empty key is valid HMAC input; OpenSSL wants a non-null pointer for it.
    static const unsigned char kEmpty = 0;
    const unsigned char* keyBytes = key.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(key.data());
    const unsigned char* textBytes = reinterpret_cast<const unsigned char*>(text.data());
    EVP_MAC* algorithm = HmacAlgorithm();
    ThreadContexts& contexts = Contexts();
    if (algorithm != nullptr && contexts.mac == nullptr) {
        contexts.mac = EVP_MAC_CTX_new(algorithm);
    }
    if (algorithm == nullptr || contexts.mac == nullptr) {
        unsigned int length = 0;
        // This path leaves the thread's contexts alone, so no copy of the key is kept.
        return HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()), textBytes, text.size(), mac, &length) !=
                   nullptr &&
               length == SHA256_DIGEST_LENGTH;
    }
    bool initialised = false;
    if (contexts.macKeyed && contexts.macKey == key) {
        // Same key: the context starts over with the key it holds.
        initialised = EVP_MAC_init(contexts.mac, nullptr, 0, nullptr) == 1;
    } else {
        // The old key is forgotten before the new one is set. If the init below fails, macKeyed is
        // already false and the next call cannot take the same-key branch with a half-set context.
        contexts.ForgetKey();
        char digestName[] = "SHA256";
        // The length 0 tells OpenSSL to measure the name itself. The array is writable because the
        // constructor function takes a non-const char pointer.
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
            OSSL_PARAM_construct_end(),
        };
        // A null key pointer would mean "keep the current key", as in the branch above; keyBytes
        // is never null, so an empty key is really set as a key of length 0.
        initialised = EVP_MAC_init(contexts.mac, keyBytes, key.size(), params) == 1;
        if (initialised) {
            contexts.macKey = key;
            contexts.macKeyed = true;
        }
    }
    size_t length = 0;
    if (!initialised || EVP_MAC_update(contexts.mac, textBytes, text.size()) != 1 ||
        EVP_MAC_final(contexts.mac, mac, &length, SHA256_DIGEST_LENGTH) != 1 || length != SHA256_DIGEST_LENGTH) {
        contexts.ForgetKey();  // a context in an unknown state is keyed anew next time
        return false;
    }
    return true;
}

}  // namespace

// Gives 64 lower-case digits, also for empty data, so an empty result can only mean that hashing
// failed.
std::string Sha256Hex(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    if (!Sha256(data, digest)) {
        return std::string();
    }
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * sizeof digest);
    for (unsigned char byte : digest) {
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0f]);
    }
    return out;
}

// The signed text is five parts joined by four line feeds, with none at the end: method, path,
// timestamp, nonce, body hash. Whoever checks the signature must build exactly the same bytes, so
// order, separators and the lower-case hash are part of the protocol. The result is 44 characters,
// the Base64 of 32 bytes, or empty on failure.
std::string SignRequest(const std::string& key, const std::string& method, const std::string& path,
                        const std::string& timestamp, const std::string& nonce, const std::string& body) {
    const std::string bodyHash = Sha256Hex(body);
    if (bodyHash.empty()) {
        return std::string();
    }
    std::string text;
    text.reserve(method.size() + path.size() + timestamp.size() + nonce.size() + bodyHash.size() + 4);
    text.append(method).append(1, '\n').append(path).append(1, '\n').append(timestamp).append(1, '\n');
    text.append(nonce).append(1, '\n').append(bodyHash);
    unsigned char mac[SHA256_DIGEST_LENGTH];
    if (!HmacSha256(key, text, mac)) {
        return std::string();
    }
    return Base64Encode(std::string(reinterpret_cast<const char*>(mac), sizeof mac));
}

// Differences are gathered over the whole length instead of returning at the first one, so the
// time taken does not tell where two equally long texts differ. Only a difference in length
// returns early.
bool ConstantTimeEquals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

// Works on bytes, not characters: a space becomes "%20" and a two-byte UTF-8 letter C3 A9 becomes
// "%C3%A9". A slash is encoded as "%2F" too, so a whole path passed here loses its separators.
std::string PercentEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters: a negative char would give a negative index into kHex.
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0f]);
        }
    }
    return out;
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

// Reverses PercentEncode and accepts hex digits of either case. A plus sign stays a plus sign. The
// result is built aside, so *out is unchanged on failure; a null out just checks the text.
bool PercentDecode(const std::string& text, std::string* out) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result.push_back(text[i]);
            continue;
        }
        // Two characters must follow the percent sign: "%4" has size 2 and 0 + 2 >= 2 refuses it,
        // while "%41" has size 3 and passes, giving 4 * 16 + 1 = 65, "A".
        if (i + 2 >= text.size()) {
            return false;
        }
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        result.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    if (out) {
        *out = std::move(result);
    }
    return true;
}

std::string Base64Encode(const std::string& bytes) {
    // Four characters for each started group of three bytes: 5 bytes give 4 * (7 / 3) = 8.
    // EVP_EncodeBlock also writes a zero after the text, which falls on the string's own
    // terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    if (bytes.empty()) {
        return std::string();
    }
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

// The text is checked here first because EVP_DecodeBlock skips surrounding white space, which this
// function refuses. *out changes only on success and may be null.
bool Base64Decode(const std::string& text, std::string* out) {
    if (text.size() % 4 != 0) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/';
        // '=' only as the last one or two characters
        const bool padding = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
        if (!alphabet && !padding) {
            return false;
        }
    }
    // Must be handled before the padding tests below, which read the last two characters.
    if (text.empty()) {
        if (out) {
            out->clear();
        }
        return true;
    }
    std::string result(text.size() / 4 * 3, '\0');
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&result[0]),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) {
        return false;
    }
    // For "TQ==" the decoder reports 3 bytes; the two padding characters take off 2 and leave the
    // single byte "M".
    size_t size = static_cast<size_t>(length);
    // EVP_DecodeBlock keeps the zero bytes that stand for padding.
    if (text[text.size() - 1] == '=')
        --size;
    if (text[text.size() - 2] == '=')
        --size;
    result.resize(size);
    if (out) {
        *out = std::move(result);
    }
    return true;
}

}  // namespace tamrix
