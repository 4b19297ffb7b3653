#pragma once
// The one way program text enters a script run in a page: as a JavaScript string literal.
// Any thread (pure functions).
#include <QString>
#include <QStringList>

class JavaScriptText {
public:
    // `text` as a single-quoted JavaScript string literal, quotes included, that reads back as
    // exactly `text`: backslash and both quote characters are escaped, and line breaks (CR, LF,
    // U+2028, U+2029), every other control character, "<", ">" and unpaired surrogates are
    // written as \uXXXX, so the literal is one line and cannot end the string, the statement
    // or a surrounding script element.
    static QString StringLiteral(const QString& text);
    // `name`(literal, literal, ...): a call of a page function with text arguments.
    static QString Call(const QString& function, const QStringList& arguments);
};
