// RealMonitor: the players' reports (results, first picture, talk, picture size, data, IVS),
// the automatic re-open of failed windows, the window actions of the tool bar (capture,
// recording, talk, sound) and the press in a window. GUI thread.
#include <QTimer>
#include <algorithm>

#include "Common/AppClock.h"
#include "Common/KeyMemory/KeyMemory.h"
#include "Common/QCommon.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/QGRTClientApp.h"
#include "MonitorManager/IMonitorManager.h"
#include "Monitor/RealMonitor/LiveViewRules.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "System/QSystem.h"
#include "VideoWindow/QVideoWindow.h"
#include "ui_RealMonitor.h"
#include "vtl/DPrintLog.h"

namespace {

// Whole seconds, rounded down: 59999 ms gives 59. The retry gaps are counted in this unit.
unsigned NowSeconds()
{
    return static_cast<unsigned>(AppClock::Instance().NowMs() / 1000);
}

}  // namespace

// ---- player reports ----

void RealMonitor::OnPlayerResult(int iWindowIndex, int iError, quint32 uGeneration)
{
    RealPlayWndInfo_t info;
    // The generation tells the window's present stream from an earlier one, so a report still
    // queued from a closed stream cannot stop the new one.
    if (!IsCurrentReport(iWindowIndex, uGeneration) || !GetInfo(iWindowIndex, &info)) {
        VTL_LOG("RealMonitor::OnPlayerResult", 2, "late result %d of window %d dropped", iError, iWindowIndex);
        return;
    }
    // A window without a play request has nothing a result could concern.
    if (info.iPlayState == -4)
        return;

    QVideoWindow* video = ui->videoWindow;
    const int state =
        LiveViewRules::StateOfResult(iError, QCommon::IsSupportTCM(static_cast<int64_t>(info.iChannelId)));
    if (iError == 12 && theClientApp.m_pMonitorManager)
        theClientApp.m_pMonitorManager->GetUnlimitPlayWindow();
    video->SetVideoState(iWindowIndex, state, QString());

    // Result 3 is the one that leaves the stream running. Every other result stops the player and
    // puts the cell back to its idle look.
    if (iError == 3) {
        video->SetBarPlaying(iWindowIndex, true);
    } else {
        m_pRealPlayFunction->StopPlay(iWindowIndex);
        video->SetRecordStatus(iWindowIndex, false);
        if (info.bTalking)
            video->SetTalkStatus(iWindowIndex, false);
        video->SetWndUpdatesEnabled(iWindowIndex, true);
        video->SetBarPlaying(iWindowIndex, false);
        video->ShowZoomSlider(iWindowIndex, false);
    }

    // Read again, as StopPlay may have changed the record since the first read.
    GetInfo(iWindowIndex, &info);
    // A key or password the device refused is not tried again without asking.
    if (iError == 7 || iError == 9)
        m_reopenKeys.Forget(iWindowIndex, info.iChannelId);
    // The result becomes the play state, so actions that need -1 are refused until OnPlayBegan
    // sets it again.
    info.iPlayState = iError;
    if (iError != 3) {
        // The stream is gone, and with it its recording, talk and sound.
        info.bRecording = false;
        info.bTalking = false;
    }
    // PTZ never survives a result: the pad of the selected window goes with it.
    const bool bPtzWasOpen = info.bPTZOpen;
    info.bPTZOpen = false;
    SetInfo(iWindowIndex, info);
    // The pad serves the selected window, so a result for another window only clears that window's
    // flag.
    if (bPtzWasOpen && iWindowIndex == video->GetSelectedWnd())
        ShowPtzPad(false);
    // Only results that end in cell state 12 are tried again automatically. The counters are
    // written after the SetInfo above, which would otherwise overwrite them.
    if (state == 12)
        ArmRetry(iWindowIndex);
    UpdateBottomBar();
}

