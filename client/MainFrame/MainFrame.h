#pragma once
// MainFrame: the one main window, made after a successful sign-in and kept until the user quits
// or logs out. From top to bottom inside a background widget: the title bar, the tab bar of
// opened modules (the first tab, the workbench, can never be closed) and the current tab's
// page: the workbench or the monitor module. It keeps the module tabs and the push
// registrations that follow them, runs the organisation change, the tray icon and its menu, the
// close, quit and logout sequences, a free-space check every 30 minutes and the start-up version
// check; it draws its own frame (rounded corners, the title band, edge resizing) and offers the
// other windows their entry points (pages of the monitor module, alarms, the stay-on-top band).
//
// Threads: OnLogicEvent runs on the user manager's bus thread; it only takes its own logout
// numbers out of the pending list under m_mutex and hands the rest to the GUI thread (the
// refreshed application list travels with the queued call and is applied there). Everything
// else runs on the GUI thread.
#include <QIcon>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>
#include <cstdint>
#include <functional>
#include <memory>

#include "Common/Notify/MessageInfo.h"
#include "Common/QDlgSkin.h"
#include "IZRLogicObserver.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/MainFrameDiskCheck.h"
#include "Monitor/LivePageBase.h"
#include "desktop/TrayMenuEntry.h"

class AlarmPageBase;
class Monitor;
class OperatePlatform;
class PlaybackPageBase;
class QMouseEvent;
class QPushButton;
class QTabBar;
class QTimer;
class SystemSetting;
class TitleBarWidget;
class VersionUpdateDlg;

namespace desktop {
class SystemTray;
}
namespace ZRLogic {
struct CorpInfo_t;
}

class MainFrame : public QDlgSkin, public IMainWindow, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    static constexpr int kDiskCheckInterval = 1800000;  // 30 minutes
    static constexpr int kDisplayChangeDelay = 1000;
    static constexpr const char* kMonitorIcon = "./Skin/theme1/common/monitor.png";
    static constexpr const char* kWorkbenchIcon = "./Skin/theme1/common/operatePlatform.svg";
    static constexpr const char* kTrayIcon = "./Skin/theme1/main/vesk.ico";
    static constexpr const char* kTitlePicture = "./Skin/theme1/common/bgTitle.png";
    // Tray commands (the menu entries' ids).
    enum TrayCommand { kTrayShow = 1, kTrayHide = 2, kTrayExit = 3 };

    explicit MainFrame(QWidget* parent = nullptr);
    ~MainFrame() override;

    // ---- IMainWindow ----
    QWidget* Widget() override { return this; }
    LivePageBase* GetRealMonitor() override;
    bool IsTitleBarEnabled() const override;
    void SetTitleBarEnabled(bool bEnabled) override;
    // Into the stay-on-top band only when asked and the user chose stay-on-top.
    void SetTopMost(bool bTop) override;
    int GetTabCount() const override;
    bool CheckDownloadTasks() override;
    void OnShowMyFriend() override {}
    void OnShowMyShare() {}
    void OnShowDeviceAdd(bool) override {}
    void OnShowVeskStore() override {}

    // ---- Entry points of other windows (no effect where noted) ----
    PlaybackPageBase* GetPlayback();
    AlarmPageBase* GetAlarmMessage();
    QWidget* GetLeftBar() { return nullptr; }
    VersionUpdateDlg* GetVersionUpdateDlg() const override { return m_pVersionUpdateDlg; }
    void PushSilenceMessage(QString strJson) override;
    void AddAlarmMessage(const MessageInfo_t& msg) override;
    void AddAlarmMessages(const QList<MessageInfo_t>& msgs) override;
    void SetChannelOnline(int64_t, bool) override {}
    void SetUpgradeStatus(int64_t, bool) override {}
    void SetSdState(QString) override {}
    void NotifyNewMessage(bool) override {}
    void ConnectNotification(MessageNotification* popup) override;
    int GetPlayMode() const override { return 0; }
    void PlayChannels(const QList<int64_t>&, int, int, int) override {}

    // ---- Module tabs ----
    // Adds a tab for the page (or selects the one it has); its index, -1 without a tab bar.
    int AddModuleTab(QWidget* page, const QIcon& icon, const QString& title);
    int FindTab(QWidget* page) const;
    void ShowTabPage(int iIndex);

    // ---- Frame ----
    void LayoutChildren();
    static void SetRoundMask(QWidget* widget, int xRadius, int yRadius);
    void HandleEdgeMouse(QMouseEvent* event);
    void SetResizeCursor(int region);
    QSize BaseSize() const { return QSize(m_iBaseWidth, m_iBaseHeight); }
    int ResizeRegion() const { return m_iResizeRegion; }
    bool IsTopMost() const { return m_bTopMost; }

    // ---- The tray menu as it would open now ----
    desktop::TrayMenu TrayMenuEntries() const;
    void RunTrayCommand(int iCommand);

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

    // ---- Seams for tests (the program leaves them alone) ----
    // The work area of the screen (null: the default screen, else the screen holding the widget).
    void SetWorkAreaSource(std::function<QRect(const QWidget*)> source);
    // Leaving the event loop (QCoreApplication::exit by default).
    void SetExitLoop(std::function<void(int)> exitLoop);
    void SetDiskProbes(const MainFrameDiskCheck::Probes& probes);
    QTimer* DisplayChangeTimer() const { return m_pDisplayTimer; }
    QTimer* DiskTimer() const { return m_pDiskTimer; }
    desktop::SystemTray* SystemTray() const { return m_pSystemTray; }
    QTabBar* TabBar() const { return m_pTabBar; }
    Monitor* MonitorPage() const { return m_pMonitor; }
    OperatePlatform* Workbench() const { return m_pOperatePlatform; }
    QWidget* CurrentPage() const { return m_pCurrentWidget; }
    QMap<int, QString> TabAppIds() const { return m_mapTabAppId; }
    SystemSetting* GetSystemSetting() const { return m_pSystemSetting; }

    TitleBarWidget* m_pTitleBarWidget = nullptr;

