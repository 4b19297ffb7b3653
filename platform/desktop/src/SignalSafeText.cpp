/*
 * Builds text in a buffer owned by the caller, without allocating, so that it can be used in a
 * signal handler. All output goes through Add(char), which keeps the text terminated and notes
 * when something did not fit.
 */
#include "desktop/SignalSafeText.h"

namespace desktop {

SignalSafeText::SignalSafeText(char* buf, size_t size) : m_buf(buf), m_size(size)
{
    if (m_buf && m_size > 0)
        m_buf[0] = '\0';
}

void SignalSafeText::Clear()
{
    m_len = 0;
    m_bTruncated = false;
    if (m_buf && m_size > 0)
        m_buf[0] = '\0';
}

SignalSafeText& SignalSafeText::Add(char c)
{
    // One byte stays reserved for the terminator: a buffer of 4 takes 3 characters.
    if (!m_buf || m_len + 1 >= m_size) {
        m_bTruncated = true;
        return *this;
    }
    m_buf[m_len++] = c;
    m_buf[m_len] = '\0';
    return *this;
}

SignalSafeText& SignalSafeText::Add(const char* text)
{
    if (!text)
        return *this;
    for (; *text; ++text)
        Add(*text);
    return *this;
}

SignalSafeText& SignalSafeText::AddDecimal(long long value, int minDigits)
{
    // Digits of the magnitude, computed on the unsigned value so the smallest value works.
    unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char digits[24];
    int count = 0;
    // Collects the digits from the last to the first, and runs at least once so that 0 gives "0".
    // The sign does not count towards minDigits: -7 with 2 gives "-07".
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 && count < static_cast<int>(sizeof(digits)));
    if (value < 0)
        Add('-');
    for (int i = count; i < minDigits; ++i)
        Add('0');
    while (count > 0)
        Add(digits[--count]);
    return *this;
}

SignalSafeText& SignalSafeText::AddHex(unsigned long long value, int digits)
{
    static const char kHex[] = "0123456789abcdef";
    if (digits > 16)
        digits = 16;
    Add("0x");
    // Starts at the highest digit: 26 with 4 digits gives "0x001a".
    for (int i = digits - 1; i >= 0; --i)
        Add(kHex[(value >> (4 * i)) & 0xF]);
    return *this;
}

}  // namespace desktop
