// The time-axis page's playing half: starting a window's record with its key, the engine's
// reports, the next record of the day, seeking from the axis, the state pictures' actions,
// sound following the click, the bar's controls and full screen.
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "Common/KeyMemory/KeyMemory.h"
#include "Common/FullScreenFocus.h"
#include "Common/MessageTip.h"
#include "Common/QCommon.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/Playback/PlaybackBottomBar.h"
#include "Monitor/Playback/PlaybackTimeAxis.h"
#include "Monitor/Playback/TimeAxisRules.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "VideoWindow/QVideoWindow.h"
#include "ui_PlaybackTimeAxis.h"
#include "vtl/DPrintLog.h"

namespace {
bool ReadChannel(int64_t llChannelId, ZRLogic::ChannelInfo_t* pChannel)
{
    return theClientApp.m_pDeviceManager && theClientApp.m_pDeviceManager->GetChannelInfo(llChannelId, pChannel) == 0;
}

template <typename Record>
bool CurrentOf(const std::vector<Record>& records, int iIndex, Record* pRecord)
{
    // An index of -1, or one past the list, gives false and leaves *pRecord untouched. The size is
    // cast to int so that a negative index compares as a negative number.
    if (iIndex < 0 || iIndex >= static_cast<int>(records.size()))
        return false;
    *pRecord = records[static_cast<size_t>(iIndex)];
    return true;
}
}  // namespace

// Runs the key dialog and reads its outcome straight after. On true the typed text stays in the
// dialog, and the caller fetches it as GetText or GetKey depending on the kind of record. On false
// the window is left in state 13, the same state a refused key leads to.
bool PlaybackTimeAxis::AskKey(QVideoWindow* pVideo, int iWindow, const QString& strChannelName)
{
    m_pUnlockVideoDlg->Reset();
    m_pUnlockVideoDlg->SetDeviceName(strChannelName);
    m_pUnlockVideoDlg->ExecOnScreen(-1);
    if (m_pUnlockVideoDlg->IsConfirmed())
        return true;
    pVideo->SetVideoState(iWindow, 13);
    pVideo->SetWndUpdatesEnabled(iWindow, true);
    pVideo->SetBarEnable(iWindow, true);
    return false;
}

// Starts the record that the window's stored iRecordIndex points at, iOffset seconds after its
// beginning. With bKeepPlayer the existing player carries on into this record, which
// OnPlaybackFinished uses to move through the day. Returns false when the channel or the record
// cannot be read, the key dialog is cancelled or the engine refuses the start.
bool PlaybackTimeAxis::PlayCloudRecord(int iWindow, int64_t llChannelId, int iOffset, bool bAskKey, bool bKeepPlayer)
{
    ZRLogic::ChannelInfo_t channel;
    if (!m_pPlayBackFunction || !m_pUnlockVideoDlg || !ReadChannel(llChannelId, &channel))
        return false;
    PlaybackWndInfo_t info;
    ZRLogic::CloudRecordInfo_t record;
    if (!GetRecord(true, iWindow, &info) || !CurrentOf(info.vecCloudRecord, info.iRecordIndex, &record))
        return false;
    QVideoWindow* pVideo = ui->cloudVideoWnd;
    const int64_t begin = TimeAxisRules::RecordSeconds(record.strBeginTime);
    const int64_t end = TimeAxisRules::RecordSeconds(record.strEndTime);
    // Both terms are in seconds: a record beginning at second 1000 and an offset of 30 put the bar
    // at 1030.
    ui->cloudBottomBar->SetPlayTime(iWindow, begin + iOffset);
    // The old playback is stopped before the same play id is started again. info was copied before
    // this call, so the speed handed to the engine below is the one the window had then.
    StopWindow(iWindow, true, !bKeepPlayer);

    const QString serial = QString::fromStdString(channel.strDeviceId);
    QString key;
    bool found = false;
    // Only an encrypted record consults the remembered keys, under the kPlayback purpose that
    // OnPlaybackBegin also stores cloud keys with.
    if (record.iEncryptMode != 0 && theClientApp.m_pKeyMemory)
        found = theClientApp.m_pKeyMemory->GetPassword(serial, &key, KeyMemory::kPlayback);
    // Without a remembered key the device serial stands in for it, which also covers unencrypted
    // records. Channels for which IsSupportTCM holds do not get this fallback.
    if (!found && !QCommon::IsSupportTCM(llChannelId))
        key = serial;
    if (bAskKey) {
        if (!AskKey(pVideo, iWindow, QString::fromStdString(channel.strChannelName)))
            return false;
        // A cloud record is opened with the text as typed.
        key = m_pUnlockVideoDlg->GetText();
        // The typed key travels with the window's record instead of going into the key memory at
        // once. OnPlaybackBegin moves it there when playback has begun, so a key that never
        // started a playback is not remembered.
        info.strUserKey = key;
        info.bUserKey = true;
    }
    // Stored before the engine starts, because OnPlaybackBegin reads strUserKey and bUserKey back
    // from the window's record.
    SetRecord(true, iWindow, info);
    pVideo->SetBarTitle(iWindow, QString::fromStdString(channel.strDisplayName), true);
    pVideo->SetBarEnable(iWindow, true);

    const int id = PlayId(true, iWindow);
    m_pPlayBackFunction->SetRecordSpan(id, begin, end);
    const int r = m_pPlayBackFunction->StartCloudPlayBack(
        id, channel.strDeviceId, record.iRecordId, QCommon::CloudRecordTypeToInt(QString::fromStdString(record.strRecordType)),
        record.strRecordId, record.strRecordPath, 5, iOffset, info.iSpeed, QCommon::GetEncryptMode(llChannelId),
        key.toStdString(), 30, std::string(), std::string(), pVideo->GetWndHandle(iWindow), channel.iChannelId,
        bKeepPlayer);
    if (r == 0) {
        // A kept player goes on in the same window, so its state and its update setting are left
        // alone between two records.
        if (!bKeepPlayer) {
            pVideo->SetVideoState(iWindow, 2);
            pVideo->SetWndUpdatesEnabled(iWindow, true);
        }
    } else {
        pVideo->SetVideoState(iWindow, 8);
    }
    return r == 0;
}