Q_SIGNALS:
    void SignalQuit();
    void SignalRefreshAppListResponse(QString strCorpId);
    void SignalRecDiskFull();
    void SignalClearNotDealFriend();

public Q_SLOTS:
    void OnOpenModule(QString strAppId);
    void OnTabCurrentChanged(int iIndex);
    void OnTabCloseRequested();
    void OnCorpChanged(QString strCorpId);
    void OnCorpInit(QString strCorpId);
    void OnRefreshMiniAppList();
    void OnRefreshAppListResponse(QString strCorpId);
    void OnClose() override;
    void OnQuit() override;
    void OnLogout() override;
    void OnMinToSystemTray();
    void OnSystemTrayActivated(QSystemTrayIcon::ActivationReason iReason);
    void OnDiskChecker();
    void OnShowUpdateVersion(bool bSuccess, bool bNewVersion, bool bForceUpdate);
    void OnShowSystemConfig();
    void OnShowAppIcon(QString strAppId, QString strPath);

    void ResizeMainFrame();
    void OnTop(bool bTop);
    void OnMin();
    void OnMax();
    void OnNormal();

    void OnAcceptFriendRequest(int64_t iMsgId);
    // The pop-up's new-version button: the main window comes back with the update prompt.
    void OnShowUpdateDlg();
    void OnRejectFriendRequest(int64_t iMsgId);
    void OnGetUserMessage(int64_t iMsgId);
    void OnShowMessageDetail(int64_t, QString, QString, int) {}
    void OnQueryAlarmRecord(MessageInfo_t stuAlarmMsg);
    void OnRealVideoByAlarm(MessageInfo_t stuAlarmMsg);
    void OnVideoTalkByAlarm(MessageInfo_t) {}
    void OnShowUnlimitedPlayService(int, bool) {}

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    // The refreshed application list of an organisation, applied on the GUI thread.
    void ApplyAppList(const std::shared_ptr<const ZRLogic::CorpInfo_t>& update);
    void Restore();
    void Leave(int iCode);
    void WatchScreens();
    void OnDisplayChanged();
    QRect WorkArea(const QWidget* window) const;

    QWidget* m_pWgtBG = nullptr;
    QTabBar* m_pTabBar = nullptr;
    QWidget* m_pCurrentWidget = nullptr;
    OperatePlatform* m_pOperatePlatform = nullptr;
    Monitor* m_pMonitor = nullptr;
    VersionUpdateDlg* m_pVersionUpdateDlg = nullptr;
    SystemSetting* m_pSystemSetting = nullptr;
    desktop::SystemTray* m_pSystemTray = nullptr;
    QTimer* m_pDiskTimer = nullptr;
    int m_iDiskCheckInterval = kDiskCheckInterval;
    QList<int> m_listRequestSeq;
    QMutex m_mutex;
    QMap<int, QString> m_mapTabAppId;
    bool m_bTopMost = false;
    QMap<QWidget*, QPushButton*> m_mapTabCloseBtn;

    // Frame.
    bool m_bLeftPressed = false;
    QPoint m_ptPress;
    QPoint m_ptPressToBottomRight;
    int m_iResizeRegion = 0;
    int m_iBaseWidth = 0;
    int m_iBaseHeight = 0;
    QTimer* m_pDisplayTimer = nullptr;

    // Set once the window closes itself (quit or logout): its own close passes.
    bool m_bEnding = false;
    std::function<QRect(const QWidget*)> m_fnWorkArea;
    std::function<void(int)> m_fnExitLoop;
    MainFrameDiskCheck::Probes m_diskProbes;
};
