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

class TextCut {
public:
    static constexpr int kName = 128;      // names: organisations, applications, channels, people
    static constexpr int kLine = 512;      // short texts: titles, descriptions, alarm texts
    static constexpr int kBody = 4096;     // a message body in a card, its tooltip or detail page
    static constexpr int kDetail = 16384;  // the update's detail in its scrolling box

    static constexpr QChar kEllipsis = QChar(0x2026);

    // The text itself when it has at most maxChars UTF-16 units; else its first maxChars - 1
    // units (one fewer when that would split a surrogate pair) and the ellipsis.
    static QString Cut(const QString& text, int maxChars);
    // The same for UTF-8 bytes from the network; at most 4 x maxChars bytes are converted.
    static QString CutUtf8(const std::string& text, int maxChars);
    // Cuts UTF-8 text kept as it came (records of the logic library) in place.
    static void CutInPlace(std::string* text, int maxChars);
};