void RealMonitor::OnPlayBegan(int iWindowIndex, quint32 uGeneration)
{
    RealPlayWndInfo_t info;
    if (!IsCurrentReport(iWindowIndex, uGeneration) || !GetInfo(iWindowIndex, &info) || info.iPlayState == -4)
        return;

    // A custom key that opened the stream is remembered, unless it is the edition's default.
    if (RealPlayFunction::IsKeyToRemember(info, QSystem::Instance()->Native) && theClientApp.m_pKeyMemory)
        theClientApp.m_pKeyMemory->UpdatePassword(info.strDeviceId, info.strKey, KeyMemory::kRealPlay);

    QVideoWindow* video = ui->videoWindow;
    video->SetVideoState(iWindowIndex, 1, QString());
    // Cell updates are off only while the picture runs; OnPlayerResult and a new start switch them
    // on again.
    video->SetWndUpdatesEnabled(iWindowIndex, false);

    info.llBeginTime = AppClock::Instance().NowMs();
    info.iLinkMode = m_pRealPlayFunction->QueryStreamMode(iWindowIndex);
    info.iPlayState = -1;
    SetInfo(iWindowIndex, info);
    // A stream that came up clears the countdown, so a later failure starts with five attempts
    // again.
    ResetRetry(iWindowIndex, "init(for play success)");

    if (iWindowIndex == video->GetSelectedWnd())
        m_pRealPlayFunction->OpenAudio(iWindowIndex);
    GetInfo(iWindowIndex, &info);
    // Set for every window that starts, though only the selected one is heard. The flag says that
    // the window wants sound, and OnClick opens it when the window is selected.
    info.bAudioOpen = true;
    SetInfo(iWindowIndex, info);

    // Talk was asked for before the stream ran. OnTalk accepts only a playing window, so this has
    // to wait until -1 is stored above.
    if (info.bTalkAfterPlay) {
        OnTalk(true, iWindowIndex);
        // OnTalk changes the record, so it is read again before the flag is cleared. Clearing
        // makes the request count for this start only.
        GetInfo(iWindowIndex, &info);
        info.bTalkAfterPlay = false;
        SetInfo(iWindowIndex, info);
    }
    UpdateBottomBar();

    // The next window of the same recorder that waits for its key tries the key that worked.
    ZRLogic::ChannelInfo_t channel;
    if (!theClientApp.m_pDeviceManager ||
        theClientApp.m_pDeviceManager->GetChannelInfo(static_cast<int64_t>(info.iChannelId), &channel) != 0 ||
        channel.strCatalog != "NVR")
        return;
    RealPlayWndInfo_t other;
    for (int i = 0; i < kWindowCount; ++i) {
        if (i == iWindowIndex || !GetInfo(i, &other))
            continue;
        if (other.strDeviceId == info.strDeviceId && video->GetVideoState(i) == 13) {
            // Opens without a prompt and stops after the first match. If that window plays, its
            // own OnPlayBegan looks for the next: with windows 1, 2 and 3 waiting they follow one
            // by one, and a key that fails ends the chain.
            OpenVideo(i, other.iChannelId, other.iStreamType, false, false, true, false, false, false);
            break;
        }
    }
}

void RealMonitor::OnTalkResult(int iError)
{
    // Code 4 means the device side is ready and the local talk audio starts; code 1 ends the talk.
    // ClearTalking gives the window that was talking, or a negative number if none was.
    if (iError == 4) {
        m_pRealPlayFunction->StartTalkAudio();
    } else if (iError == 1) {
        const int window = m_pRealPlayFunction->ClearTalking();
        if (window >= 0)
            ui->videoWindow->SetTalkStatus(window, false);
    }
    // Known codes post their notice; another code is only logged.
    m_pRealPlayFunction->PostTalkResult(iError);
    UpdateBottomBar();
}

void RealMonitor::OnSolutionChanged(int iWindowIndex, int iWidth, int iHeight, quint32 uGeneration)
{
    RealPlayWndInfo_t info;
    if (!IsCurrentReport(iWindowIndex, uGeneration) || !GetInfo(iWindowIndex, &info))
        return;
    const int mode = m_pRealPlayFunction->QueryStreamMode(iWindowIndex);
    info.iLinkMode = mode;
    info.iVideoWidth = iWidth;
    info.iVideoHeight = iHeight;
    // The region is in pixels of the old size and would not fit the new one: a region 1920 wide
    // means nothing in a picture 640 wide. Zoom therefore starts over with the full picture.
    info.rcDisplayRegion.x = 0;
    info.rcDisplayRegion.y = 0;
    info.rcDisplayRegion.width = iWidth;
    info.rcDisplayRegion.height = iHeight;
    SetInfo(iWindowIndex, info);
    ui->videoWindow->SetWndScaleMode(iWindowIndex, info.iScaleMode, iWidth, iHeight);
    // A new picture size shows the whole picture again.
    ui->videoWindow->SetDisplayRegion(iWindowIndex, QRectF(0, 0, 1, 1));
    if (QSystem::Instance()->TestVersion)
        ui->videoWindow->SetBarExtraText(iWindowIndex, LiveViewRules::LinkMark(mode));
}

