#include "vtl/DStr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace vtl {

int DStr::sprintf_x(char* buf, size_t size, const char* fmt, ...) {
    if (!buf || size == 0)
        return -1;
    if (!fmt) {
        buf[0] = '\0';
        return 0;
    }
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(buf, size, fmt, args);
    va_end(args);
    if (n < 0) {  // a format error: nothing usable was written
        buf[0] = '\0';
        return -1;
    }
    // vsnprintf reports the untruncated length; what was kept is at most size - 1.
    if (static_cast<size_t>(n) >= size)
        return static_cast<int>(size - 1);
    return n;
}

char* DStr::strncpy(char* dst, const char* src, size_t size) {
    if (!dst || size == 0)
        return dst;
    if (!src) {
        dst[0] = '\0';
        return dst;
    }
    size_t len = strnlen(src, size - 1);
    std::memmove(dst, src, len);
    dst[len] = '\0';
    return dst;
}

std::string DStr::itoa(int64_t value) {
    return std::to_string(value);
}

int64_t DStr::atoi64(const char* text) {
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate as a negative number: its range holds the smallest value too.
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t acc = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        int digit = *p - '0';
        if (acc < (kMin + digit) / 10)
            return negative ? kMin : kMax;  // out of range: clamped
        acc = acc * 10 - digit;
    }
    if (negative)
        return acc;
    return acc == kMin ? kMax : -acc;
}

}  // namespace vtl
