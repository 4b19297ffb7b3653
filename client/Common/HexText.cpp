/*
 * Turns bytes into hexadecimal digits, high half first: byte 0x4f becomes "4F" or "4f".
 */
#include "Common/HexText.h"

void WriteHexText(const unsigned char* bytes, size_t n, bool upper, char* out)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0f];
    }
    out[2 * n] = '\0';
}
