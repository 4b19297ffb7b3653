#include "System/SettingsBounds.h"

#include <algorithm>
#include <string>

#include "Common/WndSplitDlg.h"
#include "vtl/Utf8.h"

QString SettingsBounds::Damage(const QByteArray& content)
{
    if (content.trimmed().isEmpty())
        return QStringLiteral("empty");
    if (content.size() > kMaxFileBytes)
        return QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
    if (content.contains('\0') || !vtl::IsValidUtf8(content.toStdString()))
        return QStringLiteral("binary");
    if (!content.endsWith('\n'))
        return QStringLiteral("cut off (no line break after the last line)");
    int lineNumber = 0;
    for (const QByteArray& raw : content.split('\n')) {
        ++lineNumber;
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']') && line.size() > 2)
            continue;
        const int equals = line.indexOf('=');
        if (equals > 0 && !line.left(equals).trimmed().isEmpty())
            continue;
        return QStringLiteral("line %1 is neither a group nor a setting").arg(lineNumber);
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
