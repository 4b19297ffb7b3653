/*
 * Runs the live view page: a grid of video windows with a device tree beside it and a button bar
 * below. Clicks and drops become calls on RealPlayFunction, which keeps one record for each
 * window; the page reads a record, changes its copy and writes it back, then sets the grid and the
 * bar to match. Events from the device, monitor and record managers arrive on another thread and
 * are only turned into signals there, so that the work is done on the GUI thread. The page
 * registers as an observer once its parts exist and withdraws before they are destroyed.
 */
#include "Monitor/RealMonitor/RealMonitor.h"

#include <QDataStream>
#include <algorithm>
#include <QEvent>
#include <QMutexLocker>
#include <QTimer>

#include "Common/ConfirmDlg.h"
#include "Common/DesktopServices.h"
#include "Common/FullScreenFocus.h"
#include "Common/MessageTip.h"
#include "Common/QCommon.h"
#include "Common/QDlgSkin.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "DeviceManagerEvents.h"
#include "MainFrame/QGRTClientApp.h"
#include "MonitorManager/IMonitorManager.h"
#include "MonitorManagerEvents.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/RealMonitor/LiveViewRules.h"
#include "Monitor/RealMonitor/PTZBtns.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "Monitor/RealMonitor/TourSetting.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "RecordManager/IRecordManager.h"
#include "RecordManagerEvents.h"
#include "System/QSystem.h"
#include "VideoWindow/QVideoWindow.h"
#include "desktop/KeepAwake.h"
#include "ui_RealMonitor.h"
#include "vtl/DPrintLog.h"

namespace {

const char* const kStatePictures[] = {
    "./Skin/theme1/main/LOGO.png",          "./Skin/theme1/realplay/video_refresh.png",
    "./Skin/theme1/playback/noRecord.png",  "./Skin/theme1/playback/noRight.png",
    "./Skin/theme1/playback/neworkAbnormal.png", "./Skin/theme1/playback/none.png",
    "./Skin/theme1/realplay/video_replay.png",   "./Skin/theme1/realplay/video_lock.png",
    "./Skin/theme1/realplay/cover.png",     "./Skin/theme1/realplay/rtspLock.png",
    "./Skin/theme1/realplay/video_offline.png",
};

}  // namespace

