// RealMonitor: the road from a channel to a playing window (which window, split growth,
// channel record, stream key, prompts, stream start) and the actions of a cell in an error
// state. GUI thread.
#include <QDialog>

#include "Common/AppClock.h"
#include "Common/CryptoHelper.h"
#include "Common/KeyMemory/KeyMemory.h"
#include "Common/QCommon.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/RealMonitor/LiveViewRules.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "System/QSystem.h"
#include "UserManager/IUserManager.h"
#include "VideoWindow/QVideoWindow.h"
#include "ui_RealMonitor.h"
#include "vtl/DPrintLog.h"

namespace {

// False covers both a missing device manager and a failed read; the manager reports success as 0.
bool ReadChannel(int64_t iChannelID, ZRLogic::ChannelInfo_t* pChannel)
{
    return theClientApp.m_pDeviceManager &&
           theClientApp.m_pDeviceManager->GetChannelInfo(iChannelID, pChannel) == 0;
}

// A stored device credential in clear; empty stays empty.
QString DecryptCredential(const QString& strDeviceId, const std::string& strStored)
{
    if (strStored.empty())
        return QString();
    return CryptoHelper::Instance()->DecryptDevicePassword(strDeviceId, QString::fromStdString(strStored));
}

// The online channels among `ids`; a channel that cannot be read is logged and skipped.
std::vector<int64_t> OnlineChannels(const std::vector<int64_t>& ids, const char* szFunction)
{
    // The order of the ids is kept, since the callers pair channels with windows by position.
    std::vector<int64_t> online;
    for (int64_t id : ids) {
        ZRLogic::ChannelInfo_t channel;
        if (!ReadChannel(id, &channel)) {
            VTL_LOG(szFunction, 6, "%s", "impossible error");
            continue;
        }
        if (channel.bOnline)
            online.push_back(id);
    }
    return online;
}

}  // namespace

// Plays a channel without a window given. A channel that no window holds replaces the one in the
// selected window; a channel that already has a window is shown and selected there.
void RealMonitor::PlayChannel(int64_t iChannelID)
{
    if (iChannelID == -1)
        return;
    QVideoWindow* video = ui->videoWindow;
    const int wnd = m_pRealPlayFunction->GetWndIndex(LiveViewRules::ChannelLow32(iChannelID));
    if (wnd < 0) {
        const int selected = video->GetSelectedWnd();
        OnCloseVideo(selected);
        // The first true moves the selection on after a start, so several channels played one
        // after another fill successive windows instead of replacing each other.
        OpenVideo(selected, LiveViewRules::ChannelLow32(iChannelID), 1, false, false, false, true, true, false);
        return;
    }
    // The window may lie outside the current split, such as window 6 while four are shown. The
    // split has to grow before that window can be selected.
    if (wnd >= video->GetWndNum()) {
        OnSplitChanged(LiveViewRules::SplitForWindow(wnd));
        ui->bottombar->SetSplitNum(m_iRealPlaySplit);
    }
    RealPlayWndInfo_t info;
    // A window that is already playing keeps its stream; only one in another state is opened
    // again. The selection is not moved on, because this window is selected next.
    if (GetInfo(wnd, &info) && info.iPlayState != -1)
        OpenVideo(wnd, LiveViewRules::ChannelLow32(iChannelID), 1, false, false, false, false, false, false);
    video->SetSelectedWnd(wnd);
    // Runs the same steps as a press, so sound, PTZ pad, zoom slider and left bar follow the new
    // selection.
    OnClick(wnd, 0, 0);
}

void RealMonitor::PlayChannelInWnd(int64_t iChannelID, int iWindowIndex, bool bSelectNext)
{
    if (!LiveViewRules::IsWindow(iWindowIndex) || iChannelID == -1)
        return;
    // A channel takes one window at a time on this path: the window that holds it is closed before
    // the target is emptied and opened.
    const int other = m_pRealPlayFunction->GetWndIndex(LiveViewRules::ChannelLow32(iChannelID));
    if (other >= 0)
        OnCloseVideo(other);
    OnCloseVideo(iWindowIndex);
    OpenVideo(iWindowIndex, LiveViewRules::ChannelLow32(iChannelID), 1, false, false, false, bSelectNext, true, false);
}