// The device counterpart of PlayCloudRecord. It has no way to keep the player: each device record
// is stopped fully and started anew. Encryption is judged by the device, not by the record, and
// the key is looked up under kRealPlay.
bool PlaybackTimeAxis::PlayDeviceRecord(int iWindow, int64_t llChannelId, int iOffset, bool bAskKey)
{
    ZRLogic::ChannelInfo_t channel;
    if (!m_pPlayBackFunction || !m_pUnlockVideoDlg || !ReadChannel(llChannelId, &channel))
        return false;
    PlaybackWndInfo_t info;
    ZRLogic::LocalRecordInfo_t record;
    if (!GetRecord(false, iWindow, &info) || !CurrentOf(info.vecLocalRecord, info.iRecordIndex, &record))
        return false;
    QVideoWindow* pVideo = ui->deviceVideoWnd;
    const int64_t begin = TimeAxisRules::RecordSeconds(record.strBeginTime);
    const int64_t end = TimeAxisRules::RecordSeconds(record.strEndTime);
    ui->deviceBottomBar->SetPlayTime(iWindow, begin + iOffset);
    StopWindow(iWindow, false, true);

    QString serial;
    QString channelName;
    QCommon::GetDeviceIdAndChannelName(llChannelId, &serial, &channelName);
    QString key;
    bool found = false;
    if (QCommon::IsDeviceEncryptMode(serial) && theClientApp.m_pKeyMemory)
        found = theClientApp.m_pKeyMemory->GetPassword(serial, &key, KeyMemory::kRealPlay);
    // Here the serial is the key whenever none was found, with no exception by channel type.
    if (!found)
        key = serial;
    if (bAskKey) {
        if (!AskKey(pVideo, iWindow, QString::fromStdString(channel.strChannelName)))
            return false;
        // A device record is opened with the stream key made from the typed text.
        key = m_pUnlockVideoDlg->GetKey();
        info.strUserKey = key;
        info.bUserKey = true;
    }
    SetRecord(false, iWindow, info);
    pVideo->SetBarTitle(iWindow, QString::fromStdString(channel.strDisplayName), true);
    pVideo->SetBarEnable(iWindow, true);
    m_pPlayBackFunction->SetDeviceChannelName(serial, channelName);
    pVideo->SetVideoState(iWindow, 3);

    const int id = PlayId(false, iWindow);
    const int encrypt = QCommon::GetEncryptMode(llChannelId);
    const int pbsv1 = QCommon::IsSupportPBSV1(llChannelId) ? 1 : 0;
    int r = -1;
    // Opening by file name identifies the record by its id alone, so its begin and end are
    // registered separately through SetRecordSpan. The other call takes both times as arguments
    // and needs no such step.
    if (QCommon::IsSupportPlaybackByFilename(llChannelId)) {
        m_pPlayBackFunction->SetRecordSpan(id, begin, end);
        r = m_pPlayBackFunction->PlayDevRecordStreamByFile(id, serial.toStdString(), channel.iChannelId,
                                                           record.strRecordId, iOffset, encrypt, key.toStdString(),
                                                           std::string(), std::string(), pbsv1,
                                                           pVideo->GetWndHandle(iWindow));
    } else {
        r = m_pPlayBackFunction->PlayDevRecordStream(id, serial.toStdString(), channel.iChannelId, record.iSpare2,
                                                     begin, end, iOffset, encrypt, key.toStdString(), std::string(),
                                                     std::string(), pbsv1, pVideo->GetWndHandle(iWindow));
    }
    if (r == 0) {
        pVideo->SetVideoState(iWindow, 2);
        pVideo->SetWndUpdatesEnabled(iWindow, true);
    } else {
        // The window stays as step 6 left it (closed, its title shown): a double-click opens it again.
        VTL_LOG("PlaybackTimeAxis::PlayDeviceRecord", 4, "device record of window %d did not start (%d)", iWindow, r);
    }
    return r == 0;
}