// Builds the page in the order its parts need each other: form, grid, timers, player, dialogs,
// then the managers. The bar is filled at the end, because reading a window's record goes through
// m_pRealPlayFunction.
RealMonitor::RealMonitor(QWidget* parent) : LivePageBase(parent), ui(new Ui::RealMonitor)
{
    QSystem* system = QSystem::Instance();
    m_iRealPlaySplit = system->RealPlaySplit;
    m_iCloudRecSplit = system->CloudRecSplit;
    m_iDevRecSplit = system->DevRecSplit;

    ui->setupUi(this);
    ui->leftbar->SetTreeMode(0);

    connect(ui->leftbar, &RealLeftBar::SignalViewCommon, this, &RealMonitor::OnViewCommon);
    connect(ui->leftbar, &RealLeftBar::SignalDoubleChannel, this, &RealMonitor::OnChannelDblClicked);
    connect(ui->leftbar, &RealLeftBar::SignalBtnTourClicked, this, &RealMonitor::OnTourBtnClicked);
    connect(ui->bottombar, &RealBottomBar::SignalFullScreen, this, &RealMonitor::OnFullScreen);
    connect(ui->bottombar, &RealBottomBar::SignalSplitChanged, this, &RealMonitor::OnSplitChanged);
    connect(ui->bottombar, &RealBottomBar::SignalCapture, this, &RealMonitor::OnCapture);
    // The bar's signal names no window, so the slot gets -1 in its place; the talk button below
    // does the same.
    connect(ui->bottombar, &RealBottomBar::SignalRecord, this, [this](bool bOpen) { OnRecord(bOpen, -1); });
    connect(ui->bottombar, &RealBottomBar::SignalTalk, this, [this](bool bOpen) { OnTalk(bOpen, -1); });
    connect(ui->bottombar, &RealBottomBar::SignalPTZ, this, &RealMonitor::OnPTZ);
    connect(ui->bottombar, &RealBottomBar::SignalPause, this, &RealMonitor::OnPause);
    connect(ui->bottombar, &RealBottomBar::SignalSound, this, &RealMonitor::OnSound);
    connect(ui->bottombar, &RealBottomBar::SignalSteamTypeChanged, this, &RealMonitor::OnStreamTypeChange);

    LoadStatePictures();

    // Each window starts with dragging off and in state 3, the same state CloseVideo gives a
    // window it has closed.
    for (int i = 0; i < kWindowCount; ++i) {
        ui->videoWindow->SetWndDragEnable(i, false);
        ui->videoWindow->SetVideoState(i, 3, QString());
    }

    connect(ui->videoWindow, &QVideoWindow::SignalCloseVideo, this, &RealMonitor::OnCloseVideo);
    connect(ui->videoWindow, &QVideoWindow::sgnMousePressEvent, this, &RealMonitor::OnClick);
    connect(ui->videoWindow, &QVideoWindow::SignalVideoEvent, this,
            [this](int iWindowIndex, int iVideoState) { OnVideoWindowEvent(iWindowIndex, iVideoState, false); });
    connect(ui->videoWindow, &QVideoWindow::sgnSingleWindowEvent, this, &RealMonitor::OnSingleWindowEvent);
    // The grid reports the bytes first and the kind second, while the slot takes them the other
    // way round; the lambda swaps them.
    connect(ui->videoWindow, &QVideoWindow::sgnAcceptDropEvent, this,
            [this](QByteArray bytes, int iKind) { OnAcceptDropEvent(iKind, bytes); });
    connect(ui->videoWindow, &QVideoWindow::sgnBtnOpenAlarm, this, &RealMonitor::OnBtnOpenAlarm);
    connect(ui->videoWindow, &QVideoWindow::sgnChangeWndOrder, this, &RealMonitor::OnChangeWndOrder);
    connect(ui->videoWindow, &QVideoWindow::SignalSelWndChanged, this, &RealMonitor::OnSelWndChanged);
    connect(ui->videoWindow, &QVideoWindow::SignalStopRecord, this, &RealMonitor::OnStopRecord);
    // The window menu runs after the press has been handled (as the playback page's does); the
    // wheel zooms. A drag inside a cell is never reported (window dragging is off), so the pan
    // handler stays unconnected.
    connect(ui->videoWindow, &QVideoWindow::sgnRClick, this, &RealMonitor::OnPopupMenu, Qt::QueuedConnection);
    connect(ui->videoWindow, &QVideoWindow::sgnOnMouseWheel, this, &RealMonitor::OnMouseWheelEvent);
    // Read while the grid still sits in the form, so these are the flags of the embedded grid and
    // not those of a top-level window.
    m_videoFlags = ui->videoWindow->windowFlags();

    installEventFilter(this);
    ui->bottombar->installEventFilter(this);
    ui->videoWindow->installEventFilter(this);
    ui->playArea->installEventFilter(this);

    // The bar timer runs every 50 ms and the video check every 10 seconds, both from the start.
    // The tour, tour limit and retry timers are only created and connected here. Timeouts come
    // through the event loop, so starting a timer ahead of the objects below does not make its
    // slot run before they are built.
    m_pBarTimer = new QTimer(this);
    connect(m_pBarTimer, &QTimer::timeout, this, &RealMonitor::OnTimeOut);
    m_pBarTimer->start(50);
    m_pVideoCheckTimer = new QTimer(this);
    m_pVideoCheckTimer->start(10000);
    m_pTourTimer = new QTimer(this);
    connect(m_pTourTimer, &QTimer::timeout, this, &RealMonitor::OnTourTimeOut);
    connect(m_pVideoCheckTimer, &QTimer::timeout, this, &RealMonitor::OnVideoTimerCheck);
    m_pTourLimitTimer = new QTimer(this);
    connect(m_pTourLimitTimer, &QTimer::timeout, this, &RealMonitor::OnTourLimitTimeOut);

    m_pRealRetryTimer = new QTimer(this);
    connect(m_pRealRetryTimer, &QTimer::timeout, this, &RealMonitor::OnRealRetryTimeOut);

    m_pRealPlayFunction = new RealPlayFunction(this);
    connect(m_pRealPlayFunction, &RealPlayFunction::SignalPlayerResult, this, &RealMonitor::OnPlayerResult);
    connect(m_pRealPlayFunction, &RealPlayFunction::SignalSolutionChanged, this, &RealMonitor::OnSolutionChanged);
    connect(m_pRealPlayFunction, &RealPlayFunction::SignalReceiveData, this, &RealMonitor::OnReceiveData);
    connect(m_pRealPlayFunction, &RealPlayFunction::SignalPlayerIvs, this, &RealMonitor::OnPlaybackIvs);
    connect(m_pRealPlayFunction, &RealPlayFunction::SignalPlayBegan, this, &RealMonitor::OnPlayBegan);
    connect(m_pRealPlayFunction, &RealPlayFunction::SignalTalkResult, this, &RealMonitor::OnTalkResult);
    // Recording state goes straight from the player to the grid's window mark, without passing
    // through a slot of the page.
    connect(m_pRealPlayFunction, &RealPlayFunction::SignalRecordStateChanged, ui->videoWindow,
            &QVideoWindow::SetRecordStatus);
    m_pPlayBackFunction = new PlayBackFunction(this);

    m_pPTZBtns = new PTZBtns(this, false);
    connect(m_pPTZBtns, &PTZBtns::SignalDirection, this, &RealMonitor::OnPTZMove);
    m_pPTZBtns->move(0, 0);
    m_pPTZBtns->hide();

    m_pUnlockVideoDlg = new UnlockVideoDlg(this);
    m_pUnlockVideoDlg->SetCenterWidget(this);
    m_pUnlockVideoDlg->hide();
    m_pRtspPasswordVerifyDlg = new RtspPasswordVerifyDlg(this);
    m_pRtspPasswordVerifyDlg->SetCenterWidget(this);
    m_pRtspPasswordVerifyDlg->hide();

    m_pTourSetting = new TourSetting(this);
    connect(m_pTourSetting, &TourSetting::SignalBeginTour, this, &RealMonitor::OnBeginTour);
    m_pTourSetting->hide();
    m_pTourTimeoutDlg = new ConfirmDlg(this);
    m_pTourTimeoutDlg->SetTitle(tr("Tour Timeout"));
    m_pTourTimeoutDlg->SetText(tr("Tour time is too long, do you want to continue tour?"));
    m_pTourTimeoutDlg->hide();
    m_pExitTourDlg = new ConfirmDlg(this);
    m_pExitTourDlg->SetShowDialogLayer(false);
    m_pExitTourDlg->SetTitle(tr("Prompt"));
    m_pExitTourDlg->SetText(tr("Are you sure to exit tour?"));
    m_pExitTourDlg->hide();
    m_pMessageTip = new MessageTip(this);
    m_pMessageTip->SetText(tr("Press ESC to stop tour."));
    m_pMessageTip->hide();
    connect(m_pMessageTip, &MessageTip::SignalHide, this, &RealMonitor::OnMessageTipHide);
    // The tip has the keyboard while it shows: Escape there leaves the mode too.
    m_pMessageTip->installEventFilter(this);
    m_pScreenFocus = new FullScreenFocus(this);
    // The window the screen modes hand the keyboard to (the grid, the main window after it)
    // comes to the front: a shown PTZ pad goes back above it.
    connect(m_pScreenFocus, &FullScreenFocus::SignalRaised, m_pPTZBtns, [pad = m_pPTZBtns] {
        if (pad->isVisible())
            pad->raise();
    });

    // A signal emitted on another thread is queued, and Qt can only copy its arguments into the
    // queue if their types are registered under the names used in the signal's signature. An
    // unregistered type makes Qt drop the call with a warning. The map is spelled without a space
    // after the comma because that is Qt's normalized form.
    qRegisterMetaType<int64_t>("int64_t");
    qRegisterMetaType<std::vector<ZRLogic::UnlimitWindowInfo_t>>("std::vector<ZRLogic::UnlimitWindowInfo_t>");
    qRegisterMetaType<std::vector<ZRLogic::CloudRecordInfo_t>>("std::vector<ZRLogic::CloudRecordInfo_t>");
    qRegisterMetaType<std::vector<ZRLogic::LocalRecordInfo_t>>("std::vector<ZRLogic::LocalRecordInfo_t>");
    qRegisterMetaType<std::vector<int>>("std::vector<int>");
    qRegisterMetaType<std::map<std::string, std::string>>("std::map<std::string,std::string>");
    // The observer methods emit these on their own thread. As the page lives on the GUI thread,
    // the automatic connection queues them, and the slots may touch widgets.
    connect(this, &RealMonitor::SignalClearChannel, this, &RealMonitor::OnClearChannel);
    connect(this, &RealMonitor::SignalDeleteChannel, this, &RealMonitor::OnDeleteChannel);
    connect(this, &RealMonitor::SignalNotifyUnlimitExpire, this, &RealMonitor::OnNotifyUnlimitExpire);

    // Comes after the connections above, so that an event arriving right after registration finds
    // its slots in place.
    ConnectLogic();

    UpdateBottomBar();
    ui->videoWindow->SetWndNum(m_iRealPlaySplit);
    ui->bottombar->SetSplitNum(m_iRealPlaySplit);
}

