#pragma once
// Hexadecimal text of bytes, two digits per byte, no separators. Any thread.
#include <cstddef>

// Writes 2 * n digits and a terminator to out (2 * n + 1 bytes): "A"-"F" when upper is
// true, "a"-"f" otherwise.
void WriteHexText(const unsigned char* bytes, size_t n, bool upper, char* out);
