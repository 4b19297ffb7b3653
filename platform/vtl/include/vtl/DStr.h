#pragma once
// Bounded string helpers.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vtl {

class DStr {
public:
    // printf into buf; the result is cut to size - 1 bytes and always terminated.
    // Returns the number of bytes written (without the terminator), -1 when buf is null,
    // size is 0, or the format fails (buf then holds an empty text).
    static int sprintf_x(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    // Copies at most size - 1 bytes and terminates; returns dst.
    static char* strncpy(char* dst, const char* src, size_t size);
    static std::string itoa(int64_t value);
    // Decimal text to a 64-bit value; leading spaces and a sign allowed; 0 when not a number.
    static int64_t atoi64(const char* text);
};

}  // namespace vtl