// Tears the page down from the outside in: first the event sources (managers, timers, event
// filters), then the streams, then the dialogs and pictures, and the form last. Keep that order
// when adding a member that draws into the grid or listens to it.
RealMonitor::~RealMonitor()
{
    DisconnectLogic();
    m_pBarTimer->stop();
    m_pVideoCheckTimer->stop();
    m_pTourTimer->stop();
    m_pTourLimitTimer->stop();
    m_pRealRetryTimer->stop();
    // The display may turn off again once the page is gone.
    if (m_bAwakeAsked)
        DesktopServices::KeepAwake().SetAwake(false);
    // Grid and bar may still be top-level windows of a screen mode: they go with the form.
    removeEventFilter(this);
    ui->bottombar->removeEventFilter(this);
    ui->videoWindow->removeEventFilter(this);
    ui->playArea->removeEventFilter(this);
    // The players draw into the grid's cells: every stream is closed and every player
    // destroyed before the grid and its render surfaces go.
    m_pRealPlayFunction->Shutdown();
    delete m_pRealPlayFunction;
    m_pRealPlayFunction = nullptr;
    delete m_pPlayBackFunction;
    m_pPlayBackFunction = nullptr;
    // These are children of the page as well. Deleting a child takes it off its parent's list, so
    // the base class does not delete it a second time.
    delete m_pUnlockVideoDlg;
    delete m_pRtspPasswordVerifyDlg;
    delete m_pTourSetting;
    delete m_pMessageTip;
    for (QPixmap* picture : m_vecStatePictures)
        delete picture;
    m_vecStatePictures.clear();
    delete ui;
}