void RealMonitor::OnReceiveData(int iWindowIndex, int iLen, quint32 uGeneration)
{
    RealPlayWndInfo_t info;
    if (!IsCurrentReport(iWindowIndex, uGeneration) || !GetInfo(iWindowIndex, &info))
        return;
    // Counts in units of 1048576 bytes, so 524288 bytes add 0.5. Data that arrives before the
    // first picture counts too, while the cell's own counter below runs only in play.
    info.dFlowMB += iLen / 1048576.0;
    SetInfo(iWindowIndex, info);
    if (info.iPlayState == -1)
        ui->videoWindow->AddReceivedBytes(iWindowIndex, iLen);
}

void RealMonitor::OnPlaybackIvs(int iWindowIndex, QByteArray payload, long lType, long lLen, long /*lRealLen*/,
                                quint32 uGeneration)
{
    // Other pages' players share the video player; their play ids are not windows here.
    if (!IsCurrentReport(iWindowIndex, uGeneration) || lLen <= 0)
        return;
    // The stated length may exceed the bytes delivered, so the smaller one wins: 64 stated and 40
    // present gives 40. Taking the minimum before the cast keeps the value within int.
    const QByteArray bytes = payload.left(static_cast<int>(std::min<long>(lLen, payload.size())));
    int horizontal = 0;
    int vertical = 0;
    if (LiveViewRules::ReadPtzLimit(lType, bytes, &horizontal, &vertical))
        ui->videoWindow->ShowPtzLimit(iWindowIndex, horizontal, vertical);
}

// ---- automatic re-open ----

void RealMonitor::ResetRetry(int iWindowIndex, const char* szWhy)
{
    // Both counters at zero mean that no countdown exists. ArmRetry then grants five attempts, and
    // the timer takes such a window off its list.
    RealPlayWndInfo_t info;
    if (!GetInfo(iWindowIndex, &info))
        return;
    VTL_LOG("RealMonitor::ResetRetry", 2, "[RealRetry]iWindowIndex[%d], %s", iWindowIndex, szWhy);
    info.iRealRetryTimes = 0;
    info.iRealRetryLastTime = 0;
    SetInfo(iWindowIndex, info);
}

void RealMonitor::ArmRetry(int iWindowIndex)
{
    RealPlayWndInfo_t info;
    if (!GetInfo(iWindowIndex, &info))
        return;
    // Both must be zero for a new countdown. After the fifth attempt the count is 0 but the time
    // is not, so one more failure grants nothing and the timer drops the window.
    if (info.iRealRetryTimes == 0 && info.iRealRetryLastTime == 0) {
        VTL_LOG("RealMonitor::ArmRetry", 2,
                "[RealRetry]iWindowIndex[%d], set iRealRetryTimes[5], update iRealRetryLastTime, push into "
                "m_vecRealRetryWindowNo(for play fail)",
                iWindowIndex);
        info.iRealRetryTimes = 5;
    } else {
        VTL_LOG("RealMonitor::ArmRetry", 2, "[RealRetry]iWindowIndex[%d], update iRealRetryLastTime", iWindowIndex);
    }
    info.iRealRetryLastTime = NowSeconds();
    SetInfo(iWindowIndex, info);
    // The window may still be listed from an earlier failure; a second entry would have it opened
    // twice in one tick.
    if (std::find(m_vecRealRetryWindowNo.begin(), m_vecRealRetryWindowNo.end(), iWindowIndex) ==
        m_vecRealRetryWindowNo.end())
        m_vecRealRetryWindowNo.push_back(iWindowIndex);
    // Starting a running QTimer restarts its interval, so frequent failures could keep pushing the
    // tick back.
    if (!m_pRealRetryTimer->isActive()) {
        m_pRealRetryTimer->start(1000);
        VTL_LOG("RealMonitor::ArmRetry", 2, "%s", "[RealRetry]m_pRealRetryTimer start");
    }
}

