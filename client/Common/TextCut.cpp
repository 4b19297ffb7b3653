#include "Common/TextCut.h"

#include <algorithm>

QString TextCut::Cut(const QString& text, int maxChars)
{
    if (maxChars <= 0)
        return QString();
    if (text.size() <= maxChars)
        return text;
    int keep = maxChars - 1;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + kEllipsis;
}

QString TextCut::CutUtf8(const std::string& text, int maxChars)
{
    // A UTF-16 unit never takes more than 3 bytes and a pair 4: 4 x maxChars bytes hold more
    // than maxChars units, so the cut sees the text as long when it is. The last character of
    // the slice may be torn; it lies past the cut and goes with it.
    const size_t bytes = std::min(text.size(), static_cast<size_t>(std::max(maxChars, 0)) * 4 + 4);
    return Cut(QString::fromUtf8(text.data(), static_cast<int>(bytes)), maxChars);
}

void TextCut::CutInPlace(std::string* text, int maxChars)
{
    // Fewer bytes than units allowed: nothing to cut.
    if (text && text->size() > static_cast<size_t>(std::max(maxChars, 0)))
        *text = CutUtf8(*text, maxChars).toStdString();
}