// Registers with whichever managers exist; a null manager is skipped. The unlimited windows are
// asked for only after AddObserver, so that this page is already listening when the answer comes
// to OnLogicEvent.
void RealMonitor::ConnectLogic()
{
    if (theClientApp.m_pMonitorManager) {
        theClientApp.m_pMonitorManager->AddObserver(this);
        if (QSystem::Instance()->Native)
            theClientApp.m_pMonitorManager->GetUnlimitPlayWindow();
    }
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->AddObserver(this);
    if (theClientApp.m_pRecordManager)
        theClientApp.m_pRecordManager->AddObserver(this);
    m_bObserving = true;
}

void RealMonitor::DisconnectLogic()
{
    // Makes a second call harmless: the observers are removed once for each ConnectLogic.
    if (!m_bObserving)
        return;
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->RemoveObserver(this);
    if (theClientApp.m_pMonitorManager)
        theClientApp.m_pMonitorManager->RemoveObserver(this);
    if (theClientApp.m_pRecordManager)
        theClientApp.m_pRecordManager->RemoveObserver(this);
    m_bObserving = false;
}

// A picture that fails to load leaves a null entry instead of being left out, so the later ones
// keep their index.
void RealMonitor::LoadStatePictures()
{
    for (const char* path : kStatePictures) {
        auto* picture = new QPixmap(QString::fromLatin1(path));
        if (picture->isNull()) {
            delete picture;
            picture = nullptr;
        }
        m_vecStatePictures.push_back(picture);
    }
}

// Returns null both for an index out of range and for a picture that did not load, so callers must
// check. The page keeps ownership of the picture.
QPixmap* RealMonitor::StatePicture(int iIndex) const
{
    if (iIndex < 0 || iIndex >= static_cast<int>(m_vecStatePictures.size()))
        return nullptr;
    return m_vecStatePictures[static_cast<size_t>(iIndex)];
}

QVideoWindow* RealMonitor::VideoWindow() const
{
    return ui->videoWindow;
}

RealBottomBar* RealMonitor::BottomBar() const
{
    return ui->bottombar;
}

RealLeftBar* RealMonitor::LeftBar() const
{
    return ui->leftbar;
}

bool RealMonitor::IsRetryTimerActive() const
{
    return m_pRealRetryTimer->isActive();
}

// Copies the window's record into pInfo. The player answers 0 for success; after a false result
// the contents of pInfo must not be used.
bool RealMonitor::GetInfo(int iWindowIndex, RealPlayWndInfo_t* pInfo) const
{
    return m_pRealPlayFunction->GetWndInfo(iWindowIndex, pInfo) == 0;
}

// Writes the whole record, not single fields: fetch it with GetInfo, change the copy and hand it
// back, or the other fields are overwritten. The local copy is there because SetWndInfo takes a
// pointer to a non-const record.
void RealMonitor::SetInfo(int iWindowIndex, const RealPlayWndInfo_t& info)
{
    RealPlayWndInfo_t copy = info;
    m_pRealPlayFunction->SetWndInfo(iWindowIndex, &copy);
}

