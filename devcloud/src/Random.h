#pragma once
// Random texts for session ids, keys, nonces and tokens (OpenSSL's generator).
// Threads: any.
#include <string>

namespace devcloud {

// n random bytes as 2n lower-case hexadecimal digits.
std::string RandomHex(size_t bytes);
// n random characters of [A-Za-z0-9].
std::string RandomAlnum(size_t length);
// n random decimal digits.
std::string RandomDigits(size_t length);

}  // namespace devcloud
