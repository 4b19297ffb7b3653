#pragma once
// Checks that bytes are well-formed UTF-8: no overlong forms, no surrogates (U+D800-U+DFFF),
// nothing beyond U+10FFFF, no byte that never occurs in UTF-8 (0xC0, 0xC1, 0xF5-0xFF), no
// sequence cut off. Pure functions; threads: any.
#include <cstddef>
#include <string>

namespace vtl {

// The offset of the first byte that starts a malformed sequence, or `size` when every
// byte is well-formed.
size_t FindInvalidUtf8(const char* data, size_t size);

inline bool IsValidUtf8(const std::string& bytes) {
    return FindInvalidUtf8(bytes.data(), bytes.size()) == bytes.size();
}

}  // namespace vtl
