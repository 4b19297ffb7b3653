#include "System/SettingsBounds.h"

#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <algorithm>
#include <string>

#include "Common/WndSplitDlg.h"
#include "vtl/Utf8.h"

bool SettingsBounds::HasControl(const QByteArray& line)
{
    for (int i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // A tab is white space; a carriage return only ends a line.
        if (c < 0x20 && c != '\t' && !(c == '\r' && i + 1 == line.size()))
            return true;
    }
    return false;
}

QByteArray SettingsBounds::WithoutByteOrderMark(const QByteArray& content)
{
    return content.startsWith(kByteOrderMark) ? content.mid(static_cast<int>(sizeof kByteOrderMark) - 1) : content;
}

QString SettingsBounds::Damage(const QByteArray& content)
{
    const QByteArray text = WithoutByteOrderMark(content);
    if (text.trimmed().isEmpty())
        return QStringLiteral("empty");
    if (content.size() > kMaxFileBytes)
        return QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
    if (text.contains('\0') || !vtl::IsValidUtf8(text.toStdString()))
        return QStringLiteral("binary");
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray& raw = lines[i];
        if (HasControl(raw))
            return QStringLiteral("line %1 holds a control character").arg(i + 1);
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']') && line.size() > 2)
            continue;
        const int equals = line.indexOf('=');
        if (equals > 0 && !line.left(equals).trimmed().isEmpty())
            continue;
        // The part after the last line break (a whole line is read as well without one).
        if (i + 1 == lines.size())
            return QStringLiteral("cut off (the last line, without a line break, is neither a group nor a setting)");
        return QStringLiteral("line %1 is neither a group nor a setting").arg(i + 1);
    }
    return QString();
}

int SettingsBounds::Count(int value, int lo, int hi, int fallback)
{
    return value >= lo && value <= hi ? value : fallback;
}

int SettingsBounds::Split(int value, int fallback)
{
    const auto& counts = WndSplitDlg::kCounts;
    return std::find(counts.begin(), counts.end(), value) != counts.end() ? value : fallback;
}

QString SettingsBounds::Text(const QString& text, int maxChars, const QString& fallback)
{
    return text.size() <= maxChars ? text : fallback;
}

namespace {

// The most bytes the writer takes for a text value (without quotes, '@' and line break).
qint64 TextBytes(const QString& value)
{
    // The writer escapes a control character as "\xN" (up to 4 bytes) and, after one, every
    // hex digit the same way: a value holding one counts 4 bytes a character. Otherwise a
    // quote or a backslash takes 2, other ASCII 1, anything else (UTF-8, one UTF-16 unit at a
    // time: a lone surrogate is written as the replacement character) at most 3.
    bool control = false;
    for (const QChar c : value)
        control = control || c.unicode() < 0x20;
    qint64 bytes = 0;
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if (control)
            bytes += 4;
        else if (u == '"' || u == '\\')
            bytes += 2;
        else if (u < 0x80)
            bytes += 1;
        else
            bytes += 3;
    }
    return bytes;
}

// The writer keeps letters, digits, '_', '-', '.' and writes '/' as '\\'; any other character
// becomes "%XX" (up to U+00FF) or "%UXXXX".
qint64 KeyBytes(const QString& key)
{
    qint64 bytes = 0;
    for (const QChar c : key) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' ||
            u == '.' || u == '/')
            bytes += 1;
        else
            bytes += u <= 0xFF ? 3 : 6;
    }
    return bytes;
}

}  // namespace

qint64 SettingsBounds::WebLastingBytes(const QString& key, const QString& value)
{
    // Key (plain ASCII by the key rule), '=', the quotes a value with ';', ',' or '=' gets, the
    // '@' doubled at the start of a value and the line break.
    return TextBytes(value) + key.toUtf8().size() + 5;
}

qint64 SettingsBounds::WrittenBytes(const QString& key, const QVariant& value)
{
    qint64 bytes = 0;
    if (value.type() == QVariant::String) {
        bytes = TextBytes(value.toString()) + 3;
    } else if (value.type() == QVariant::StringList) {
        // Each element as a text of its own, ", " between them.
        for (const QString& element : value.toStringList())
            bytes += TextBytes(element) + 3 + 2;
    } else {
        // Written as "@Type(...)" of its serialised bytes, each escaped in at most 4.
        QByteArray serialised;
        QDataStream stream(&serialised, QIODevice::WriteOnly);
        stream << value;
        bytes = serialised.size() * qint64{4} + 32;
    }
    // '=' and the line break.
    return KeyBytes(key) + bytes + 2;
}

qint64 SettingsBounds::GroupBytes(const QString& group)
{
    // "[", "]", its line break and the blank line before the next group.
    return KeyBytes(group) + 4;
}
