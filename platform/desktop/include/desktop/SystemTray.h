#pragma once
// The program's icon in the desktop's system tray: picture, tool tip, a context menu kept as
// data (TrayMenuEntry) apart from showing it, and the clicks on the icon. GUI thread.
//
// Desktops without a tray (a bare X server such as Xvfb, the offscreen platform) exist: there
// Show() shows nothing and answers false, IsVisible() stays false and nothing is ever reported,
// while the icon, tool tip and menu are still kept, so the owner's commands keep working
// without the icon. An owner that would hide its window "to the tray" asks IsVisible() (the
// icon is on the desktop; Available() before it has shown one) and minimises instead when it is
// false, so the window can always be brought back.
//
// The menu: the desktop opens it on its own gesture (usually a right click). Just before it
// opens, MenuAboutToShow is emitted so the owner can SetMenu entries that fit the moment (for
// instance "Show" or "Hide" after the window's state); a chosen entry is reported by its id
// through MenuEntryTriggered. Activated reports every click on the icon with Qt's reason; the
// owner decides what a double click does. The owner never opens the menu itself.
//
// Only the hand-over to the desktop (SystemTrayAvailable, ShowIcon, HideIcon, IconChanged,
// MenuChanged) is virtual; a test double answers availability and records what was shown,
// and reports clicks and chosen entries through the same checks as the real icon (see
// desktop/doubles/SystemTrayDouble.h). Owners make their tray through SystemTrayMaker, which
// a test replaces.
#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <memory>

#include "desktop/TrayMenuEntry.h"

class QMenu;

namespace desktop {

class SystemTray : public QObject {
    Q_OBJECT

public:
    explicit SystemTray(QObject* parent = nullptr);
    ~SystemTray() override;

    void SetIcon(const QIcon& icon);
    QIcon Icon() const { return m_icon; }
    void SetToolTip(const QString& text);
    QString ToolTip() const { return m_toolTip; }

    // The menu's entries in order (replacing the previous ones; they take effect at once,
    // also while the menu is opening).
    void SetMenu(const TrayMenu& entries);
    TrayMenu Menu() const { return m_menu; }

    // Whether the desktop has a tray now (it may come or go while the program runs).
    bool Available() const;

    // Shows the icon when the desktop has a tray and an icon picture is set; true when the icon
    // is shown afterwards. Hide() takes it away (nothing when it is not shown).
    bool Show();
    void Hide();
    // Whether the icon is shown on the desktop now.
    bool IsVisible() const { return m_visible; }

signals:
    // A click on the shown icon: QSystemTrayIcon::Trigger (single click), DoubleClick,
    // MiddleClick or Context (the menu gesture).
    void Activated(QSystemTrayIcon::ActivationReason reason);
    // The menu is about to open: the last moment to SetMenu.
    void MenuAboutToShow();
    // The entry with this id was chosen (only enabled entries that are not separators).
    void MenuEntryTriggered(int id);

protected:
    // Hand-overs to the desktop. QSystemTrayIcon::isSystemTrayAvailable.
    virtual bool SystemTrayAvailable() const;
    // Puts the icon on the desktop with the current picture, tool tip and menu.
    virtual void ShowIcon();
    // Takes the icon away.
    virtual void HideIcon();
    // The picture or the tool tip changed while the icon is shown.
    virtual void IconChanged();
    // The menu's entries changed while the icon is shown.
    virtual void MenuChanged();

    // What the desktop reports, passed through the object's checks: nothing is reported while
    // the icon is not shown; an entry is reported only when it is in the menu and choosable.
    // True when reported.
    bool ReportActivation(QSystemTrayIcon::ActivationReason reason);
    bool ReportMenuAboutToShow();
    bool ReportMenuEntry(int id);

private:
    void FillMenu();

    QIcon m_icon;
    QString m_toolTip;
    TrayMenu m_menu;
    bool m_visible = false;

    // The real icon and its menu, made when first shown.
    QSystemTrayIcon* m_trayIcon = nullptr;
    std::unique_ptr<QMenu> m_contextMenu;
};

}  // namespace desktop