void RealMonitor::DoPlayByChannelId(const std::vector<int64_t>& vecChannelID, bool bOnlyEmpty, int iStartWnd,
                                    int iMode)
{
    if (vecChannelID.empty()) {
        VTL_LOG("RealMonitor::DoPlayByChannelId", 6, "%s", "invalid");
        return;
    }
    if (iMode == -1)
        iMode = m_iPageMode;
    // Done before the windows are collected, so that any window closed here can count as empty
    // below.
    CloseWindowByUniqueId(vecChannelID);

    QVideoWindow* video = ui->videoWindow;
    const int count = video->GetWndNum();
    // A start outside the current split falls back to the selected window.
    if (iStartWnd < 0 || iStartWnd >= count)
        iStartWnd = video->GetSelectedWnd();

    std::vector<int> windows;
    if (bOnlyEmpty) {
        video->GetEmptyWnds(windows, iStartWnd);
        if (windows.empty()) {
            VTL_LOG("RealMonitor::DoPlayByChannelId", 2, "%s", "no empty windows for play");
            return;
        }
    } else {
        // Starts at the given window and wraps round. With nine windows and start 6 the order is
        // 6, 7, 8, 0, 1, 2, 3, 4, 5.
        for (int i = iStartWnd; i < count; ++i)
            windows.push_back(i);
        for (int i = 0; i < iStartWnd; ++i)
            windows.push_back(i);
    }
    VTL_LOG("RealMonitor::DoPlayByChannelId", 2, "vecChannelID[%s], vecWndIndex[%s]",
            QCommon::JoinInt64List(vecChannelID).c_str(), QCommon::JoinIntList(windows).c_str());

    // A single channel is played whatever the mode and without an online check; if it is offline,
    // OpenVideo shows the offline text in the cell.
    if (vecChannelID.size() == 1) {
        PlayChannelInWnd(vecChannelID.front(), windows.front(), false);
        ui->leftbar->SelectChannels(vecChannelID);
        return;
    }

    const std::vector<int64_t> online = OnlineChannels(vecChannelID, "RealMonitor::DoPlayByChannelId");
    // Modes 0 and 2 skip offline channels, so they use up no window. In the other modes they take
    // one and show their offline text.
    const std::vector<int64_t>& toPlay = (iMode == 0 || iMode == 2) ? online : vecChannelID;
    std::vector<int64_t> played;
    // The shorter list ends the loop: of six channels for four windows the first four are played
    // and the others dropped.
    for (size_t k = 0; k < toPlay.size() && k < windows.size(); ++k) {
        PlayChannelInWnd(toPlay[k], windows[k], false);
        if (theClientApp.m_pUserManager) {
            ZRLogic::LogReportInfo_t report;
            report.strName = "lpm-dl-playall-click";
            theClientApp.m_pUserManager->SetLogReportInfo(report);
        }
        // Only channels that were given a window are selected in the left bar afterwards.
        played.push_back(toPlay[k]);
    }
    ui->leftbar->SelectChannels(played);
}

void RealMonitor::DoPlaySelection(const std::vector<int64_t>& vecChannelID, int iStartWnd, bool bCloseAll, bool bAll)
{
    // A start at or above kWindowCount is refused, while a negative one passes and becomes window
    // 0 in the loop below.
    if (vecChannelID.empty() || iStartWnd >= kWindowCount) {
        VTL_LOG("RealMonitor::DoPlaySelection", 6, "%s", "invalid");
        return;
    }
    if (bCloseAll)
        CloseAllVideo();
    if (vecChannelID.size() == 1) {
        PlayChannelInWnd(vecChannelID.front(), iStartWnd, true);
        return;
    }
    const std::vector<int64_t> online = OnlineChannels(vecChannelID, "RealMonitor::DoPlaySelection");
    const std::vector<int64_t>& toPlay = bAll ? vecChannelID : online;
    QVideoWindow* video = ui->videoWindow;
    // The split only grows; fewer channels than windows leave it unchanged.
    if (static_cast<int>(toPlay.size()) > video->GetWndNum())
        OnSplitChanged(LiveViewRules::SplitForChannels(static_cast<int>(toPlay.size()), bAll));
    // Read after the split change, since both the loop's limit and its wrap depend on the new
    // number of windows.
    const int count = video->GetWndNum();
    int window = iStartWnd < 0 ? 0 : iStartWnd;
    for (int j = 0; j < count && j < static_cast<int>(toPlay.size()); ++j) {
        PlayChannelInWnd(toPlay[static_cast<size_t>(j)], window, true);
        // With four windows, start 3 and three channels, the windows used are 3, 0 and 1.
        window = (window + 1) % count;
    }
}