// Tells whether a report belongs to the stream the window has now. A late report from an earlier
// stream carries an older generation and is refused. The index is checked first, so the player is
// never asked about a window that does not exist.
bool RealMonitor::IsCurrentReport(int iWindowIndex, quint32 uGeneration) const
{
    return LiveViewRules::IsWindow(iWindowIndex) && m_pRealPlayFunction->IsCurrentStream(iWindowIndex, uGeneration);
}

// Fills only the caller's copy with what the channel supports; the player learns of it when the
// caller passes the record to SetInfo.
void RealMonitor::FillAbilities(int64_t iChannelID, RealPlayWndInfo_t* pInfo)
{
    pInfo->bSupportPTZ = QCommon::IsSupportPTZ(iChannelID);
    pInfo->bSupportTalk = QCommon::IsSupportAudioTalk(iChannelID);
    pInfo->bSupportZoomFocus = QCommon::IsSupportZoomFocus(iChannelID);
    pInfo->bSupportCloseCamera = QCommon::IsSupportCloseCamera(iChannelID);
    pInfo->bSupportSiren = QCommon::IsSupportSiren(iChannelID);
    pInfo->bSupportWhiteLight = QCommon::IsSupportWhiteLight(iChannelID);
}

// ---- LivePageBase ----

bool RealMonitor::HasOpenWnd()
{
    RealPlayWndInfo_t info;
    for (int i = 0; i < kWindowCount; ++i) {
        if (GetInfo(i, &info) && info.iPlayState != -4)
            return true;
    }
    return false;
}

bool RealMonitor::HasPlayingWnd()
{
    RealPlayWndInfo_t info;
    for (int i = 0; i < kWindowCount; ++i) {
        if (GetInfo(i, &info) && info.iPlayState == -1)
            return true;
    }
    return false;
}

void RealMonitor::ReLayoutVideo()
{
    ui->videoWindow->ReLayout();
}

// The tour is stopped before the windows are closed, so that it does not go on into the emptied
// grid. Selection then returns to window 0, in the grid and in m_iSelWndIndex together, and the
// bar is refreshed from that window.
void RealMonitor::ResetPage()
{
    StopTour();
    CloseAllVideo();
    ui->videoWindow->SetSelectedWnd(0);
    m_iSelWndIndex = 0;
    UpdateBottomBar();
}

void RealMonitor::SetLeftBarMode(int iMode)
{
    ui->leftbar->SetTreeDisplay(iMode);
}

void RealMonitor::SetPageActive(bool bActive)
{
    ui->videoWindow->SetOverlayEnable(bActive);
    m_bPageActive = bActive;
    RealPlayWndInfo_t info;
    // The pad shows only if the page is active, the selected window's record can be read and that
    // record has PTZ open. The order matters: bPTZOpen is looked at only after GetInfo has filled
    // info.
    ShowPtzPad(bActive && GetInfo(m_iSelWndIndex, &info) && info.bPTZOpen);
}

bool RealMonitor::IsTourMode() const
{
    return m_bTouring;
}


void RealMonitor::SetChannelOnline(int64_t /*iChannelID*/, bool /*bOnline*/) {}

// Plays the channel alone, starting at window 0, and marks that window's record so that talk
// follows. The mark is set after the play call, since it belongs to the stream just asked for and
// not to the one CloseAllVideo ended.
void RealMonitor::PlayAndTalk(int64_t iChannelID)
{
    CloseAllVideo();
    DoPlayByChannelId({iChannelID}, false, 0, 0);
    RealPlayWndInfo_t info;
    if (GetInfo(0, &info)) {
        info.bTalkAfterPlay = true;
        SetInfo(0, info);
    }
}

// Closes the windows but leaves a tour's own state alone; ResetPage and OnClearChannel also stop
// the tour.
void RealMonitor::StopPlayAll()
{
    CloseAllVideo();
}

void RealMonitor::PlaySingleChannel(int64_t iChannelID)
{
    CloseAllVideo();
    DoPlayByChannelId({iChannelID}, false, 0, 0);
}

// Remembers which channel each window holds, for RestoreWindowChannels. Windows without a channel
// (-1) are left out, and an earlier snapshot is discarded. Closing the windows does not touch the
// snapshot, so save, close and restore can follow one another.
void RealMonitor::SaveWindowChannels()
{
    m_mapSavedChannel.clear();
    RealPlayWndInfo_t info;
    for (int i = 0; i < kWindowCount; ++i) {
        if (GetInfo(i, &info) && info.iChannelId != -1)
            m_mapSavedChannel[i] = static_cast<int64_t>(info.iChannelId);
    }
}

