#pragma once
// RealMonitor: the live-view page. The device tree (RealLeftBar) at the left, the split video
// window (QVideoWindow) with the live tool bar (RealBottomBar) under it at the right. The page
// decides in which window a channel opens, reads the channel, chooses the stream key, asks for
// a stream key or a device password when needed and hands the stream to its play engine
// RealPlayFunction, which keeps one RealPlayWndInfo_t per window (the page keeps no play state
// of its own: it copies a window's record out, changes it and stores it back).
//
// Reports of the players reach the page as queued signals of the engine, each with the
// stream generation of its window: a report of an earlier stream, or of a window that has no
// play request, is dropped. A window whose stream fails shows "Disconnected, click refresh"
// and is re-opened automatically past 1, 5, 10, 30 and 120 s from its latest failure (at most
// five times; a first picture or an open by the user starts the count afresh).
//
// Window actions (pause, stream type, PTZ pad, aspect, full-screen and stay-on-top modes, the
// bars' auto-hide, keeping the display awake, the window menu's commands), PTZ moves, drops,
// exchange, digital zoom and tours live in RealMonitorActions.cpp, RealMonitorModes.cpp,
// RealMonitorMenu.cpp and RealMonitorTour.cpp; their tables in LiveMenuRules, DigitalZoom and
// TourRules. The bar timer (50 ms), the keep-awake check (10 s) and the tour step read the
// program's clock (AppClock); tests call the slots at the times they choose.
//
// Threads: everything on the GUI thread, except OnLogicEvent and OnNotifyEvent, which run on
// the logic library's bus thread and only check the pending-request list under its lock and
// emit signals that the page's own queued connections carry to the GUI thread.
#include <QDate>
#include <QFrame>
#include <QList>
#include <QMutex>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "IZRLogicObserver.h"
#include "Monitor/LivePageBase.h"
#include "Monitor/RealMonitor/DeviceOperation.h"
#include "Monitor/RealMonitor/LiveMenuRules.h"
#include "Monitor/RealMonitor/RealRecordWndInfo.h"
#include "Monitor/RealMonitor/ReopenKeys.h"
#include "VideoWindow/ActiveType.h"
#include "ZRLogicRecords.h"

namespace Ui {
class RealMonitor;
}
class ConfirmDlg;
class FullScreenFocus;
class MessageTip;
class PTZBtns;
class PlayBackFunction;
class QDlgSkin;
class QMenu;
class QTimer;
class QVideoWindow;
class RealBottomBar;
class RealLeftBar;
class RealPlayFunction;
class RtspPasswordVerifyDlg;
class TourSetting;
class UnlockVideoDlg;
struct RealPlayWndInfo_t;

