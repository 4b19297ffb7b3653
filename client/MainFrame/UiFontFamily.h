#pragma once
// The interface font family for the installed families: "Noto Sans CJK SC" when a family's name
// contains "Noto Sans CJK", else "WenQuanYi Micro Hei" when one contains that, else
// "DejaVu Sans" (all tests case-sensitive). The style sheets name the same families.
// Pure; any thread.
#include <QString>
#include <QStringList>

namespace UiFontFamily {

QString Choose(const QStringList& families);

}  // namespace UiFontFamily