void RealMonitor::RestoreWindowChannels()
{
    for (const auto& saved : m_mapSavedChannel)
        OpenVideo(saved.first, LiveViewRules::ChannelLow32(saved.second), 1, false, false, false, true, false, false);
    // A snapshot is used once; a second restore without a new save opens nothing.
    m_mapSavedChannel.clear();
}

// ---- slots of the tree and the bars ----

void RealMonitor::OnViewCommon(QString strViewCmd, QString strParam)
{
    emit SignalViewCommon(strViewCmd, strParam);
}

// Applies a split count chosen in the bar and saves it at once; the constructor reads the same
// setting when the page is next built.
void RealMonitor::OnSplitChanged(int iSplitType)
{
    m_iRealPlaySplit = iSplitType;
    ui->videoWindow->SetWndNum(iSplitType);
    UpdateBottomBar();
    QSystem* system = QSystem::Instance();
    system->RealPlaySplit = iSplitType;
    system->SaveSettings(false);
}

void RealMonitor::OnChannelDblClicked(int64_t iChannelID)
{
    PlayChannel(iChannelID);
}

void RealMonitor::OnNotifyUnlimitExpire(int64_t /*lUserId*/, std::vector<int> /*vecWindowNums*/) {}

void RealMonitor::OnSingleWindowEvent(int /*iWindowIndex*/, _ActiveType /*child_event*/, QVariant /*userData*/) {}

void RealMonitor::OnAcceptDropEvent(int iActiveType, QByteArray data)
{
    // Other kinds of drop are ignored, as only these two are read as a list of channel ids.
    if (iActiveType != 7 && iActiveType != 8)
        return;
    std::vector<int64_t> ids;
    // The payload is a plain run of 64-bit ids in QDataStream's format, with no count in front. A
    // cut-off tail is dropped: 20 bytes give two ids, and the read of the last 4 bytes fails and
    // ends the loop before anything is added.
    QDataStream stream(data);
    while (!stream.atEnd()) {
        qint64 id = -1;
        stream >> id;
        if (stream.status() != QDataStream::Ok)
            break;
        ids.push_back(id);
    }
    // Playing starts at the window selected in the grid at the time of the drop.
    DoPlayByChannelId(ids, false, ui->videoWindow->GetSelectedWnd(), m_iPageMode);
}

// Hands the bar a fresh copy of the selected window's record. The bar does not follow the record
// by itself, so call this after a change to the record or to the selection. If the record can't be
// read, the bar stays as it is.
void RealMonitor::UpdateBottomBar()
{
    RealPlayWndInfo_t info;
    if (GetInfo(ui->videoWindow->GetSelectedWnd(), &info))
        ui->bottombar->UpdateWndState(info);
}

void RealMonitor::OnSetFocus()
{
    ui->videoWindow->activateWindow();
}

// Runs a dialog and returns its result. The dimming layer is left out in full screen. The grid is
// activated 50 ms after the dialog has closed; with the page as the timer's context, that call is
// dropped if the page is destroyed first.
int RealMonitor::RunPrompt(QDlgSkin* pDialog)
{
    pDialog->SetShowDialogLayer(!m_bFullScreen);
    const int result = pDialog->ExecOnScreen(-1);
    QTimer::singleShot(50, this, &RealMonitor::OnSetFocus);
    return result;
}

// ---- closing ----

void RealMonitor::OnCloseVideo(int iWindowIndex)
{
    CloseVideo(iWindowIndex, false);
}

// Ends the window's stream and sets its cell back to the empty look. With bKeepKeys the window's
// entry in m_reopenKeys survives the close; OnCloseVideo passes false and so forgets it. An index
// outside the grid does nothing.
void RealMonitor::CloseVideo(int iWindowIndex, bool bKeepKeys)
{
    if (!LiveViewRules::IsWindow(iWindowIndex))
        return;
    // The player goes first, so that the UpdateBottomBar call at the end reads the record as it is
    // after the close.
    m_pRealPlayFunction->CloseWindow(iWindowIndex);
    if (!bKeepKeys)
        m_reopenKeys.ForgetWindow(iWindowIndex);
    QVideoWindow* video = ui->videoWindow;
    video->SetVideoState(iWindowIndex, 3, QString());
    video->SetWndUpdatesEnabled(iWindowIndex, true);
    video->SetBarEnable(iWindowIndex, false);
    video->SetRecordStatus(iWindowIndex, false);
    video->SetTalkStatus(iWindowIndex, false);
    video->ShowZoomSlider(iWindowIndex, false);
    if (m_pPTZBtns->isVisible())
        ShowPtzPad(false);
    // A closed window waits for no re-open.
    m_vecRealRetryWindowNo.erase(
        std::remove(m_vecRealRetryWindowNo.begin(), m_vecRealRetryWindowNo.end(), iWindowIndex),
        m_vecRealRetryWindowNo.end());
    UpdateBottomBar();
}

