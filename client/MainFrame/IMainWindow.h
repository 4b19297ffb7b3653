#pragma once
// What the application core and the dialog kit ask of the main window (MainFrame implements
// it). The application object owns the main window through this interface and deletes it at
// shutdown. GUI thread only.
class ILiveView;
class QWidget;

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
    // true when they leave). Never moves or resizes the window. Does nothing by default.
    virtual void SetTopMost(bool bTopMost) { (void)bTopMost; }
    // The number of module tabs, the workbench included (a window without modules has one).
    virtual int GetTabCount() const { return 1; }
    // Asks the record-playback page whether running downloads are to be kept (the user refused
    // to end them): true means the caller must not go on. False without such a page.
    virtual bool CheckDownloadTasks() { return false; }
    // What embedded pages ask of the main window: the friends page, adding a device (from the
    // left bar or not), the store. Nothing until the main window offers them.
    virtual void OnShowMyFriend() {}
    virtual void OnShowDeviceAdd(bool /*bOpenFromLeftBar*/) {}
    virtual void OnShowVeskStore() {}
};
