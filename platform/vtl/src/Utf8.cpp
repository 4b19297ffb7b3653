/*
 * Checks that bytes are well-formed UTF-8 in one forward pass: the lead byte gives a sequence's
 * length, the continuation bytes are folded into a code point, and that value is tested. The
 * result is the offset of the first bad sequence's lead byte, or size when there is none.
 */
#include "vtl/Utf8.h"

namespace vtl {

size_t FindInvalidUtf8(const char* data, size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned long cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        } else {
            return i;
        }
        // A sequence cut off by the end of the data is invalid; testing this first keeps p[i + k]
        // inside the buffer.
        if (size - i < length) {
            return i;
        }
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return i;
            }
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Refuses what the lead byte lets through: E0 80 80 decodes to 0 (overlong), ED A0 80 to
        // the surrogate D800, F4 90 80 80 to 110000.
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return i;
        }
        i += length;
    }
    return size;
}

}  // namespace vtl
