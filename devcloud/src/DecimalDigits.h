#pragma once
// Reading the unsigned decimal numbers that requests carry as texts (ids, counts, times).
// A pure function; any thread.
#include <cstddef>
#include <cstdint>
#include <string>

namespace devcloud {

// "0042" -> 42: true for 1 to maxDigits characters '0'-'9' and nothing else (no sign, no
// space); *value is set only then. maxDigits must be at most 18, so that the value fits.
bool ParseDecimalDigits(const std::string& text, size_t maxDigits, int64_t* value);

}  // namespace devcloud
