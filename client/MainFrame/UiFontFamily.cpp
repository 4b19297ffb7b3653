/*
 * Tries name fragments in order of preference; a match such as "Noto Sans CJK JP" still yields the
 * fixed SC name, and an empty list yields DejaVu Sans.
 */
#include "MainFrame/UiFontFamily.h"

namespace UiFontFamily {

QString Choose(const QStringList& families)
{
    const auto any = [&families](const char* part) {
        for (const QString& family : families) {
            if (family.contains(QLatin1String(part), Qt::CaseSensitive))
                return true;
        }
        return false;
    };
    if (any("Noto Sans CJK"))
        return QStringLiteral("Noto Sans CJK SC");
    if (any("WenQuanYi Micro Hei"))
        return QStringLiteral("WenQuanYi Micro Hei");
    return QStringLiteral("DejaVu Sans");
}

}  // namespace UiFontFamily