class RealMonitor : public LivePageBase, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    static constexpr int kWindowCount = 25;
    static constexpr int VIDEO_MODE = 0;

    explicit RealMonitor(QWidget* parent = nullptr);
    ~RealMonitor() override;

    // LivePageBase / ILiveView.
    bool HasOpenWnd() override;
    void PlayChannel(int64_t iChannelID) override;
    void ReLayoutVideo() override;
    void ResetPage() override;
    void SetLeftBarMode(int iMode) override;
    void SetPageActive(bool bActive) override;
    bool IsTourMode() const override;
    void ExitTourMode() override;
    void StopTour() override;
    void PlayChannelInWnd(int64_t iChannelID, int iWindowIndex, bool bSelectNext) override;
    void PlayAndTalk(int64_t iChannelID) override;

    // True when any window plays (its record at -1).
    bool HasPlayingWnd();
    // Opens the channels from the start window on (closing the windows that already show
    // one of them); with bOnlyEmpty only into empty cells. iMode -1 is the page mode; modes
    // 0 and 2 open only the online channels of a list of several.
    void DoPlayByChannelId(const std::vector<int64_t>& vecChannelID, bool bOnlyEmpty, int iStartWnd, int iMode);
    // Opens the channels one per window from iStartWnd on, the split growing to fit them.
    void DoPlaySelection(const std::vector<int64_t>& vecChannelID, int iStartWnd, bool bCloseAll, bool bAll);
    // The open road of one window (see the source); the channel id is the 32-bit value.
    void OpenVideo(int iWindowIndex, int iChannelId, int iStreamType, bool bAskKey, bool bAskDevicePwd,
                   bool bForce, bool bSelectNext, bool bReserved, bool bCallByAutoRetry);
    void CloseAllVideo();
    void UpdateBottomBar();
    void StopPlayAll();
    void PlaySingleChannel(int64_t iChannelID);
    // Channel online notices of the main window: the page waits for the player's own report.
    void SetChannelOnline(int64_t iChannelID, bool bOnline);
    // Windows and channels of a record-playback mode that live view never enters.
    void SaveWindowChannels();
    void RestoreWindowChannels();

    // Stay-on-top mode (window commands 1 and 2, leaving a tour): the grid and the bottom bar
    // cover the primary screen as frameless tool windows above the main window.
    void SetTopMode(bool bOn);
    // The aspect mode of a window (0 fill, 1 keep the picture's proportions, ...).
    void SetScaleMode(int iWindowIndex, int iMode);
    // One command of the window menu on the selected window (LiveMenuRules::Command).
    void OnMenuCommand(int iCommand);
    // Leaves full-screen mode, else stay-on-top mode.
    void ExitFullScreenMode();
    // The window menu's entries for a window in the page's present state, and a menu made of
    // them (each action's data is its command; the caller owns the menu).
    std::vector<LiveMenuRules::Entry> MenuEntries(int iWindowIndex) const;
    static QMenu* BuildMenu(const std::vector<LiveMenuRules::Entry>& entries);
    bool IsTouring() const { return m_bTouring; }
    bool IsFullScreen() const { return m_bFullScreen; }
    bool IsTopMode() const { return m_bTopMode; }

    // The page's parts, for its hosts and tests.
    QVideoWindow* VideoWindow() const;
    RealBottomBar* BottomBar() const;
    RealLeftBar* LeftBar() const;
    RealPlayFunction* Engine() const { return m_pRealPlayFunction; }
    UnlockVideoDlg* UnlockDialog() const { return m_pUnlockVideoDlg; }
    RtspPasswordVerifyDlg* PasswordDialog() const { return m_pRtspPasswordVerifyDlg; }
    PTZBtns* PtzPad() const { return m_pPTZBtns; }
    TourSetting* TourDialog() const { return m_pTourSetting; }
    ConfirmDlg* ExitTourDialog() const { return m_pExitTourDlg; }
    ConfirmDlg* TourTimeoutDialog() const { return m_pTourTimeoutDlg; }
    MessageTip* ModeTip() const { return m_pMessageTip; }
    QWidget* PlayArea() const;
    const QVector<int64_t>& TourChannels() const { return m_listTourChannel; }
    int TourIndex() const { return m_iTourIndex; }
    QTimer* TourTimer() const { return m_pTourTimer; }
    QTimer* BarTimer() const { return m_pBarTimer; }
    QTimer* VideoCheckTimer() const { return m_pVideoCheckTimer; }
    int64_t BarHideTime() const { return m_llBarHideTime; }
    // Windows waiting for an automatic re-open, in order.
    const std::vector<int>& RetryWindows() const { return m_vecRealRetryWindowNo; }
    bool IsRetryTimerActive() const;
    // The eleven state pictures, in their fixed order (null where a picture is missing).
    QPixmap* StatePicture(int iIndex) const;

    // Logic observer (bus thread).
    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

signals:
    void SignalOpenAlarmRecord(int64_t iChannelID);
    void SignalChannelSetting(int64_t iChannelID);
    void sgnBtnBuyCloud(QString strParam);
    void sgnBtnBuyUnlimit(int iWindowIndex, bool bFullScreen);
    void SignalGetZoomFocusValue(int64_t iChannelID, float fValue);
    void SignalGetUnlimitPlayWindow(std::vector<ZRLogic::UnlimitWindowInfo_t> vecWindowInfo);
    void SignalNotifyUnlimitExpire(int64_t lUserId, std::vector<int> vecWindowNums);
    void SignalQueryCloudRecordResponse(int iResult, int64_t iChannelId,
                                        std::vector<ZRLogic::CloudRecordInfo_t> vecRecord);
    void SignalQueryLocalRecordResponse(int iResult, int64_t iChannelId,
                                        std::vector<ZRLogic::LocalRecordInfo_t> vecRecord);
    void SignalUpdateRecordDate(int iResult, int64_t iChannleId, std::map<std::string, std::string> mapBitmap,
                                bool bCloud);
    void SignalUpdateAbility(QString strDeviceID, QString m_strCommand, int iNo, QString strRet);
    void SignalQuerySirenRep(int iRet, int64_t iChannelUID, int iSecTime, QString strClientLocalTime,
                             QString strWhiteLightOnOff);
    void SignalStartSirenRep(int iRet, int64_t iChannelUID, int iSecTime, QString strClientLocalTime);
    void SignalStopSirenRep(int iRet, int64_t iChannelUID);
    void SignalSetWhiteLightRep(int iRet, int64_t iChannelUID, bool bEnable);
    void SignalNotifySirenStatus(int64_t iChannelUID, bool bOn);
    void SignalNotifyWhiteLightStatus(int64_t iChannelUID, bool bOn);
    void SignalNotifyCameraStatus(int64_t iChannelUID, bool bOn);
    void SignalClearChannel();
    void SignalDeleteChannel(int64_t iChannelID);
    void SignalGetTransferEnable(QString strDeviceID, int iNo, QString strType, bool bEnable);

