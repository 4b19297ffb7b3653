#pragma once
// The rules for short names the user types (device names, nicknames): admissible characters,
// a limit of 20 display units (an ideograph from U+4E00 to U+9FA5 counts two), and the
// full-width punctuation the in-place name editor refuses. Pure functions; any thread.
#include <QRegExp>
#include <QString>

namespace NameRules {

constexpr int kMaxDisplayLength = 20;

// Letters a-z A-Z, digits, space, '-', '@', '_' and the ideographs U+4E00..U+9FA5, any number.
QRegExp AdmissibleExpression();
// Length with each ideograph from U+4E00 to U+9FA5 counted twice.
int DisplayLength(const QString& text);
// Whether `c` is one of the twenty refused full-width punctuation marks.
bool IsForbidden(QChar c);
// Whether a name set into the in-place editor must be cut: too long or holding a refused mark.
bool BreaksRules(const QString& text);

// What the editor's text becomes when characters are taken away as a backspace key would take
// them (first the selection, then the character before the cursor, again and again) until the
// text keeps the rules or nothing is left before the cursor.
struct Fitted {
    QString text;
    int cursor = 0;
};
Fitted Fit(const QString& text, int cursor, int selectionStart, int selectionLength);

}  // namespace NameRules
