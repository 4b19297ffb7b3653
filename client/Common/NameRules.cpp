/*
 * Tests names against a display length and a table of refused marks, and shortens a name that
 * fails. BreaksRules decides whether Fit changes the text at all; Fit then drops the selection and
 * walks back from the cursor.
 */
#include "Common/NameRules.h"

#include <algorithm>
#include <array>

#include "Common/QCommon.h"

namespace NameRules {

namespace {

constexpr std::array<char16_t, 20> kForbidden{
    0xFFE5, 0xFF01, 0x2026, 0xFF08, 0xFF09, 0x2014, 0x3010, 0x3011, 0xFF1B, 0xFF1A,
    0x201C, 0x201D, 0x2018, 0x2019, 0x3001, 0x300A, 0x300B, 0xFF0C, 0x3002, 0xFF1F,
};

bool IsIdeograph(QChar c)
{
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5;
}

}  // namespace

QRegExp AdmissibleExpression()
{
    return QRegExp(QStringLiteral("[a-zA-Z0-9 \\-@_\\x4e00-\\x9fa5]*"), Qt::CaseSensitive);
}

int DisplayLength(const QString& text)
{
    return QCommon::GetDisplayLength(text);
}

bool IsForbidden(QChar c)
{
    for (char16_t f : kForbidden) {
        if (c.unicode() == f)
            return true;
    }
    return false;
}

bool BreaksRules(const QString& text)
{
    if (DisplayLength(text) > kMaxDisplayLength)
        return true;
    for (QChar c : text) {
        if (IsForbidden(c))
            return true;
    }
    return false;
}

Fitted Fit(const QString& text, int cursor, int selectionStart, int selectionLength)
{
    Fitted result{text, std::clamp(cursor, 0, static_cast<int>(text.size()))};
    if (!BreaksRules(result.text))
        return result;
    // A length of 0 or a start outside the text skips this step; a length reaching past the end is
    // cut off by QString::remove.
    if (selectionLength > 0 && selectionStart >= 0 && selectionStart < result.text.size()) {
        result.text.remove(selectionStart, selectionLength);
        result.cursor = selectionStart;
    }
    // Count once, then take characters away before the cursor keeping the counts current.
    int length = DisplayLength(result.text);
    int forbidden = 0;
    for (QChar c : result.text) {
        if (IsForbidden(c))
            ++forbidden;
    }
    int keep = result.cursor;
    while ((length > kMaxDisplayLength || forbidden > 0) && keep > 0) {
        const QChar gone = result.text.at(keep - 1);
        length -= IsIdeograph(gone) ? 2 : 1;
        if (IsForbidden(gone))
            --forbidden;
        --keep;
    }
    // Cuts the whole run at once: twelve ideographs with the cursor at the end measure 24, two
    // steps bring that to 20 and keep to 10, so the last two go.
    result.text.remove(keep, result.cursor - keep);
    result.cursor = keep;
    return result;
}

}  // namespace NameRules
