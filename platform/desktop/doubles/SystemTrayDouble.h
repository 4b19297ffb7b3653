#pragma once
// Test double of desktop::SystemTray: answers the availability a test sets and records what
// would have been shown, without an icon on the desktop; a test acts as the person at the
// desktop would (click the icon, open its menu, choose an entry), through the same checks as
// the real icon (nothing while the icon is not shown; only choosable entries). GUI thread.
#include "desktop/SystemTray.h"

namespace desktop {

class SystemTrayDouble : public SystemTray {
    Q_OBJECT

public:
    explicit SystemTrayDouble(bool available = true, QObject* parent = nullptr);

    // Whether the desktop has a tray from now on (an icon already shown stays shown).
    void SetAvailable(bool available) { m_available = available; }

    // How often the icon was put on the desktop and taken away.
    int Shows() const { return m_shows; }
    int Hides() const { return m_hides; }
    // How often the picture or tool tip, and the menu, changed while shown.
    int IconChanges() const { return m_iconChanges; }
    int MenuChanges() const { return m_menuChanges; }

    // A click on the icon; false (nothing reported) when it is not shown.
    bool Click(QSystemTrayIcon::ActivationReason reason = QSystemTrayIcon::Trigger);
    // The menu gesture: Activated(Context), then MenuAboutToShow; the entries the menu then
    // offers (empty when the icon is not shown).
    TrayMenu OpenMenu();
    // Chooses the entry `id`; false (nothing reported) when the icon is not shown or the
    // entry is missing, disabled or a separator.
    bool Choose(int id);

protected:
    bool SystemTrayAvailable() const override { return m_available; }
    void ShowIcon() override { ++m_shows; }
    void HideIcon() override { ++m_hides; }
    void IconChanged() override { ++m_iconChanges; }
    void MenuChanged() override { ++m_menuChanges; }

private:
    bool m_available;
    int m_shows = 0;
    int m_hides = 0;
    int m_iconChanges = 0;
    int m_menuChanges = 0;
};

}  // namespace desktop
