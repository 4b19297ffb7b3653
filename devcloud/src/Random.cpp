/*
 * Draws bytes from OpenSSL's generator and turns them into text, either as hexadecimal digits or
 * as letters picked evenly from an alphabet. All three public functions get their bytes through
 * RandomBytes, so a failing generator ends each of them with an exception instead of a weak text.
 */
#include "Random.h"

#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace devcloud {

namespace {
std::vector<unsigned char> RandomBytes(size_t n) {
    // For n = 0 one byte is still drawn, so that data() points at real storage; the resize below
    // drops it again.
    std::vector<unsigned char> bytes(n == 0 ? 1 : n);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("random generator failed");
    }
    bytes.resize(n);
    return bytes;
}
}  // namespace

std::string RandomHex(size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (unsigned char b : RandomBytes(n)) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0f]);
    }
    return out;
}

namespace {
// Characters drawn evenly from an alphabet of n <= 256 letters (bytes above the last whole
// multiple of n are rejected).
std::string RandomFrom(const char* alphabet, unsigned n, size_t length) {
    // For 62 letters, 256 % 62 = 8 and the limit is 248: bytes 248 to 255 are thrown away, else
    // the first eight letters would come up 5 times in 256 and the others 4. Rejected bytes leave
    // the text short, so the loop draws again.
    const unsigned limit = 256 - 256 % n;
    std::string out;
    out.reserve(length);
    while (out.size() < length) {
        for (unsigned char b : RandomBytes(length)) {
            if (b < limit && out.size() < length) {
                out.push_back(alphabet[b % n]);
            }
        }
    }
    return out;
}
}  // namespace

std::string RandomAlnum(size_t length) {
    return RandomFrom("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 62, length);
}

std::string RandomDigits(size_t length) {
    return RandomFrom("0123456789", 10, length);
}

}  // namespace devcloud
