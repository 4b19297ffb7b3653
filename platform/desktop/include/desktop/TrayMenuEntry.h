#pragma once
// One entry of a tray icon's menu, as data: the menu is described apart from showing it, so
// that the owner decides what it offers and tests read and trigger it without a menu on screen.
#include <QList>
#include <QString>

namespace desktop {

struct TrayMenuEntry {
    int id = 0;             // reported when the entry is chosen (not for a separator)
    QString text;
    bool enabled = true;
    bool separator = false;

    static TrayMenuEntry Item(int id, const QString& text, bool enabled = true)
    {
        return TrayMenuEntry{id, text, enabled, false};
    }
    static TrayMenuEntry Separator() { return TrayMenuEntry{0, QString(), false, true}; }

    // Whether choosing this entry reports its id: an enabled entry that is not a separator.
    bool Choosable() const { return enabled && !separator; }

    bool operator==(const TrayMenuEntry& other) const
    {
        return id == other.id && text == other.text && enabled == other.enabled &&
               separator == other.separator;
    }
    bool operator!=(const TrayMenuEntry& other) const { return !(*this == other); }
};

using TrayMenu = QList<TrayMenuEntry>;

}  // namespace desktop