public slots:
    void OnViewCommon(QString strViewCmd, QString strParam);
    void OnSplitChanged(int iSplitType);
    void OnAcceptDropEvent(int iActiveType, QByteArray data) override;
    void OnRecDiskFull() override;

private slots:
    void OnChannelDblClicked(int64_t iChannelID);
    void OnTourBtnClicked();
    void OnFullScreen();
    void OnTimeOut();
    void OnVideoTimerCheck();
    void OnNotifyUnlimitExpire(int64_t lUserId, std::vector<int> vecWindowNums);
    void CloseWindowByUniqueId(std::vector<int64_t> vecChannel);
    void OnCloseVideo(int iWindowIndex);
    void OnCapture();
    void OnRecord(bool bOpen, int iWindowIndex = -1);
    void OnTalk(bool bOpen, int iWindowIndex = -1);
    void OnPTZ(bool bOpen);
    void OnSound(bool bOpen);
    void OnPause(bool bPause);
    void OnStreamTypeChange(int iStreamType);
    void OnPopupMenu(int iWindowIndex, int iXPos, int iYPos);
    void OnClick(int iWindowIndex, int iXPos, int iYPos);
    void OnPTZMove(int iDirection);
    void OnSelWndChanged();
    void OnVideoWindowEvent(int iWindowIndex, int iVideoState, bool bCallByAutoRetry = false);
    void OnSingleWindowEvent(int iWindowIndex, _ActiveType child_event, QVariant userData);
    void OnBtnBuyUnlimit(int iWindowIndex);
    void OnBtnBuyCloud(int iWindowIndex);
    void OnBtnOpenAlarm(int iWindowIndex);
    void OnMouseWheelEvent(int nWndNum, int nDelta);
    void OnDrawRegionMovelEvent(int nWndNum, QPoint delta);
    void OnChangeWndOrder(int iSrcWndIndex, int iDstWndIndex);
    void OnMessageTipHide();
    void OnTourTimeOut();
    void OnTourLimitTimeOut();
    void OnRealRetryTimeOut();
    void OnPlayerResult(int iWindowIndex, int iError, quint32 uGeneration);
    void OnSolutionChanged(int iWindowIndex, int iWidth, int iHeight, quint32 uGeneration);
    void OnReceiveData(int iWindowIndex, int iLen, quint32 uGeneration);
    void OnPlaybackIvs(int iWindowIndex, QByteArray payload, long lType, long lLen, long lRealLen,
                       quint32 uGeneration);
    void OnPlayBegan(int iWindowIndex, quint32 uGeneration);
    void OnTalkResult(int iError);
    void OnSetFocus();
    void OnClearChannel();
    void OnDeleteChannel(int64_t iChannelID);
    void OnStopRecord(int iIndex);
    void OnBeginTour(int iSplitNum, int iIntervalTime);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* object, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    bool GetInfo(int iWindowIndex, RealPlayWndInfo_t* pInfo) const;
    void SetInfo(int iWindowIndex, const RealPlayWndInfo_t& info);
    // True when a report of generation uGeneration still concerns the window's stream.
    bool IsCurrentReport(int iWindowIndex, quint32 uGeneration) const;
    // Arms or moves on the automatic re-open of a window that now shows "click refresh".
    void ArmRetry(int iWindowIndex);
    void ResetRetry(int iWindowIndex, const char* szWhy);
    // The six ability flags of a channel into a record.
    static void FillAbilities(int64_t iChannelID, RealPlayWndInfo_t* pInfo);
    // A prompt of the open road: dims the main window unless in full screen, runs it, gives the
    // focus back to the video window 50 ms later. Returns the run's result.
    int RunPrompt(QDlgSkin* pDialog);
    void ShowFailedStart(int iWindowIndex, int64_t iChannelID, int iStreamType, const QString& strTitle);
    void LoadStatePictures();
    // Full-screen and stay-on-top modes: the grid becomes a frameless tool window over the
    // primary screen (the whole screen, or the geometry given), the bottom bar its child along
    // its bottom edge; and back into the page.
    void EnterScreenMode(const QRect& screen);
    void LeaveScreenMode();
    void ShowModeTip(const QString& strText, const QRect& screen);
    void SetTopMost(bool bTopMost);
    // Shows or hides the PTZ pad; hiding it ends a held move.
    void ShowPtzPad(bool bShow);
    // Whether the grid's selected window has PTZ open (the pad shows for it).
    bool SelectedPtzOpen() const;
    // A held PTZ move that ends without a release (pad hidden, selection moved, page left)
    // is stopped on the window that was moving.
    void EndPtzMove();
    void SendPtzMove(int iWindowIndex, int iDirection);
    // The display region of a window: kept in its record, handed to the engine and the cell.
    void ApplyDisplayRegion(int iWindowIndex, const RealPlayWndInfo_t::Region& region);
    // A window that plays a picture of known size with a region, and its cell's picture
    // rectangle on the screen; false (logged when the record is broken) otherwise.
    bool ZoomableWindow(int iWindowIndex, const char* szFunction, RealPlayWndInfo_t* pInfo, QRect* pDraw) const;
    // Closes a window. A tour that empties a window for a short page keeps its keys (a device
    // password typed there opens the channel again when the tour brings it back) until it ends.
    void CloseVideo(int iWindowIndex, bool bKeepKeys);
    // Tour state off: timer, list, close buttons, the keys of the windows the tour left empty;
    // top mode is left by the callers.
    void EndTour();
    void ConnectLogic();
    void DisconnectLogic();

    Ui::RealMonitor* ui = nullptr;
    int m_iPageMode = VIDEO_MODE;
    RealPlayFunction* m_pRealPlayFunction = nullptr;
    // A record-play engine of the page's own; the live view never plays records through it.
    PlayBackFunction* m_pPlayBackFunction = nullptr;
    UnlockVideoDlg* m_pUnlockVideoDlg = nullptr;
    RtspPasswordVerifyDlg* m_pRtspPasswordVerifyDlg = nullptr;
    PTZBtns* m_pPTZBtns = nullptr;
    TourSetting* m_pTourSetting = nullptr;
    ConfirmDlg* m_pTourTimeoutDlg = nullptr;
    ConfirmDlg* m_pExitTourDlg = nullptr;
    MessageTip* m_pMessageTip = nullptr;
    FullScreenFocus* m_pScreenFocus = nullptr;  // the keyboard in full-screen and stay-on-top mode
    bool m_bFullScreen = false;
    bool m_bTopMode = false;
    // The pad was hidden in stay-on-top mode while the main window was minimised or the program
    // had no active window: it shows again, for the selected window, once the program is active.
    bool m_bPtzPadAway = false;
    int m_iSelWndIndex = 0;
    int m_iTourIndex = 0;
    QVector<int64_t> m_listTourChannel;
    QList<int> m_listTourEmptied;  // windows the running tour closed and has not filled since
    QTimer* m_pTourTimer = nullptr;
    QTimer* m_pTourLimitTimer = nullptr;
    QTimer* m_pBarTimer = nullptr;
    int64_t m_llBarHideTime = 0;
    QPoint m_ptLastCursor;
    int m_iRealPlaySplit = 4;
    int m_iCloudRecSplit = 4;
    int m_iDevRecSplit = 4;
    int m_iTourSplitNum = 4;
    std::vector<QPixmap*> m_vecStatePictures;
    bool m_bPageActive = false;
    QTimer* m_pVideoCheckTimer = nullptr;
    QTimer* m_pRealRetryTimer = nullptr;
    std::vector<int> m_vecRealRetryWindowNo;
    // The typed keys the windows last opened their channels with, for re-opens without prompts.
    ReopenKeys m_reopenKeys;
    QList<int> m_listRequestId;
    QMutex m_mutexRequest;
    std::map<int, int64_t> m_mapSavedChannel;
    std::map<int, RealRecordWndInfo_t> m_mapCloudWndInfo;
    std::map<int, RealRecordWndInfo_t> m_mapDevWndInfo;
    bool m_bTouring = false;
    bool m_bObserving = false;
    // The window a held PTZ direction moves (-1: none), and the operation form it is sent in.
    int m_iPtzMoveWnd = -1;
    DeviceOperation m_deviceOperation;
    // The display was asked to stay on (released when the page goes).
    bool m_bAwakeAsked = false;
    // The grid's window flags inside the page.
    Qt::WindowFlags m_videoFlags;};