// Every start of a stream in a window comes through here: an offline channel only fills the cell,
// otherwise the key is settled, prompts are run if asked for, and the player is started. Success
// here means only that the start was accepted; OnPlayBegan or OnPlayerResult reports the rest.
void RealMonitor::OpenVideo(int iWindowIndex, int iChannelId, int iStreamType, bool bAskKey, bool bAskDevicePwd,
                            bool bForce, bool bSelectNext, bool /*bReserved*/, bool bCallByAutoRetry)
{
    if (!LiveViewRules::IsWindow(iWindowIndex))
        return;
    const int64_t channelID = static_cast<int64_t>(iChannelId);
    ZRLogic::ChannelInfo_t channel;
    RealPlayWndInfo_t info;
    if (!ReadChannel(channelID, &channel) || !GetInfo(iWindowIndex, &info))
        return;
    // Opening what already plays is a no-op unless forced. It returns before the retry reset, so
    // the window's state is not touched.
    if (info.iChannelId == iChannelId && info.iStreamType == iStreamType && info.iPlayState == -1 && !bForce)
        return;
    // An automatic attempt must keep its countdown; a reset here would give it five fresh attempts
    // each time and it would never run out.
    if (!bCallByAutoRetry)
        ResetRetry(iWindowIndex, "init");

    QVideoWindow* video = ui->videoWindow;
    const QString deviceId = QString::fromStdString(channel.strDeviceId);
    const QString displayName = QString::fromStdString(channel.strDisplayName);

    // No stream is started for an offline channel. The cell still gets title and bar, and the
    // record keeps channel and stream type, so a later refresh knows what to open.
    if (!channel.bOnline) {
        OnCloseVideo(iWindowIndex);
        video->SetBarTitle(iWindowIndex, displayName, true);
        video->SetBarEnable(iWindowIndex, true);
        video->SetRecordStatus(iWindowIndex, false);
        video->SetTalkStatus(iWindowIndex, false);
        video->ShowWndBar(iWindowIndex);
        video->SetVideoState(iWindowIndex, 4,
                             LiveViewRules::OfflineText(QString::fromStdString(channel.strLastOffLineTime)));
        // Read again because OnCloseVideo has run since the first read, and writing back the older
        // copy could undo its changes.
        GetInfo(iWindowIndex, &info);
        info.iChannelId = iChannelId;
        info.iPlayState = 4;
        info.strDeviceId = deviceId;
        info.iChannelNo = channel.iChannelId;
        FillAbilities(channelID, &info);
        info.iStreamType = iStreamType;
        SetInfo(iWindowIndex, info);
        UpdateBottomBar();
        return;
    }

    QString key;
    bool remembered = false;
    // Key memory is asked only for channels with encrypt mode 1; without a remembered key the
    // default stream key is used.
    if (channel.iEncryptMode == 1 && theClientApp.m_pKeyMemory)
        remembered = theClientApp.m_pKeyMemory->GetPassword(deviceId, &key, KeyMemory::kRealPlay);
    if (!remembered)
        key = RealPlayFunction::DefaultStreamKey(deviceId, QSystem::Instance()->Native);
    // The key chosen without a person's input, kept for comparison after the start. If the key
    // finally used equals it, an empty entry is stored for the re-open, so the next open chooses
    // afresh.
    const QString chosenKey = key;
    // A re-open without prompts (the automatic re-open, refresh, resume, a tour coming back)
    // keeps the key or password the person gave this window for the channel.
    if (!bAskKey && !bAskDevicePwd)
        m_reopenKeys.Find(iWindowIndex, iChannelId, deviceId, &key);

    if (bAskKey && channel.strPlatform != "Nimbrel") {
        m_pUnlockVideoDlg->Reset();
        m_pUnlockVideoDlg->SetDeviceName(displayName);
        RunPrompt(m_pUnlockVideoDlg);
        // A cancelled prompt returns before the player or the cell is touched; only the retry
        // counters may have been reset by then.
        if (!m_pUnlockVideoDlg->IsConfirmed())
            return;
        key = m_pUnlockVideoDlg->GetKey();
    }

    // Despite their names, the two spare fields carry the device's user name and password, stored
    // encrypted.
    const QString userName = DecryptCredential(deviceId, channel.strSpare1);
    const QString password = DecryptCredential(deviceId, channel.strSpare3);

    if (bAskDevicePwd) {
        m_pRtspPasswordVerifyDlg->SetDevice(deviceId, channel.iChannelId, true);
        m_pRtspPasswordVerifyDlg->SetDeviceName(displayName);
        m_pRtspPasswordVerifyDlg->Reset();
        // Any result other than 1 counts as cancelled.
        if (RunPrompt(m_pRtspPasswordVerifyDlg) != 1)
            return;
        // The password typed here goes out as the stream key. The user name and password
        // parameters still come from the channel record.
        key = m_pRtspPasswordVerifyDlg->GetPassword();
    }

    const int encryptMode = RealPlayFunction::StreamEncryptMode(channel);

    m_pRealPlayFunction->SetWndHandle(iWindowIndex, video->GetWndHandle(iWindowIndex));
    RealPlayParam_t param;
    param.iWndIndex = iWindowIndex;
    param.strDeviceId = channel.strDeviceId;
    param.iReserved = 0;
    param.iChannelNo = channel.iChannelId;
    param.iChannelId = iChannelId;
    param.iStreamType = iStreamType;
    param.iEncryptMode = encryptMode;
    param.strKey = key.toStdString();
    param.strUserName = userName.toStdString();
    param.strPassword = password.toStdString();
    const int result = m_pRealPlayFunction->StartRealPlay(param);
    // Kept whether or not the stream starts: the re-open of a failed start tries the same key.
    m_reopenKeys.Put(iWindowIndex, iChannelId, deviceId, key == chosenKey ? QString() : key);
    if (result != 0) {
        ShowFailedStart(iWindowIndex, channelID, iStreamType, displayName);
        return;
    }

    video->SetVideoState(iWindowIndex, 2, QString());
    video->SetWndUpdatesEnabled(iWindowIndex, true);
    video->ShowZoomSlider(iWindowIndex, false);
    // Read again after the start, because the copy above predates it and could overwrite what the
    // player stored in the record.
    GetInfo(iWindowIndex, &info);
    FillAbilities(channelID, &info);
    info.iStreamType = iStreamType;
    // 0 means started but without a picture yet. OnPlayBegan sets -1, the value that capture,
    // recording, talk, sound, PTZ and zoom look for.
    info.iPlayState = 0;
    SetInfo(iWindowIndex, info);

    video->SetBarTitle(iWindowIndex, displayName, false);
    video->SetBarEnable(iWindowIndex, true);
    video->SetRecordStatus(iWindowIndex, false);
    video->SetTalkStatus(iWindowIndex, false);

    if (bSelectNext) {
        video->SelectNextWnd();
        // Follows the selection directly, without the sound and pad changes that OnClick makes.
        m_iSelWndIndex = video->GetSelectedWnd();
    }
}

