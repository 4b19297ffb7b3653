#pragma once
// Makes the long-lived windows and services of later parts of the program for the application
// object: the sign-in window, the main window, the shared device-tree model, the notification
// pop-up, the push message centre and the test-configuration dialog. Each answers the program's
// own window (LoginDlg, TestVersionConfigs, MainFrame, GroupTreeModel, MessageNotification,
// PushMessageCenter); tests install a factory of their own.
//
// GUI thread only. The caller owns what it gets.
class IMainWindow;
class INotificationPopup;
class QAbstractItemModel;
class QDialog;
class QObject;

namespace ZRLogic {
class IDeviceManager;
}

class AppWindowFactory {
public:
    virtual ~AppWindowFactory() = default;

    // The sign-in dialog (no parent, its own drag target); its exec result 1 means a successful
    // login.
    virtual QDialog* CreateLoginDlg();
    // The test-build server configuration dialog (no parent): a TestVersionConfigs. The sign-in
    // window and the settings dialog make it on first use and keep it in the application object.
    virtual QDialog* CreateTestVersionConfigs();
    // The main window (no parent), not yet shown.
    virtual IMainWindow* CreateMainWindow();
    // The one device-tree model over the device manager (no parent): a GroupTreeModel.
    virtual QAbstractItemModel* CreateGroupTreeModel(ZRLogic::IDeviceManager* pDeviceManager);
    // The desktop notification pop-up (no parent, hidden): a MessageNotification.
    virtual INotificationPopup* CreateMessageNotification();
    // The push message centre (no parent), observing the push and device managers.
    virtual QObject* CreatePushMessageCenter();

    // The installed factory, or the program's own.
    static AppWindowFactory& Current();
    // Installs `factory` (not owned; null restores the program's own); returns the one replaced.
    static AppWindowFactory* Install(AppWindowFactory* factory);
};