void RealMonitor::OnRealRetryTimeOut()
{
    // Outside VIDEO_MODE the pending windows are given up, not postponed: the list is emptied, and
    // only a new failure starts the timer again.
    if (m_iPageMode != VIDEO_MODE) {
        m_vecRealRetryWindowNo.clear();
        m_pRealRetryTimer->stop();
        VTL_LOG("RealMonitor::OnRealRetryTimeOut", 2, "%s", "[RealRetry]m_pRealRetryTimer stop(for not VIDEO_MODE)");
        return;
    }
    if (m_vecRealRetryWindowNo.empty()) {
        m_pRealRetryTimer->stop();
        VTL_LOG("RealMonitor::OnRealRetryTimeOut", 2, "%s",
                "[RealRetry]m_pRealRetryTimer stop(for m_vecRealRetryWindowNo empty)");
        return;
    }
    // Re-opens run after the walk: a re-open may fail at once and change the list.
    std::vector<int> due;
    const unsigned now = NowSeconds();
    for (auto it = m_vecRealRetryWindowNo.begin(); it != m_vecRealRetryWindowNo.end();) {
        const int window = *it;
        // A window in another state keeps its place, since its re-open may still be under way. If
        // that fails, it is found here again with its remaining attempts.
        if (ui->videoWindow->GetVideoState(window) != 12) {
            ++it;
            continue;
        }
        RealPlayWndInfo_t info;
        if (!GetInfo(window, &info)) {
            VTL_LOG("RealMonitor::OnRealRetryTimeOut", 6, "[RealRetry]remove iWindowNo[%d] from m_vecRealRetryWindowNo",
                    window);
            it = m_vecRealRetryWindowNo.erase(it);
            continue;
        }
        // Attempts used up, or counters reset: the window leaves the list and stays in state 12
        // until someone refreshes it.
        if (info.iRealRetryTimes == 0 || info.iRealRetryLastTime == 0) {
            VTL_LOG("RealMonitor::OnRealRetryTimeOut", 2, "[RealRetry]remove iWindowNo[%d] from m_vecRealRetryWindowNo",
                    window);
            it = m_vecRealRetryWindowNo.erase(it);
            continue;
        }
        // Widened to signed before subtracting, because the clock may be set back: now 100 and
        // last 105 gives -5, where unsigned arithmetic would give a huge gap.
        const long long gap = static_cast<long long>(now) - static_cast<long long>(info.iRealRetryLastTime);
        VTL_LOG("RealMonitor::OnRealRetryTimeOut", 2, "[RealRetry]iWindowNo[%d] iRealRetryTimes[%d] iGapTime[%d]", window,
                info.iRealRetryTimes, static_cast<int>(gap));
        if (LiveViewRules::RetryDue(info.iRealRetryTimes, gap)) {
            // The attempt is counted and stored before it is made, as OpenVideo and ArmRetry work
            // on the stored record. The first attempt takes the count from 5 to 4.
            info.iRealRetryTimes -= 1;
            SetInfo(window, info);
            due.push_back(window);
        }
        ++it;
    }
    for (int window : due) {
        VTL_LOG("RealMonitor::OnRealRetryTimeOut", 4, "[RealRetry]auto real-play window[%d]", window);
        // The same way as a refresh by hand, but with the flag that makes OpenVideo leave the
        // counters alone.
        OnVideoWindowEvent(window, 12, true);
    }
}

// ---- window actions ----

void RealMonitor::OnCapture()
{
    const int window = ui->videoWindow->GetSelectedWnd();
    RealPlayWndInfo_t info;
    // Capture also accepts play state -2, while recording, talk and sound need -1.
    if (GetInfo(window, &info) && (info.iPlayState == -1 || info.iPlayState == -2))
        m_pRealPlayFunction->Capture(window);
}

void RealMonitor::OnRecord(bool bOpen, int iWindowIndex)
{
    // -1 stands for the selected window.
    const int window = iWindowIndex == -1 ? ui->videoWindow->GetSelectedWnd() : iWindowIndex;
    RealPlayWndInfo_t info;
    if (!LiveViewRules::IsWindow(window) || !GetInfo(window, &info))
        return;
    if (!bOpen) {
        m_pRealPlayFunction->StopRecord(window);
        ui->videoWindow->SetRecordStatus(window, false);
    } else {
        // Only a playing window starts a recording, and one that already records is not started
        // twice.
        if (info.iPlayState == -1 && !info.bRecording)
            m_pRealPlayFunction->StartRecord(window);
        // The indicator shows whether a recording runs.
        GetInfo(window, &info);
        ui->videoWindow->SetRecordStatus(window, info.bRecording);
    }
    UpdateBottomBar();
}

void RealMonitor::OnStopRecord(int iIndex)
{
    OnRecord(false, iIndex);
}

void RealMonitor::OnRecDiskFull()
{
    RealPlayWndInfo_t info;
    for (int i = 0; i < kWindowCount; ++i) {
        if (GetInfo(i, &info) && info.bRecording)
            m_pRealPlayFunction->StopRecord(i);
        // The mark is cleared in every window, including those that were not recording.
        ui->videoWindow->SetRecordStatus(i, false);
    }
    UpdateBottomBar();
}

