#pragma once
// Base64 (RFC 4648 section 4: standard alphabet, "=" padding, no line breaks) through
// ZRSecurity. Any thread.

// Writes the Base64 text of length bytes at data and a terminator to out, which must hold
// 4 * ceil(length / 3) + 1 bytes. Returns 0; -1 (nothing written) when data or out is null
// or length is below 1.
int EncodeBase64(const unsigned char* data, int length, char* out);
