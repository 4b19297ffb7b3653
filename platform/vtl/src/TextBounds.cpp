#include "vtl/TextBounds.h"

#include <cstring>

namespace vtl {

namespace {

// UTF-16 units of the character whose first byte is c: 2 for a four-byte sequence, 0 for a
// continuation byte (counted with its lead), 1 otherwise (a stray byte counts as one).
size_t UnitsOfByte(unsigned char c) {
    if ((c & 0xC0) == 0x80)
        return 0;
    return c >= 0xF0 ? 2 : 1;
}

// The number of bytes of data[0, size) to keep so that the kept text has at most maxUnits - 1
// units and ends before a character's first byte, or size when the whole text has at most
// maxUnits units (maxUnits > 0). A text that fits takes at most 3 bytes a unit, so bytes past
// 4 x maxUnits (stray continuation bytes) make a text long too.
size_t KeptBytes(const char* data, size_t size, size_t maxUnits) {
    size_t units = 0;
    size_t fit = 0;  // bytes of the longest start of at most maxUnits - 1 units
    for (size_t i = 0; i < size; ++i) {
        if (i >= 4 * maxUnits)
            return fit;
        const size_t add = UnitsOfByte(static_cast<unsigned char>(data[i]));
        if (add == 0)
            continue;
        if (units <= maxUnits - 1)
            fit = i;
        units += add;
        if (units > maxUnits)
            return fit;
    }
    return size;
}

}  // namespace

void CutUtf8(std::string* text, size_t maxUnits) {
    if (!text || text->size() <= maxUnits)  // fewer bytes than units allowed: nothing to cut
        return;
    if (maxUnits == 0) {
        text->clear();
        return;
    }
    const size_t kept = KeptBytes(text->data(), text->size(), maxUnits);
    if (kept == text->size())
        return;
    text->resize(kept);
    text->append("\xE2\x80\xA6");
}

std::string BoundedText(const char* sz, size_t maxUnits) {
    if (!sz)
        return std::string();
    // A UTF-16 unit takes at least one byte: more than 4 x maxUnits + 4 bytes are never kept,
    // and seeing that many tells that the text is long.
    const size_t seen = strnlen(sz, maxUnits * 4 + 4);
    std::string text(sz, seen);
    CutUtf8(&text, maxUnits);
    return text;
}

}  // namespace vtl