void RealMonitor::OnTalk(bool bOpen, int iWindowIndex)
{
    const int window = iWindowIndex == -1 ? ui->videoWindow->GetSelectedWnd() : iWindowIndex;
    RealPlayWndInfo_t info;
    // A refused request, to start or to stop, still refreshes the bottom bar, so its buttons show
    // the state that really holds.
    if (!LiveViewRules::IsWindow(window) || !GetInfo(window, &info) || !info.bSupportTalk || info.iPlayState != -1) {
        UpdateBottomBar();
        return;
    }
    QVideoWindow* video = ui->videoWindow;
    if (bOpen) {
        RealPlayWndInfo_t other;
        // Only one window talks at a time, so a running talk is ended first, even if it belongs to
        // this window; the loop can stop at the first one found.
        for (int i = 0; i < kWindowCount; ++i) {
            if (GetInfo(i, &other) && other.bTalking) {
                video->SetTalkStatus(i, false);
                m_pRealPlayFunction->StopTalk(i);
                m_pRealPlayFunction->StopTalkAudio();
                break;
            }
        }
        // The window's sound is closed before talk starts and opened again at the end if its flag
        // is still set. The local talk audio is not started here but by OnTalkResult on code 4.
        m_pRealPlayFunction->CloseAudio(window);
        if (m_pRealPlayFunction->StartTalk(window) == 0)
            video->SetTalkStatus(window, true);
    } else {
        m_pRealPlayFunction->StopTalk(window);
        m_pRealPlayFunction->StopTalkAudio();
        video->SetTalkStatus(window, false);
        GetInfo(window, &info);
        if (info.bAudioOpen)
            m_pRealPlayFunction->OpenAudio(window);
    }
    UpdateBottomBar();
}

void RealMonitor::OnSound(bool /*bOpen*/)
{
    const int window = ui->videoWindow->GetSelectedWnd();
    RealPlayWndInfo_t info;
    if (GetInfo(window, &info) && info.iPlayState == -1) {
        // The argument is ignored; the window's own flag decides. It flips only if the player
        // accepted the change, so the flag keeps matching the sound.
        const int result =
            info.bAudioOpen ? m_pRealPlayFunction->CloseAudio(window) : m_pRealPlayFunction->OpenAudio(window);
        if (result == 0) {
            info.bAudioOpen = !info.bAudioOpen;
            SetInfo(window, info);
        }
    }
    UpdateBottomBar();
}

void RealMonitor::OnClick(int iWindowIndex, int /*iXPos*/, int /*iYPos*/)
{
    if (!LiveViewRules::IsWindow(iWindowIndex))
        return;
    // m_iSelWndIndex still names the previously selected window here; it is updated only near the
    // end, after that window's sound and any held PTZ move are dealt with.
    const bool same = iWindowIndex == m_iSelWndIndex;
    RealPlayWndInfo_t previous;
    // The previous window falls silent but keeps its sound flag, so selecting it again brings the
    // sound back. While a talk runs, neither window's sound is touched.
    if (GetInfo(m_iSelWndIndex, &previous) && previous.bAudioOpen && !theClientApp.m_bRealTalking && !same)
        m_pRealPlayFunction->CloseAudio(m_iSelWndIndex);
    RealPlayWndInfo_t info;
    if (!GetInfo(iWindowIndex, &info))
        return;
    if (info.bAudioOpen && !theClientApp.m_bRealTalking && !same)
        m_pRealPlayFunction->OpenAudio(iWindowIndex);
    // The pad follows the pressed window; a move held on another window ends there.
    if (m_iPtzMoveWnd != -1 && m_iPtzMoveWnd != iWindowIndex)
        EndPtzMove();
    ShowPtzPad(info.bPTZOpen);
    ui->videoWindow->ShowZoomSlider(iWindowIndex, info.bZoomSliderShown);
    ui->leftbar->SelectChannel(static_cast<int64_t>(info.iChannelId));
    // Set before UpdateBottomBar, so the bar is refreshed with the new selection in place.
    m_iSelWndIndex = iWindowIndex;
    UpdateBottomBar();
    // The bars stay up for two seconds after a press in the screen modes.
    if (m_bFullScreen || m_bTopMode)
        m_llBarHideTime = AppClock::Instance().NowMs() + 2000;
}
