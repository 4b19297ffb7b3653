#pragma once
// Helpers shared by the ZRSecurity sources (not part of the public interface).
// Any thread; no state.
#include <cstddef>
#include <string>
#include <vector>

namespace ZRSecurity {
namespace detail {

// True when (data, length) is acceptable input: length >= 0 and data not null unless
// length is 0.
inline bool InputOk(const void* data, int length) {
    return length >= 0 && (data != nullptr || length == 0);
}

// Byte buffer that wipes its contents when it is resized away or destroyed; for keys and
// clear text.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(size_t size) : m_bytes(size, 0) {}
    ~SecretBytes();
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    unsigned char* data() { return m_bytes.data(); }
    const unsigned char* data() const { return m_bytes.data(); }
    size_t size() const { return m_bytes.size(); }
    void Shrink(size_t size);  // keeps the first size bytes, wipes the rest
    void Swap(SecretBytes& other) { m_bytes.swap(other.m_bytes); }

private:
    std::vector<unsigned char> m_bytes;
};

// Digest of the bytes with the named algorithm ("MD5", "SHA256", "SHA512"); false when
// OpenSSL fails. out must hold the digest size.
bool Digest(const char* algorithm, const unsigned char* data, size_t length, unsigned char* out);

std::string HexLower(const unsigned char* data, size_t length);

std::string EncodeBase64(const unsigned char* data, size_t length);
// Strict decoding of canonical padded Base64 (cut-off bits zero); false (out untouched) for anything else.
bool DecodeBase64(const char* text, size_t length, SecretBytes& out);

}  // namespace detail
}  // namespace ZRSecurity
