#pragma once
// TextCut: texts that come from the network (update details, pushed message bodies and titles,
// names of organisations, applications and channels, alarm texts) are cut where they enter the
// program to a length the place that shows them can show, ending in an ellipsis. Laying out a
// text costs more than its length (a long word wraps character by character), so a place never
// gets more than it can show.
//
// Pure functions: any thread.
#include <QString>
#include <string>

#include "vtl/TextBounds.h"

class TextCut {
public:
    // The bounds every text from the network has in the whole system (vtl::TextBounds).
    static constexpr int kName = static_cast<int>(vtl::TextBounds::kName);      // names
    static constexpr int kLine = static_cast<int>(vtl::TextBounds::kLine);      // titles, alarm texts
    static constexpr int kBody = static_cast<int>(vtl::TextBounds::kBody);      // a message body
    static constexpr int kDetail = static_cast<int>(vtl::TextBounds::kDetail);  // an update's detail

    static constexpr QChar kEllipsis = QChar(0x2026);

    // The text itself when it has at most maxChars UTF-16 units; else its first maxChars - 1
    // units (one fewer when that would split a surrogate pair) and the ellipsis.
    static QString Cut(const QString& text, int maxChars);
    // The same for UTF-8 bytes from the network; at most 4 x maxChars bytes are converted.
    static QString CutUtf8(const std::string& text, int maxChars);
    // Cuts UTF-8 text kept as it came (records of the logic library) in place.
    static void CutInPlace(std::string* text, int maxChars);
};