// Plays whatever record the stored iRecordIndex selects. A caller that wants another record must
// write the new index with SetRecord first, since this method and the two it calls read the
// window's record afresh. The player is not kept.
void PlaybackTimeAxis::PlayCurrent(bool bCloud, int iWindow, int iOffset, bool bAskKey)
{
    PlaybackWndInfo_t info;
    if (!GetRecord(bCloud, iWindow, &info))
        return;
    if (bCloud)
        PlayCloudRecord(iWindow, info.llChannelId, iOffset, bAskKey, false);
    else
        PlayDeviceRecord(iWindow, info.llChannelId, iOffset, bAskKey);
}

// ---- Engine reports ----

void PlaybackTimeAxis::OnPlaybackBegin(int iPlayId)
{
    int w = 0;
    bool cloud = true;
    PlaybackWndInfo_t info;
    if (!WindowOfPlayId(iPlayId, &w, &cloud) || !GetRecord(cloud, w, &info) || info.llChannelId == -1)
        return;  // the window was closed since
    QVideoWindow* pVideo = VideoWindow(cloud ? 0 : 1);
    // Updates go off once the picture runs. The paths that stop a window and show a state picture
    // turn them on again where they need the widget to repaint.
    pVideo->SetVideoState(w, 1);
    pVideo->SetWndUpdatesEnabled(w, false);
    ZRLogic::ChannelInfo_t channel;
    // The begin report is taken as proof that the typed key works. It is filed under the purpose
    // that the matching start method looks up: kPlayback for cloud, kRealPlay for device.
    if (info.bUserKey && theClientApp.m_pKeyMemory && ReadChannel(info.llChannelId, &channel)) {
        theClientApp.m_pKeyMemory->UpdatePassword(QString::fromStdString(channel.strDeviceId), info.strUserKey,
                                                  cloud ? KeyMemory::kPlayback : KeyMemory::kRealPlay);
        // Remembered once: the window's later records (and their first pictures) leave the
        // remembered keys as they stand.
        info.bUserKey = false;
        SetRecord(cloud, w, info);
    }
    UpdateBottomBar();
}

// Moves the bar's time and also watches for the end of the day's list. The last list entry is
// taken as the latest one. If it ends at second 5000, a report of 4999 only moves the bar, while
// 5000 is handled like a finished record.
void PlaybackTimeAxis::OnPlaybackTime(int iPlayId, qint64 llTime)
{
    int w = 0;
    bool cloud = true;
    PlaybackWndInfo_t info;
    if (!WindowOfPlayId(iPlayId, &w, &cloud) || !GetRecord(cloud, w, &info) || info.llChannelId == -1)
        return;
    BottomBar(cloud ? 0 : 1)->SetPlayTime(w, llTime);
    const std::string lastEnd = cloud ? (info.vecCloudRecord.empty() ? std::string() : info.vecCloudRecord.back().strEndTime)
                                      : (info.vecLocalRecord.empty() ? std::string() : info.vecLocalRecord.back().strEndTime);
    if (lastEnd.empty())
        return;
    const int64_t end = TimeAxisRules::RecordSeconds(lastEnd);
    // An end of -1 means the time text gave no usable value. Without this test every report would
    // count as past the end.
    if (end != -1 && llTime >= end)
        OnPlaybackFinished(iPlayId);
}

