/*
 * Builds each window or service without a parent and hands it out through a base type, so callers
 * depend on the interface alone. They reach the factory through Current, which prefers the one set
 * by Install.
 */
#include "MainFrame/AppWindowFactory.h"

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeModel.h"
#include "Common/Notify/MessageNotification.h"
#include "Common/Notify/PushMessageCenter.h"
#include "MainFrame/LoginDlg.h"
#include "MainFrame/MainFrame.h"
#include "System/TestVersionConfigs.h"

namespace {

// Null selects the built-in factory. An installed one must stay alive until another Install call
// replaces it.
AppWindowFactory* g_installed = nullptr;

}  // namespace

QDialog* AppWindowFactory::CreateLoginDlg()
{
    auto* dialog = new LoginDlg(nullptr);
    dialog->SetMoveTarget(dialog, true);
    return dialog;
}

QDialog* AppWindowFactory::CreateTestVersionConfigs()
{
    return new TestVersionConfigs(nullptr);
}

IMainWindow* AppWindowFactory::CreateMainWindow()
{
    return new MainFrame(nullptr);
}

QAbstractItemModel* AppWindowFactory::CreateGroupTreeModel(ZRLogic::IDeviceManager* pDeviceManager)
{
    return new GroupTreeModel(pDeviceManager, nullptr);
}

INotificationPopup* AppWindowFactory::CreateMessageNotification()
{
    return new MessageNotification(nullptr);
}

QObject* AppWindowFactory::CreatePushMessageCenter()
{
    return new PushMessageCenter(nullptr);
}

AppWindowFactory& AppWindowFactory::Current()
{
    static AppWindowFactory own;
    return g_installed ? *g_installed : own;
}

AppWindowFactory* AppWindowFactory::Install(AppWindowFactory* factory)
{
    // Handed back so that a caller can restore it: pass the returned pointer to a later Install.
    AppWindowFactory* previous = g_installed;
    g_installed = factory;
    return previous;
}
