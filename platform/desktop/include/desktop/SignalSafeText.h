#pragma once
// Builds text in a caller's fixed buffer without allocating, locking or calling anything that
// is unsafe in a signal handler (no printf, no locale). Any thread, also in signal handlers.
// Text that does not fit is cut; the buffer always stays terminated.
#include <cstddef>

namespace desktop {

class SignalSafeText {
public:
    SignalSafeText(char* buf, size_t size);

    SignalSafeText& Add(const char* text);
    SignalSafeText& Add(char c);
    // Decimal, at least `minDigits` digits (leading zeros), with "-" for negative values.
    SignalSafeText& AddDecimal(long long value, int minDigits = 1);
    // "0x" and exactly `digits` lower-case hexadecimal digits (the low ones of `value`).
    SignalSafeText& AddHex(unsigned long long value, int digits = 16);

    const char* Text() const { return m_buf; }
    size_t Length() const { return m_len; }
    bool Truncated() const { return m_bTruncated; }
    void Clear();

private:
    char* m_buf;
    size_t m_size;
    size_t m_len = 0;
    bool m_bTruncated = false;
};

}  // namespace desktop
