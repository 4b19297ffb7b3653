#pragma once
// TextBounds: how long a text that came from the network may be where the system keeps it. A
// text longer than its bound is cut where it enters (the logic library as it reads a cloud
// answer, the program as it takes a pushed message) and ends in an ellipsis; laying out a text
// costs more than its length, so no place ever gets more than it can show.
//
// Lengths count UTF-16 units, as the program's widgets do (a character beyond U+FFFF counts 2).
// Pure functions; threads: any.
#include <cstddef>
#include <string>

namespace vtl {

struct TextBounds {
    static constexpr size_t kName = 128;      // names: organisations, departments, devices, channels, people
    static constexpr size_t kLine = 512;      // short texts: titles, descriptions, ids, alarm texts
    static constexpr size_t kBody = 4096;     // a message body
    static constexpr size_t kDetail = 16384;  // an update's detail
};

// Cuts UTF-8 text in place to at most maxUnits UTF-16 units: a longer text keeps its longest
// start of at most maxUnits - 1 units that ends between two characters, and "…" (U+2026) is
// appended. Only the kept start is read: cutting a huge text costs its bound, not its length.
void CutUtf8(std::string* text, size_t maxUnits);

// The text at sz (null reads as empty), cut as CutUtf8 does; reads no more of sz than the cut
// needs.
std::string BoundedText(const char* sz, size_t maxUnits);

}  // namespace vtl