void RealMonitor::ShowFailedStart(int iWindowIndex, int64_t iChannelID, int iStreamType, const QString& strTitle)
{
    // The stream did not start: the cell offers "click refresh" and keeps the channel and the
    // stream type, so that a refresh or the automatic re-open finds them.
    QVideoWindow* video = ui->videoWindow;
    // 12 is the cell state that OnRealRetryTimeOut looks for; with another state the window would
    // wait in the list without being opened.
    video->SetVideoState(iWindowIndex, 12, QString());
    video->SetWndUpdatesEnabled(iWindowIndex, true);
    video->SetBarPlaying(iWindowIndex, false);
    video->ShowZoomSlider(iWindowIndex, false);
    video->SetBarTitle(iWindowIndex, strTitle, false);
    video->SetBarEnable(iWindowIndex, true);
    video->SetRecordStatus(iWindowIndex, false);
    video->SetTalkStatus(iWindowIndex, false);
    RealPlayWndInfo_t info;
    GetInfo(iWindowIndex, &info);
    info.iChannelId = LiveViewRules::ChannelLow32(iChannelID);
    info.iStreamType = iStreamType;
    FillAbilities(iChannelID, &info);
    info.iPlayState = 2;
    SetInfo(iWindowIndex, info);
    VTL_LOG("RealMonitor::OpenVideo", 4, "stream of window %d did not start", iWindowIndex);
    // Must come after SetInfo: ArmRetry reads and writes the record itself, and storing the local
    // copy later would wipe its counters.
    ArmRetry(iWindowIndex);
    UpdateBottomBar();
}

// Turns a cell's error state into the matching re-open of the same channel and stream type. All
// three are forced, so OpenVideo does not return early.
void RealMonitor::OnVideoWindowEvent(int iWindowIndex, int iVideoState, bool bCallByAutoRetry)
{
    RealPlayWndInfo_t info;
    if (!LiveViewRules::IsWindow(iWindowIndex) || !GetInfo(iWindowIndex, &info))
        return;
    switch (iVideoState) {
    case 12:
        // Opens without prompts, so a key kept for this window is used again. Only this case
        // passes the retry flag on: an attempt by the timer keeps its countdown, a refresh by hand
        // restarts it.
        OpenVideo(iWindowIndex, info.iChannelId, info.iStreamType, false, false, true, false, false,
                  bCallByAutoRetry);
        break;
    case 14:
        // State 14 asks for the device password, state 13 below for the stream key; the two flags
        // differ only in their place in the call.
        OpenVideo(iWindowIndex, info.iChannelId, info.iStreamType, false, true, true, false, false, false);
        break;
    case 13:
        OpenVideo(iWindowIndex, info.iChannelId, info.iStreamType, true, false, true, false, false, false);
        break;
    default:
        break;
    }
}