// Does for each window what CloseVideo does for one, but clears the shared parts (keys, retry
// list, PTZ pad, bar) once after the loop. With the retry list empty the retry timer has nothing
// left to do and is stopped too; CloseVideo leaves it running, since other windows may still be
// waiting.
void RealMonitor::CloseAllVideo()
{
    QVideoWindow* video = ui->videoWindow;
    for (int i = 0; i < kWindowCount; ++i) {
        m_pRealPlayFunction->CloseWindow(i);
        video->SetVideoState(i, 3, QString());
        video->SetWndUpdatesEnabled(i, true);
        video->SetBarEnable(i, false);
        video->SetRecordStatus(i, false);
        video->SetTalkStatus(i, false);
        video->ShowZoomSlider(i, false);
    }
    m_reopenKeys.Clear();
    m_vecRealRetryWindowNo.clear();
    m_pRealRetryTimer->stop();
    if (m_pPTZBtns->isVisible())
        ShowPtzPad(false);
    UpdateBottomBar();
}

void RealMonitor::OnClearChannel()
{
    // The organisation's channels are being replaced: a tour of the old ones ends.
    StopTour();
    CloseAllVideo();
}

// Stops the window that shows a deleted channel but does not close it: the cell gets state 5
// instead of 3, its bar stays enabled and marked as not playing, and the record remains with play
// state -3.
void RealMonitor::OnDeleteChannel(int64_t iChannelID)
{
    RealPlayWndInfo_t info;
    for (int i = 0; i < kWindowCount; ++i) {
        if (!GetInfo(i, &info) || static_cast<int64_t>(info.iChannelId) != iChannelID)
            continue;
        m_pRealPlayFunction->StopPlay(i);
        QVideoWindow* video = ui->videoWindow;
        video->SetVideoState(i, 5, QString());
        video->SetWndUpdatesEnabled(i, true);
        video->SetBarPlaying(i, false);
        video->SetBarEnable(i, true);
        video->ShowZoomSlider(i, false);
        // Read again because StopPlay works on the same record; writing back the copy taken before
        // it could undo its changes.
        GetInfo(i, &info);
        info.iPlayState = -3;
        SetInfo(i, info);
            return;
    }
}

void RealMonitor::CloseWindowByUniqueId(std::vector<int64_t> vecChannel)
{
    for (int64_t id : vecChannel) {
        // Window records are searched by the low 32 bits of the channel id, so the 64-bit id is
        // reduced first. A negative index means that no window has the channel.
        const int window = m_pRealPlayFunction->GetWndIndex(LiveViewRules::ChannelLow32(id));
        if (window >= 0)
            OnCloseVideo(window);
    }
}

// ---- activation ----

bool RealMonitor::event(QEvent* e)
{
    if (e->type() == QEvent::ZOrderChange)
        VTL_LOG("RealMonitor::event", 2, "%s", "QEvent::ZOrderChange");
    return QFrame::event(e);
}

void RealMonitor::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
}

void RealMonitor::showEvent(QShowEvent* e)
{
    ui->videoWindow->GetWndHandle(0);
    SetPageActive(true);
    QFrame::showEvent(e);
}

// Hiding the page turns off the grid's overlay and puts the PTZ pad away; showEvent brings the pad
// back if the selected window's record still has PTZ open.
void RealMonitor::hideEvent(QHideEvent* e)
{
    SetPageActive(false);
    QFrame::hideEvent(e);
}

// ---- observer side (bus thread) ----

