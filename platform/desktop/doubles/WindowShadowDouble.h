#pragma once
// Test double of desktop::WindowShadow: counts the calls, per widget class too. Install it with
// desktop::WindowShadow::Install(&shadow) and restore with Install(nullptr). GUI thread.
#include <QByteArray>
#include <QList>

#include "desktop/WindowShadow.h"

namespace desktop {

class WindowShadowDouble : public WindowShadow {
public:
    void RemoveClassShadow(QWidget* window) override;

    // Calls so far, in all and for windows of the widget class `className` (as
    // metaObject()->className() gives it, "WndSplitDlg"); a null window counts under "".
    int Calls() const { return m_classNames.size(); }
    int CallsFor(const QByteArray& className) const { return m_classNames.count(className); }
    void Reset() { m_classNames.clear(); }

private:
    QList<QByteArray> m_classNames;
};

}  // namespace desktop
