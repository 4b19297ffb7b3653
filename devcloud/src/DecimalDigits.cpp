/*
 * Reads a digits-only text into an int64_t, checking its length before its characters.
 */
#include "DecimalDigits.h"

namespace devcloud {

bool ParseDecimalDigits(const std::string& text, size_t maxDigits, int64_t* value) {
    if (text.empty() || text.size() > maxDigits) {
        return false;
    }
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        // With at most 18 digits this stays below 10^18; "42" gives 4, then 42.
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

}  // namespace devcloud
