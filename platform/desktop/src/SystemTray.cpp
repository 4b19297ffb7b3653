/*
 * Keeps a tray icon with a context menu in step with stored settings. The setters store the icon,
 * tooltip and entries at any time and touch the real icon only while it is visible; Show builds
 * the Qt objects and applies what was stored. Events from Qt come back through the Report methods,
 * which emit this class's signals only while the tray is shown.
 */
#include "desktop/SystemTray.h"

#include <QAction>
#include <QMenu>

namespace desktop {

SystemTray::SystemTray(QObject* parent) : QObject(parent)
{
    // Activated may reach its receivers queued.
    qRegisterMetaType<QSystemTrayIcon::ActivationReason>("QSystemTrayIcon::ActivationReason");
}

SystemTray::~SystemTray()
{
    // The icon goes before its menu, so the desktop never holds a deleted menu.
    delete m_trayIcon;
    m_trayIcon = nullptr;
}

void SystemTray::SetIcon(const QIcon& icon)
{
    m_icon = icon;
    if (m_visible)
        IconChanged();
}

void SystemTray::SetToolTip(const QString& text)
{
    m_toolTip = text;
    if (m_visible)
        IconChanged();
}

void SystemTray::SetMenu(const TrayMenu& entries)
{
    m_menu = entries;
    if (m_visible)
        MenuChanged();
}

bool SystemTray::Available() const
{
    return SystemTrayAvailable();
}

bool SystemTray::Show()
{
    if (m_visible)
        return true;
    // Fails without an icon or a tray, and leaves m_visible false, so the caller may try again
    // later.
    if (m_icon.isNull() || !SystemTrayAvailable())
        return false;
    // Set before the icon appears, as the Report methods drop any event that arrives while it is
    // false.
    m_visible = true;
    ShowIcon();
    return true;
}

void SystemTray::Hide()
{
    if (!m_visible)
        return;
    // Cleared first, so events that arrive while the icon is going away are dropped.
    m_visible = false;
    HideIcon();
}

bool SystemTray::ReportActivation(QSystemTrayIcon::ActivationReason reason)
{
    if (!m_visible)
        return false;
    emit Activated(reason);
    return true;
}

bool SystemTray::ReportMenuAboutToShow()
{
    if (!m_visible)
        return false;
    emit MenuAboutToShow();
    return true;
}

bool SystemTray::ReportMenuEntry(int id)
{
    if (!m_visible)
        return false;
    // Looks the id up in the current entries, because the action that fired may belong to a menu
    // that SetMenu has since replaced. An entry that is gone or can no longer be chosen is not
    // reported.
    for (const TrayMenuEntry& entry : qAsConst(m_menu)) {
        if (entry.id == id && entry.Choosable()) {
            emit MenuEntryTriggered(id);
            return true;
        }
    }
    return false;
}

bool SystemTray::SystemTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTray::ShowIcon()
{
    // The icon and its menu are made on the first Show and kept through Hide, so the connections
    // are made only once.
    if (!m_trayIcon) {
        m_contextMenu = std::make_unique<QMenu>();
        m_contextMenu->setObjectName(QStringLiteral("SystemTrayMenu"));
        connect(m_contextMenu.get(), &QMenu::aboutToShow, this, [this] { ReportMenuAboutToShow(); });
        m_trayIcon = new QSystemTrayIcon(this);
        connect(m_trayIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { ReportActivation(reason); });
        m_trayIcon->setContextMenu(m_contextMenu.get());
    }
    // The entries may have changed while the icon was hidden, when SetMenu only stored them.
    FillMenu();
    m_trayIcon->setIcon(m_icon);
    m_trayIcon->setToolTip(m_toolTip);
    m_trayIcon->show();
}

void SystemTray::HideIcon()
{
    if (m_trayIcon)
        m_trayIcon->hide();
}

void SystemTray::IconChanged()
{
    if (!m_trayIcon)
        return;
    m_trayIcon->setIcon(m_icon);
    m_trayIcon->setToolTip(m_toolTip);
}

void SystemTray::MenuChanged()
{
    FillMenu();
}

void SystemTray::FillMenu()
{
    if (!m_contextMenu)
        return;
    // The entries may change while the menu opens or while one of its actions is being
    // triggered, so the old actions go later rather than at once.
    const QList<QAction*> old = m_contextMenu->actions();
    for (QAction* action : old) {
        m_contextMenu->removeAction(action);
        // Only actions that the menu owns are deleted; one with another parent is merely taken
        // out.
        if (action->parent() == m_contextMenu.get())
            action->deleteLater();
    }
    for (const TrayMenuEntry& entry : qAsConst(m_menu)) {
        if (entry.separator) {
            m_contextMenu->addSeparator();
            continue;
        }
        QAction* action = m_contextMenu->addAction(entry.text);
        action->setEnabled(entry.enabled);
        action->setData(entry.id);
        // The handler gets a copy of the id, since the entry itself goes away when SetMenu
        // replaces the list.
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { ReportMenuEntry(id); });
    }
}

}  // namespace desktop
