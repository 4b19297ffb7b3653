/*
 * Supplies the building blocks for hashing, hex text and strict Base64, along with a byte buffer
 * that wipes itself. DecodeBase64 checks the whole text before it decodes, fills a local
 * SecretBytes and swaps it into the caller's, so a refused text leaves the caller's buffer as it
 * was. The functions keep no changing state between calls.
 */
#include "SecurityDetail.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace ZRSecurity {
namespace detail {

SecretBytes::~SecretBytes() {
    if (!m_bytes.empty()) {
        // OPENSSL_cleanse is used because a plain memset just before the memory is released may be
        // optimised away.
        OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
    }
}

// Cuts the buffer down and never grows it. The tail is wiped first, since resize leaves the
// dropped bytes in memory beyond the destructor's reach.
void SecretBytes::Shrink(size_t size) {
    if (size < m_bytes.size()) {
        OPENSSL_cleanse(m_bytes.data() + size, m_bytes.size() - size);
        m_bytes.resize(size);
    }
}

// out must have room for the chosen algorithm's full digest, for example 16 bytes for MD5 or 64
// for SHA-512; the size is not checked here. Data may be null when length is 0, as a dummy byte's
// address is passed instead.
bool Digest(const char* algorithm, const unsigned char* data, size_t length, unsigned char* out) {
    EVP_MD* md = EVP_MD_fetch(nullptr, algorithm, nullptr);
    if (md == nullptr) {
        return false;
    }
    static const unsigned char kNothing = 0;
    unsigned int outLen = 0;
    const int ok = EVP_Digest(length == 0 ? &kNothing : data, length, out, &outLen, md, nullptr);
    EVP_MD_free(md);
    return ok == 1;
}

std::string HexLower(const unsigned char* data, size_t length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        text.push_back(kDigits[data[i] >> 4]);
        text.push_back(kDigits[data[i] & 0x0F]);
    }
    return text;
}

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of one Base64 character, -1 for anything outside the alphabet.
int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

std::string EncodeBase64(const unsigned char* data, size_t length) {
    std::string text;
    text.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8) | data[i + 2];
        text.push_back(kAlphabet[(v >> 18) & 0x3F]);
        text.push_back(kAlphabet[(v >> 12) & 0x3F]);
        text.push_back(kAlphabet[(v >> 6) & 0x3F]);
        text.push_back(kAlphabet[v & 0x3F]);
    }
    const size_t rest = length - i;
    // One byte 0x4D gives v = 0x4D0000, whose top two 6-bit groups are 19 and 16: "TQ==". With two
    // bytes left a third character carries data and one "=" follows.
    if (rest > 0) {
        unsigned v = unsigned(data[i]) << 16;
        if (rest == 2) {
            v |= unsigned(data[i + 1]) << 8;
        }
        text.push_back(kAlphabet[(v >> 18) & 0x3F]);
        text.push_back(kAlphabet[(v >> 12) & 0x3F]);
        text.push_back(rest == 2 ? kAlphabet[(v >> 6) & 0x3F] : '=');
        text.push_back('=');
    }
    return text;
}

bool DecodeBase64(const char* text, size_t length, SecretBytes& out) {
    if (length % 4 != 0) {
        return false;
    }
    size_t padding = 0;
    if (length > 0 && text[length - 1] == '=') {
        // Reading length - 2 is in range: the length is a non-zero multiple of 4 here.
        padding = (text[length - 2] == '=') ? 2 : 1;
    }
    // Every character before the padding must be in the alphabet.
    for (size_t i = 0; i < length - padding; ++i) {
        if (ValueOf(text[i]) < 0) {
            return false;
        }
    }
    // Canonical form only: the bits that the padding cuts off must be zero, so that every
    // change of the text changes the bytes.
    if (padding == 2 && (ValueOf(text[length - 3]) & 0x0F) != 0) {
        return false;
    }
    if (padding == 1 && (ValueOf(text[length - 2]) & 0x03) != 0) {
        return false;
    }
    SecretBytes bytes(length / 4 * 3 - padding);
    size_t o = 0;
    for (size_t i = 0; i < length; i += 4) {
        unsigned v = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            v = (v << 6) | unsigned(c == '=' ? 0 : ValueOf(c));
        }
        bytes.data()[o++] = static_cast<unsigned char>(v >> 16);
        // Only the last group can run out of room. Padding removes at most two bytes, so the first
        // byte of a group needs no such test.
        if (o < bytes.size()) {
            bytes.data()[o++] = static_cast<unsigned char>(v >> 8);
        }
        if (o < bytes.size()) {
            bytes.data()[o++] = static_cast<unsigned char>(v);
        }
    }
    out.Swap(bytes);  // the old contents are wiped when bytes goes
    return true;
}

}  // namespace detail
}  // namespace ZRSecurity