// Goes on to the next record of the list, or ends in state 15 after the last one. A cloud window
// keeps its player between two records, while a device window is stopped completely before the
// next start.
void PlaybackTimeAxis::OnPlaybackFinished(int iPlayId)
{
    int w = 0;
    bool cloud = true;
    PlaybackWndInfo_t info;
    if (!WindowOfPlayId(iPlayId, &w, &cloud) || !GetRecord(cloud, w, &info) || info.llChannelId == -1)
        return;
    const std::vector<TimeAxisRules::Span> spans =
        cloud ? TimeAxisRules::Spans(info.vecCloudRecord) : TimeAxisRules::Spans(info.vecLocalRecord);
    if (spans.empty())
        return;
    QVideoWindow* pVideo = VideoWindow(cloud ? 0 : 1);
    const int last = static_cast<int>(spans.size()) - 1;
    if (!cloud) {
        StopWindow(w, false, true);
        pVideo->SetWndUpdatesEnabled(w, true);
    }
    // With three records the last index is 2, so finishing record 2 ends here and finishing record
    // 1 goes on below.
    if (info.iRecordIndex >= last) {
        if (cloud) {
            StopWindow(w, true, true);
            pVideo->SetWndUpdatesEnabled(w, true);
        }
        pVideo->SetVideoState(w, 15);
        return;
    }
    if (cloud)
        StopWindow(w, true, false);
    // An index of -1, with no record chosen yet, counts as record 0, so the next one played is
    // record 1. The test above has already ensured that previous + 1 is at most last.
    const int previous = std::max(0, info.iRecordIndex);
    info.iRecordIndex = previous + 1;
    // The new index must be stored before the start below, which picks its record from the stored
    // index.
    SetRecord(cloud, w, info);
    // The offset into the next record is worked out from where the previous one ended and where
    // the next begins.
    const int offset = TimeAxisRules::ContinuationOffset(spans[static_cast<size_t>(previous)].llEnd,
                                                         spans[static_cast<size_t>(info.iRecordIndex)].llBegin);
    if (cloud)
        PlayCloudRecord(w, info.llChannelId, offset, false, true);
    else
        PlayDeviceRecord(w, info.llChannelId, offset, false);
}

// Turns an engine result into a state picture, stopping the window first in each case. State 13
// leads to a key prompt when the picture is used and state 12 to a retry without one; see
// OnVideoWindowEvent. Results not listed here change nothing.
void PlaybackTimeAxis::OnPlaybackResult(int iPlayId, int iResult)
{
    int w = 0;
    bool cloud = true;
    PlaybackWndInfo_t info;
    if (!WindowOfPlayId(iPlayId, &w, &cloud) || !GetRecord(cloud, w, &info) || info.llChannelId == -1)
        return;
    QVideoWindow* pVideo = VideoWindow(cloud ? 0 : 1);
    if (PlayBackFunction::IsKeyRefused(iResult)) {
        StopWindow(w, cloud, true);
        pVideo->SetVideoState(w, 13);
    } else if (iResult == -3 || iResult == 2 || iResult == 4) {
        StopWindow(w, cloud, true);
        pVideo->SetWndUpdatesEnabled(w, true);
        pVideo->SetVideoState(w, 12);
    } else if (iResult == 12) {
        StopWindow(w, cloud, true);
        pVideo->SetVideoState(w, 17);
    }
}

void PlaybackTimeAxis::OnPlaybackSolutionChanged(int iPlayId, int iWidth, int iHeight)
{
    int w = 0;
    bool cloud = true;
    if (WindowOfPlayId(iPlayId, &w, &cloud))
        VideoWindow(cloud ? 0 : 1)->SetWndScaleMode(w, 1, iWidth, iHeight);
}

// ---- Seeking ----

void PlaybackTimeAxis::OnProgressDoubleClicked(qint64 llMs)
{
    SeekTo(llMs, false);
}

