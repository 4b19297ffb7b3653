#include "QWebBrowser/JavaScriptText.h"

#include <QStringList>

namespace {

void AppendEscape(QString& out, char16_t unit)
{
    out += QStringLiteral("\\u%1").arg(static_cast<uint>(unit), 4, 16, QLatin1Char('0'));
}

}  // namespace

QString JavaScriptText::StringLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A complete pair is copied whole and the index moves past both halves; only a lone half
        // reaches the escape below.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (u == '\\') {
            out += QStringLiteral("\\\\");
        } else if (u == '\'') {
            out += QStringLiteral("\\'");
        } else if (u == '"') {
            out += QStringLiteral("\\\"");
        } else if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029 || u == '<' || u == '>' || c.isSurrogate()) {
            AppendEscape(out, u);
        } else {
            out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

QString JavaScriptText::Call(const QString& function, const QStringList& arguments)
{
    QStringList literals;
    literals.reserve(arguments.size());
    for (const QString& argument : arguments)
        literals.append(StringLiteral(argument));
    // The function text goes in unescaped, so it must not come from a page.
    return function + QLatin1Char('(') + literals.join(QStringLiteral(", ")) + QLatin1Char(')');
}
