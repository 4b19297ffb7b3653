#pragma once
// What the application core, the dialog kit, the notification pop-up and the push centre ask of
// the main window (MainFrame implements it), so that the shared widgets of client/Common depend on
// this seam, not on the main window's class. The application object owns the main window through
// this interface and deletes it at shutdown. GUI thread only.
//
// The defaults below serve the test windows that stand in for the main window. The program's
// window, MainFrame (made by AppWindowFactory::CreateMainWindow), overrides every one of them:
// OnClose, SetTopMost, GetTabCount, CheckDownloadTasks, GetVersionUpdateDlg, AddAlarmMessage(s),
// PushSilenceMessage and ConnectNotification do their work there; GetPlayMode answers 0 there
// too; OnShowMyFriend, OnShowDeviceAdd, OnShowVeskStore, PlayChannels, NotifyNewMessage,
// SetChannelOnline, SetUpgradeStatus and SetSdState have no effect in this system, and
// MainFrame's overrides say so by doing nothing too.
#include <QList>
#include <QString>
#include <cstdint>

#include "Common/Notify/MessageInfo.h"

class ILiveView;
class MessageNotification;
class QWidget;
class VersionUpdateDlg;

class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    // The window itself (parent of the forced-logout notice and of the login-mode prompts).
    virtual QWidget* Widget() = 0;
    // Ends the session for a logout: clears the remembered login, sets the restart flag of the
    // application object and leaves the event loop.
    virtual void OnLogout() = 0;
    // Leaves the event loop (when the program's application object is set).
    virtual void OnQuit() = 0;
    // Ends the program as the title bar's exit does (signs out first where it can).
    virtual void OnClose() { OnQuit(); }
    // The live-view page of the monitor module; null when there is none (yet).
    virtual ILiveView* GetRealMonitor() = 0;
    // The title bar: whether it is enabled, and enabling it again (the SOS and call dialogs).
    virtual bool IsTitleBarEnabled() const = 0;
    virtual void SetTitleBarEnabled(bool bEnabled) = 0;
    // Stay-on-top band: true puts the window in it when its own stay-on-top setting is on,
    // false takes it out (full-screen video and stay-on-top views pass false while they are up,
    // true when they leave). Never moves or resizes the window. Does nothing by default;
    // MainFrame moves itself in and out of the band.
    virtual void SetTopMost(bool bTopMost) { (void)bTopMost; }
    // The number of module tabs, the workbench included (a window without modules has one;
    // MainFrame counts its tab bar).
    virtual int GetTabCount() const { return 1; }
    // Asks the record-playback page whether running downloads are to be kept (the user refused
    // to end them): true means the caller must not go on. False without such a page (MainFrame
    // asks its monitor's playback page).
    virtual bool CheckDownloadTasks() { return false; }
    // How the live view opens what the device tree's menu plays (0: into the current grid, as
    // MainFrame answers too).
    virtual int GetPlayMode() const { return 0; }
    // The device tree's "play these channels" (window -1 and the values 1 and 0 from the live
    // view's left bar). No effect in this system: MainFrame's override does nothing too.
    virtual void PlayChannels(const QList<int64_t>& channels, int iWndNo, int, int) { (void)channels, (void)iWndNo; }
    // The update prompt the main window keeps while an update is on offer (the settings dialog's
    // "check update" shows it); null when there is none. MainFrame answers its own.
    virtual VersionUpdateDlg* GetVersionUpdateDlg() const { return nullptr; }
    // What embedded pages ask of the main window: the friends page, adding a device (from the
    // left bar or not), the store. They have no effect: MainFrame's overrides do nothing too.
    virtual void OnShowMyFriend() {}
    virtual void OnShowDeviceAdd(bool /*bOpenFromLeftBar*/) {}
    virtual void OnShowVeskStore() {}

    // What the notification pop-up and the push centre hand on (nothing by default): an alarm
    // for the alarm page, a new system (true) or friend message, a silent push's alert text, a
    // channel's online state, a device's upgrade state, a storage card's state text. MainFrame
    // passes alarms and silent pushes to its monitor page; the other four have no effect there.
    virtual void AddAlarmMessage(const MessageInfo_t& msg) { (void)msg; }
    // Alarms that arrived together, in their order (by default one by one).
    virtual void AddAlarmMessages(const QList<MessageInfo_t>& msgs)
    {
        for (const MessageInfo_t& msg : msgs)
            AddAlarmMessage(msg);
    }
    virtual void NotifyNewMessage(bool bSystem) { (void)bSystem; }
    virtual void PushSilenceMessage(QString strJson) { (void)strJson; }
    virtual void SetChannelOnline(int64_t iChannelId, bool bOnline) { (void)iChannelId, (void)bOnline; }
    virtual void SetUpgradeStatus(int64_t iId, bool bStatus) { (void)iId, (void)bStatus; }
    virtual void SetSdState(QString strText) { (void)strText; }
    // The pop-up's requests (update, friend requests, message details, alarm records, live
    // video and talk) are its signals: the main window connects them to itself here, and its
    // own signal for clearing unanswered friend requests to the pop-up. Called once by the
    // pop-up as it is made. Connects nothing by default; MainFrame connects them.
    virtual void ConnectNotification(MessageNotification* popup) { (void)popup; }
};