void PlaybackTimeAxis::OnPlayIndicatorValueChanged(qint64 llMs)
{
    SeekTo(llMs, true);
}

// Shared by the double-click and the dragged indicator, which differ in the rule that chooses the
// record and in how the bar is left past the end. It works on the selected window of the current
// mode and does nothing when that window has no channel.
void PlaybackTimeAxis::SeekTo(qint64 llMs, bool bIndicator)
{
    const bool cloud = m_iMode == 0;
    const int w = SelectedWindow(m_iMode);
    PlaybackWndInfo_t info;
    if (!GetRecord(cloud, w, &info) || info.llChannelId == -1)
        return;
    const std::vector<TimeAxisRules::Span> spans =
        cloud ? TimeAxisRules::Spans(info.vecCloudRecord) : TimeAxisRules::Spans(info.vecLocalRecord);
    // The axis counts in milliseconds and the spans in seconds. The division drops the fraction,
    // so 1999 ms becomes second 1.
    const int64_t t = llMs / 1000;
    const TimeAxisRules::Choice choice = bIndicator ? TimeAxisRules::ForIndicator(spans, t, info.iRecordIndex)
                                                    : TimeAxisRules::ForDoubleClick(spans, t, info.iRecordIndex);
    QVideoWindow* pVideo = VideoWindow(m_iMode);
    switch (choice.eKind) {
    case TimeAxisRules::Choice::kNothing:
        return;
    case TimeAxisRules::Choice::kPastEnd:
        StopWindow(w, cloud, true);
        if (!bIndicator)
            pVideo->SetBarEnable(w, false);
        pVideo->SetWndUpdatesEnabled(w, true);
        pVideo->SetVideoState(w, 15);
        // The bar rests at the end of the last record instead of the position asked for. back()
        // needs at least one span, so kPastEnd must only come from a list that has some.
        CurrentBar()->SetPlayTime(w, spans.back().llEnd);
        return;
    case TimeAxisRules::Choice::kPlay:
        info.iRecordIndex = choice.iIndex;
        // PlayCurrent reads the record again, so the chosen index has to be stored before the
        // call.
        SetRecord(cloud, w, info);
        PlayCurrent(cloud, w, choice.iOffset, false);
        return;
    }
}

// ---- The state pictures' actions, sound ----

void PlaybackTimeAxis::OnVideoWindowEvent(int iWindow, int iState, bool)
{
    const bool cloud = m_iMode == 0;
    PlaybackWndInfo_t info;
    if (!GetRecord(cloud, iWindow, &info) || info.llChannelId == -1)
        return;
    // Only these four states have an action. An event from a window in another state is ignored.
    if (iState != 12 && iState != 13 && iState != 14 && iState != 15)
        return;
    const size_t count = cloud ? info.vecCloudRecord.size() : info.vecLocalRecord.size();
    if (count == 0) {
        // Nothing was listed (the list failed or the window was reset): ask for the day again.
        if (cloud)
            QueryCloudDay(info.llChannelId, info.date, iWindow);
        else
            PrepareDeviceDay(info.llChannelId, info.date, iWindow);
        return;
    }
    // State 15 replays the current record from its beginning. The indicator is not consulted, as
    // it may stand at the end of the list.
    if (iState == 15) {
        PlayCurrent(cloud, iWindow, 0, false);
        return;
    }
    // Clamped so that the lookup below stays inside the list: with three records, -1 becomes 0 and
    // 7 becomes 2. count is at least 1 here.
    const int index = std::max(0, std::min(info.iRecordIndex, static_cast<int>(count) - 1));
    const std::string begin = cloud ? info.vecCloudRecord[static_cast<size_t>(index)].strBeginTime
                                    : info.vecLocalRecord[static_cast<size_t>(index)].strBeginTime;
    // Playback resumes where the indicator stands. An indicator at 1090000 ms is second 1090, and
    // with a record beginning at second 1000 the offset is 90.
    const int64_t position = CurrentBar()->GetPlayIndicatorTime(iWindow) / 1000;
    const int offset = static_cast<int>(position - TimeAxisRules::RecordSeconds(begin));
    // State 12 retries with the key already known, while 13 and 14 ask the user for one first.
    PlayCurrent(cloud, iWindow, offset, iState != 12);
}