int RealMonitor::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    const int type = pEvent->iType;
    // Events of these types are answers to numbered requests. Only an answer whose number is in
    // m_listRequestId goes on, and taking the number out means that a repeated answer is dropped.
    // Other types skip the check.
    if (type == 1096 || type == 1097 || type == 1099 || type == 1100 || type == 1056) {
        // Guards the list of request numbers; the lock ends with this block, so no signal is
        // emitted while it is held.
        QMutexLocker lock(&m_mutexRequest);
        if (!m_listRequestId.removeOne(pEvent->iSeq))
            return 0;
    }
    switch (type) {
    case ZRLogic::RecordManagerQueryCloudRecordBitmapEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::RecordManagerQueryCloudRecordBitmapEvent*>(pEvent);
        // Cloud and local calendars share one signal, and the last argument tells them apart: true
        // for cloud, false for local.
        emit SignalUpdateRecordDate(e->iResult, e->iChnlUID, e->mapBitmap, true);
        break;
    }
    case ZRLogic::RecordManagerQueryCloudRecordEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::RecordManagerQueryCloudRecordEvent*>(pEvent);
        emit SignalQueryCloudRecordResponse(e->iResult, e->iChnlUID, e->vecRecord);
        break;
    }
    case ZRLogic::RecordManagerQueryLocalRecordBitmapEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::RecordManagerQueryLocalRecordBitmapEvent*>(pEvent);
        emit SignalUpdateRecordDate(e->iResult, e->iChnlUID, e->mapBitmap, false);
        break;
    }
    case ZRLogic::RecordManagerQueryLocalRecordEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::RecordManagerQueryLocalRecordEvent*>(pEvent);
        emit SignalQueryLocalRecordResponse(e->iResult, e->iChnlUID, e->vecRecord);
        break;
    }
    case ZRLogic::RecordManagerQueryDevRecordFileEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::RecordManagerQueryDevRecordFileEvent*>(pEvent);
        // This event names the channel by device id and channel number, while the signal needs the
        // channel's own id, so it is looked up first. If there is no device manager or the lookup
        // gives -1, the answer is dropped. A found one goes out through the same signal as local
        // records.
        const int64_t id = theClientApp.m_pDeviceManager
                               ? theClientApp.m_pDeviceManager->GetChannelUID(e->strDeviceId.c_str(), e->iChannelId)
                               : -1;
        if (id != -1)
            emit SignalQueryLocalRecordResponse(e->iResult, id, e->vecRecord);
        break;
    }
    case ZRLogic::MonitorGetZoomFocusEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::MonitorGetZoomFocusEvent*>(pEvent);
        emit SignalGetZoomFocusValue(e->iChnlUID, static_cast<float>(e->dValue));
        break;
    }
    case ZRLogic::MonitorGetUnlimitPlayWindow::kTypeId: {
        auto* e = static_cast<ZRLogic::MonitorGetUnlimitPlayWindow*>(pEvent);
        emit SignalGetUnlimitPlayWindow(e->vecWindowInfo);
        break;
    }
    default:
        break;
    }
    return 0;
}

// Receives events nobody asked for, so there is no request number to check. Clearing and deleting
// channels end in this page's own slots, OnClearChannel and OnDeleteChannel, which change the grid
// later on the GUI thread. Types not listed are ignored.
int RealMonitor::OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    switch (pEvent->iType) {
    case ZRLogic::DeviceManagerNotifyClearEvent::kTypeId:
        emit SignalClearChannel();
        break;
    case ZRLogic::DeviceManagerNotifyChannelDelEvent::kTypeId:
        emit SignalDeleteChannel(static_cast<ZRLogic::DeviceManagerNotifyChannelDelEvent*>(pEvent)->iChnlUID);
        break;
    case ZRLogic::DeviceManagerNotifySirenStatusEvent::kTypeId: {
        // The siren, white light and camera cases work alike: the channel id and the new on/off
        // state are passed on, and the window records are not changed here.
        auto* e = static_cast<ZRLogic::DeviceManagerNotifySirenStatusEvent*>(pEvent);
        emit SignalNotifySirenStatus(e->iChnlUID, e->bOn);
        break;
    }
    case ZRLogic::DeviceManagerNotifyWhiteLightStatusEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::DeviceManagerNotifyWhiteLightStatusEvent*>(pEvent);
        emit SignalNotifyWhiteLightStatus(e->iChnlUID, e->bOn);
        break;
    }
    case ZRLogic::DeviceManagerNotifyCameraStatusEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::DeviceManagerNotifyCameraStatusEvent*>(pEvent);
        emit SignalNotifyCameraStatus(e->iChnlUID, e->bOn);
        break;
    }
    case ZRLogic::MonitorNotifyUnlimitWindowExpire::kTypeId: {
        auto* e = static_cast<ZRLogic::MonitorNotifyUnlimitWindowExpire*>(pEvent);
        emit SignalNotifyUnlimitExpire(e->lUserId, e->vecWindowNums);
        break;
    }
    default:
        break;
    }
    return 0;
}