void PlaybackTimeAxis::OnClick(int iWindow, int, int)
{
    // The sound moves to the clicked window only when that window has its sound on; a click
    // on a window without sound leaves it where it is.
    const bool cloud = m_iMode == 0;
    PlaybackWndInfo_t clicked;
    if (GetRecord(cloud, iWindow, &clicked) && clicked.bAudioOpen) {
        // The other windows are silenced before the clicked one is opened. Their bAudioOpen is not
        // cleared here, because it marks that a window wants sound and not that it is heard now. A
        // later click on such a window can therefore bring its sound back.
        for (int w = 0; w < kWindows; ++w) {
            PlaybackWndInfo_t info;
            if (w != iWindow && GetRecord(cloud, w, &info) && info.bAudioOpen)
                m_pPlayBackFunction->CloseAudio(PlayId(cloud, w));
        }
        m_pPlayBackFunction->OpenAudio(PlayId(cloud, iWindow));
    }
    UpdateBottomBar();
}

// ---- Bar controls ----

void PlaybackTimeAxis::OnPlayBackPause()
{
    const bool cloud = m_iMode == 0;
    const int w = SelectedWindow(m_iMode);
    const int id = PlayId(cloud, w);
    PlaybackWndInfo_t info;
    // The order of the conditions matters: a window that is not playing is never paused, and the
    // speed is only reset after a successful pause. Cloud playback at another speed drops to 1, so
    // it resumes at normal speed; device playback keeps its speed.
    if (GetRecord(cloud, w, &info) && info.iPlayState == PlaybackWndInfo_t::kPlaying &&
        m_pPlayBackFunction->Pause(id) == 0 && cloud && info.iSpeed != 1) {
        // The record is read again after the engine calls, so that SetRecord does not write back
        // the copy taken before the pause.
        if (m_pPlayBackFunction->SetPlaySpeed(id, 1) == 0 && GetRecord(cloud, w, &info)) {
            info.iSpeed = 1;
            SetRecord(cloud, w, info);
        }
    }
    UpdateBottomBar();
}

void PlaybackTimeAxis::OnPlayBackResume()
{
    const bool cloud = m_iMode == 0;
    const int w = SelectedWindow(m_iMode);
    PlaybackWndInfo_t info;
    // Only a paused window is resumed. In other states the call merely refreshes the bar.
    if (GetRecord(cloud, w, &info) && info.iPlayState == PlaybackWndInfo_t::kPaused)
        m_pPlayBackFunction->Resume(PlayId(cloud, w));
    UpdateBottomBar();
}

void PlaybackTimeAxis::OnPlayBackOpenSound()
{
    ChangeSound(true);
}

void PlaybackTimeAxis::OnPlayBackCloseSound()
{
    ChangeSound(false);
}

// bAudioOpen changes only when the engine accepts the request, so a failed call leaves the flag
// that OnClick relies on as it was.
void PlaybackTimeAxis::ChangeSound(bool bOpen)
{
    const bool cloud = m_iMode == 0;
    const int w = SelectedWindow(m_iMode);
    const int id = PlayId(cloud, w);
    PlaybackWndInfo_t info;
    const int r = bOpen ? m_pPlayBackFunction->OpenAudio(id) : m_pPlayBackFunction->CloseAudio(id);
    if (r == 0 && GetRecord(cloud, w, &info)) {
        info.bAudioOpen = bOpen;
        SetRecord(cloud, w, info);
    }
    UpdateBottomBar();
}

// A speed the engine refuses leaves iSpeed unchanged, and later cloud records are started with the
// stored value.
void PlaybackTimeAxis::OnPlayBackSetSpeed(int iSpeed)
{
    const bool cloud = m_iMode == 0;
    const int w = SelectedWindow(m_iMode);
    PlaybackWndInfo_t info;
    if (!GetRecord(cloud, w, &info))
        return;
    if (m_pPlayBackFunction->SetPlaySpeed(PlayId(cloud, w), iSpeed) == 0)
        info.iSpeed = iSpeed;
    // This must come before the recording is stopped. ChangeRecording reads and stores the record
    // itself, and writing this copy afterwards would set bRecording back to true.
    SetRecord(cloud, w, info);
    if (iSpeed != 1 && info.bRecording)
        OnPlayBackStopRecord();  // local recording only at normal speed
    UpdateBottomBar();
}

void PlaybackTimeAxis::OnPlayBackCapture()
{
    m_pPlayBackFunction->Capture(PlayId(m_iMode == 0, SelectedWindow(m_iMode)));
}

void PlaybackTimeAxis::OnPlayBackStartRecord()
{
    ChangeRecording(true);
}

void PlaybackTimeAxis::OnPlayBackStopRecord()
{
    ChangeRecording(false);
}

// The engine is called only when the wanted state differs from the stored one, so a repeated start
// or stop is harmless to the recording. After a success info is read again and updated, which is
// why the mark below can use it directly.
void PlaybackTimeAxis::ChangeRecording(bool bStart)
{
    const bool cloud = m_iMode == 0;
    const int w = SelectedWindow(m_iMode);
    const int id = PlayId(cloud, w);
    PlaybackWndInfo_t info;
    if (!GetRecord(cloud, w, &info))
        return;
    if (info.bRecording != bStart) {
        const int r = bStart ? m_pPlayBackFunction->StartRecord(id) : m_pPlayBackFunction->StopRecord(id);
        if (r == 0 && GetRecord(cloud, w, &info)) {
            info.bRecording = bStart;
            SetRecord(cloud, w, info);
        }
    }
    UpdateBottomBar();
    // The mark shows what the recording is, not what was asked.
    CurrentVideoWindow()->SetRecordStatus(w, info.bRecording);
}

// ---- Full screen ----

void PlaybackTimeAxis::OnFullScreen()
{
    // The mode is fixed on entering, so that leaving restores the same page, video and bar even if
    // m_iMode has changed meanwhile.
    if (!m_bFullScreen)
        m_iFullScreenMode = m_iMode;
    ApplyFullScreen(!m_bFullScreen);
}

// Lifts the page, the video and the bar out of the layout as separate top-level windows, or puts
// them back as child widgets. Both branches must treat the same widgets, including the event
// filters set for Escape.
void PlaybackTimeAxis::ApplyFullScreen(bool bOn)
{
    QWidget* pPage = m_iFullScreenMode == 0 ? ui->wgtCloud : ui->wgtDevice;
    QVideoWindow* pVideo = VideoWindow(m_iFullScreenMode);
    PlaybackBottomBar* pBar = BottomBar(m_iFullScreenMode);
    m_bFullScreen = bOn;
    if (bOn) {
        // In Qt, setWindowFlags hides the widget, so each change of flags here and below is
        // followed by a show call.
        pPage->setWindowFlags(Qt::Window);
        pPage->showFullScreen();
        pVideo->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        pVideo->showFullScreen();
        pBar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        pBar->show();
        // The tip has the keyboard while it shows: Escape there leaves full screen too.
        for (QWidget* w : {static_cast<QWidget*>(pPage), static_cast<QWidget*>(pVideo), static_cast<QWidget*>(pBar),
                           static_cast<QWidget*>(m_pMessageTip)})
            w->installEventFilter(this);
        m_pMessageTip->SetText(tr("Press ESC or exit full screen button to escape full screen mode."));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();  // the default screen
        m_pMessageTip->move((screen.width() - m_pMessageTip->width()) / 2,
                            (screen.height() - m_pMessageTip->height()) / 2);
        m_pMessageTip->show();
        m_pScreenFocus->Take(pVideo, pVideo);
    } else {
        // The tip gets its filter removed but keeps its window flags, since entering did not
        // change them.
        m_pMessageTip->removeEventFilter(this);
        m_pMessageTip->hide();
        for (QWidget* w : {static_cast<QWidget*>(pPage), static_cast<QWidget*>(pVideo), static_cast<QWidget*>(pBar)}) {
            w->removeEventFilter(this);
            w->setWindowFlags(Qt::SubWindow);
        }
        // showNormal both shows the widget again and clears its full-screen state. The bar was
        // never full screen, so a plain show is enough for it.
        pPage->showNormal();
        pVideo->showNormal();
        pBar->show();
        m_pScreenFocus->GiveBack();
    }
    pBar->SetFullScreenState(bOn);
    pVideo->SetFullScreen(bOn);
}

bool PlaybackTimeAxis::eventFilter(QObject* watched, QEvent* event)
{
    // Esc leaves full screen, as its hint says.
    if (m_bFullScreen && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        ApplyFullScreen(false);
        // True consumes the key, so the focused widget does not see this Escape. Everything else
        // goes on to the base class.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
