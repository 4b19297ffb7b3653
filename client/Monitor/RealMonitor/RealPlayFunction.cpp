/*
 * Holds one record per live window and drives the shared video player from it: streams, sound,
 * talk, snapshots and recordings, with the notices and usage reports that go with them. A call
 * finds the window's record, passes the window number to the player as play id and writes the
 * outcome back. The player's answers come in on media threads through static callbacks, which
 * touch no record and only emit signals; those about a window carry its stream generation, so a
 * receiver can drop what belongs to an earlier stream. Starting a stream first stops the one
 * before it, and closing a window stops the stream before the record is reset.
 */
#include "Monitor/RealMonitor/RealPlayFunction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <utility>

#include "Common/AppClock.h"
#include "Common/StorageChecks.h"
#include "Common/Notify/MessageInfo.h"
#include "Common/TonePreview.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/QGRTClientApp.h"
#include "System/QSystem.h"
#include "UserManager/IUserManager.h"
#include "VideoPlayer/IVideoPlayer.h"
#include "ZRSecurity.h"
#include "vtl/DPrintLog.h"

const char* const RealPlayFunction::kCaptureSound = "./AlarmSounds/capture.wav";

namespace {

// Open, begin and end times are all taken from this one clock, so that their differences mean
// something.
qint64 NowMs()
{
    return AppClock::Instance().NowMs();
}

// The integer division drops the milliseconds: 1999 ms gives 1.
qint64 NowSeconds()
{
    return NowMs() / 1000;
}

// The player takes paths in the local 8-bit encoding.
std::string PlayerPath(const QString& strPath)
{
    return QFile::encodeName(strPath).toStdString();
}

// A plain, case-sensitive substring search: the word is also found in the middle of a longer one.
bool ContainsWord(const std::string& list, const char* word)
{
    return list.find(word) != std::string::npos;
}

}  // namespace

RealPlayFunction::RealPlayFunction(QObject* parent) : QObject(parent)
{
    // The counters get their value before Init registers the callbacks, because a media thread may
    // read them from that moment on.
    for (auto& generation : m_generation)
        generation.store(0);
    Init();
    m_pCaptureSound = TonePreview::Create(QString::fromLatin1(kCaptureSound), this);
}

// Open streams are not closed here; that is the work of Shutdown.
RealPlayFunction::~RealPlayFunction()
{
    // The video player waits for a delivery in progress, so no callback reaches the engine
    // once this returns.
    if (m_pVideoPlayer)
        m_pVideoPlayer->RemoveCallbacks(this);
    m_pVideoPlayer = nullptr;
    // The map owns the records that Init allocated.
    for (auto& entry : m_mapWndInfo)
        delete entry.second;
    m_mapWndInfo.clear();
    delete m_pCaptureSound;
    m_pCaptureSound = nullptr;
}

// Gives the player this object as the context of each callback, makes the connections for talk and
// creates the records.
void RealPlayFunction::Init()
{
    m_pVideoPlayer = theClientApp.m_pVideoPlayer;
    if (m_pVideoPlayer) {
        m_pVideoPlayer->SetPlayerResultCallback(this, &RealPlayFunction::OnPlayerResultCallback);
        m_pVideoPlayer->SetResolutionChangedCallback(this, &RealPlayFunction::OnResolutionCallback);
        m_pVideoPlayer->SetReceiveDataCallback(this, &RealPlayFunction::OnReceiveDataCallback);
        m_pVideoPlayer->SetIVSInfoCallback(this, &RealPlayFunction::OnIvsCallback);
        m_pVideoPlayer->SetPlayBeganCallback(this, &RealPlayFunction::OnPlayBeganCallback);
        m_pVideoPlayer->SetTalkResultCallback(this, &RealPlayFunction::OnTalkResultCallback);
        m_pVideoPlayer->SetDataLengthCallback(this, &RealPlayFunction::OnTalkDataLenCallback);
    }
    // The talk signals are emitted on media threads. The default connection queues them to the
    // thread of this object, so m_talkFlowInfo is changed there and needs no lock.
    connect(this, &RealPlayFunction::SignalTalkResult, this, &RealPlayFunction::OnTalkResult);
    connect(this, &RealPlayFunction::SignalTalkDataLenResult, this, &RealPlayFunction::OnTalkDataLenResult);
    // The records for windows 0 to kWindowCount - 1 are made once. Later their contents are reset
    // or exchanged but the records stay, so a pointer from Record holds until the destructor.
    for (int i = 0; i < kWindowCount; ++i) {
        if (m_mapWndInfo.find(i) == m_mapWndInfo.end())
            m_mapWndInfo[i] = new RealPlayWndInfo_t;
    }
}

// Gives the live record, not a copy, or null for a number out of range. The look-up uses find, so
// asking never adds an entry.
RealPlayWndInfo_t* RealPlayFunction::Record(int iWindowIndex) const
{
    if (!ValidWindow(iWindowIndex))
        return nullptr;
    const auto it = m_mapWndInfo.find(iWindowIndex);
    return it == m_mapWndInfo.end() ? nullptr : it->second;
}

// ---- Records ----

int RealPlayFunction::SetWndHandle(int iWindowIndex, void* hWnd)
{
    RealPlayWndInfo_t* pInfo = Record(iWindowIndex);
    if (!pInfo)
        return -1;
    // Only stored here: the player gets the handle when StartRealPlay next creates the player of
    // this window.
    pInfo->iWndHandle = hWnd;
    return 0;
}

// Hands out a copy. Changes made to it count only after SetWndInfo has written them back.
int RealPlayFunction::GetWndInfo(int iWindowIndex, RealPlayWndInfo_t* pInfo) const
{
    const RealPlayWndInfo_t* pRecord = Record(iWindowIndex);
    if (!pRecord || !pInfo)
        return -1;
    *pInfo = *pRecord;
    return 0;
}

int RealPlayFunction::SetWndInfo(int iWindowIndex, const RealPlayWndInfo_t* pInfo)
{
    RealPlayWndInfo_t* pRecord = Record(iWindowIndex);
    if (!pRecord || !pInfo)
        return -1;
    *pRecord = *pInfo;
    // The whole record was replaced, bTalking included, so the application's flag has to be worked
    // out again.
    UpdateTalkingFlag();
    return 0;
}

// Gives the first match if several windows show the same channel, and -1 if none does. pInfo may
// be null, and on a miss it is left as it was.
int RealPlayFunction::FindWindowIndex(int iChannelId, RealPlayWndInfo_t* pInfo) const
{
    for (const auto& entry : m_mapWndInfo) {
        if (entry.second->iChannelId == iChannelId) {
            if (pInfo)
                *pInfo = *entry.second;
            return entry.first;
        }
    }
    return -1;
}

int RealPlayFunction::GetWndIndex(int iChannelId) const
{
    return FindWindowIndex(iChannelId, nullptr);
}

// Exchanges the contents of the two records, window handles included, while the map keeps its
// pointers: the pointer for window 2 still belongs to window 2 afterwards.
int RealPlayFunction::SwapWndInfo(int iWindowA, int iWindowB)
{
    RealPlayWndInfo_t* pA = Record(iWindowA);
    RealPlayWndInfo_t* pB = Record(iWindowB);
    if (!pA || !pB)
        return -1;
    if (pA != pB)
        std::swap(*pA, *pB);
    UpdateTalkingFlag();
    return 0;
}

// ---- Streams ----

int RealPlayFunction::StartRealPlay(RealPlayParam_t param)
{
    const int w = param.iWndIndex;
    RealPlayWndInfo_t* pInfo = Record(w);
    if (!pInfo)
        return -1;
    // Must come before the record is filled below: StopPlay ends talk, recording and sound and
    // reports the flow of the old stream, and for that it needs the old device and channel.
    StopPlay(w);
    // StopPlay has already raised the number once, before it closed the video. The second step
    // separates what the player still delivered during the closing from the new stream: with 4 for
    // the old stream, the closing runs under 5 and the new stream under 6.
    BumpGeneration(w);
    // Stays -1 when there is no player.
    int r = -1;
    if (m_pVideoPlayer) {
        m_pVideoPlayer->CreatePlayer(w, pInfo->iWndHandle);
        r = m_pVideoPlayer->OpenVideo(w, static_cast<int64_t>(param.iChannelId), param.strKey.c_str(),
                                      param.iStreamType);
    }
    // The record is filled whatever the player answered, so after a failed opening it still names
    // the channel and the key that were tried.
    pInfo->strDeviceId = QString::fromStdString(param.strDeviceId);
    pInfo->iChannelNo = param.iChannelNo;
    pInfo->iChannelId = param.iChannelId;
    pInfo->iEncryptMode = param.iEncryptMode;
    pInfo->strKey = QString::fromStdString(param.strKey);
    pInfo->strUserName = QString::fromStdString(param.strUserName);
    pInfo->strPassword = QString::fromStdString(param.strPassword);
    // ReportLiveFlow sends a report for link mode 0 only; with -1 a stream whose mode was never
    // learned is not reported.
    pInfo->iLinkMode = -1;
    pInfo->llOpenTime = NowMs();
    // A begin time of 0 means that the picture has not started, and an end time of 0 that the flow
    // of this stream is still to be closed.
    pInfo->llBeginTime = 0;
    pInfo->llEndTime = 0;
    pInfo->dFlowMB = 0.0;
    // Another window may still talk: the flag follows the records, it is not simply cleared.
    UpdateTalkingFlag();
    VTL_LOG("RealPlayFunction::StartRealPlay", 2, "iWndIndex[%d], iChannelId[%d], iStreamType[%d], ret[%d]", w,
            param.iChannelId, param.iStreamType, r);
    return r;
}

// Ends everything that runs on the window but keeps its record, so the channel, device and key can
// still be read afterwards. CloseWindow is the call that also empties the record.
int RealPlayFunction::StopPlay(int iWindowIndex)
{
    RealPlayWndInfo_t* pInfo = Record(iWindowIndex);
    if (!pInfo)
        return -1;
    // Raised first, so that signals of the old stream still waiting in the queue already fail
    // IsCurrentStream while the rest is being stopped.
    BumpGeneration(iWindowIndex);
    // Talk, recording and sound end before CloseVideo, while the player still has the stream open.
    if (pInfo->bTalking) {
        StopTalk(iWindowIndex);
        StopTalkAudio();
    }
    if (pInfo->bRecording)
        StopRecord(iWindowIndex);
    if (pInfo->bAudioOpen)
        CloseAudio(iWindowIndex);
    const int r = m_pVideoPlayer ? m_pVideoPlayer->CloseVideo(iWindowIndex) : -1;
    ReportLiveFlow(pInfo);
    return r;
}

// Stops the stream and returns the window to its empty state. The result is that of the stop; the
// record is emptied even if the stop failed.
int RealPlayFunction::CloseWindow(int iWindowIndex)
{
    RealPlayWndInfo_t* pInfo = Record(iWindowIndex);
    if (!pInfo)
        return -1;
    // Has to run before Reset: the notices and the flow report of the stop read the channel and
    // device from the record.
    const int r = StopPlay(iWindowIndex);
    pInfo->Reset();
    // A recording whose stop failed leaves its file name here. Without this line a later
    // StopRecord would still take the emptied window for one that records.
    m_mapRecordFile.erase(iWindowIndex);
    UpdateTalkingFlag();
    return r;
}

int RealPlayFunction::DestroyPlayer(int iWindowIndex)
{
    if (!ValidWindow(iWindowIndex) || !m_pVideoPlayer)
        return -1;
    return m_pVideoPlayer->DestoryPlayer(iWindowIndex);
}

void RealPlayFunction::Shutdown()
{
    if (m_bShutdown)
        return;
    // Set before the windows are closed: closing can emit signals, and a slot that calls Shutdown
    // again then returns at once.
    m_bShutdown = true;
    for (int i = 0; i < kWindowCount; ++i) {
        CloseWindow(i);
        DestroyPlayer(i);
    }
    // Comes last, so that the player can still deliver its answers while the windows are being
    // closed.
    if (m_pVideoPlayer)
        m_pVideoPlayer->RemoveCallbacks(this);
}

// The counter is atomic because media threads read it while this side raises it.
void RealPlayFunction::BumpGeneration(int iWindowIndex)
{
    if (ValidWindow(iWindowIndex))
        m_generation[static_cast<size_t>(iWindowIndex)].fetch_add(1);
}

// A number out of range, such as -1, gives 0 instead of reading outside the array. The callbacks
// rely on this for negative play ids, as they test only the upper limit.
quint32 RealPlayFunction::StreamGeneration(int iWindowIndex) const
{
    return ValidWindow(iWindowIndex) ? m_generation[static_cast<size_t>(iWindowIndex)].load() : 0;
}

// The window is tested here too, because StreamGeneration answers 0 for a number out of range:
// window -1 with generation 0 would otherwise count as current.
bool RealPlayFunction::IsCurrentStream(int iWindowIndex, quint32 uGeneration) const
{
    return ValidWindow(iWindowIndex) && StreamGeneration(iWindowIndex) == uGeneration;
}

// Closes the flow account of a stream once. An open time of 0 means that nothing was opened, and
// an end time already set that the account is closed, so StopPlay followed by CloseWindow sends
// one report at most.
void RealPlayFunction::ReportLiveFlow(RealPlayWndInfo_t* pInfo)
{
    if (pInfo->llOpenTime == 0 || pInfo->llEndTime != 0)
        return;
    // Set before the link mode is looked at, so that a stream which is not reported is closed as
    // well.
    pInfo->llEndTime = NowMs();
    if (pInfo->iLinkMode != 0)
        return;
    ReportFlow(pInfo->strDeviceId, pInfo->iChannelNo, "p2pLive", pInfo->llOpenTime, pInfo->llBeginTime,
               pInfo->llEndTime, pInfo->dFlowMB, pInfo->strProtocol);
}

void RealPlayFunction::ReportFlow(const QString& strDeviceId, int iChannelNo, const char* szOperation,
                                  int64_t llOpenTime, int64_t llBeginTime, int64_t llEndTime, double dFlowMB,
                                  const QString& strProtocol)
{
    if (!theClientApp.m_pUserManager)
        return;
    // Counts from the first picture or the opened talk, not from the request: begin 10000 and end
    // 25500 give 15500 ms. If nothing began, the span is 0 rather than a difference from zero.
    const qulonglong timeSpan = llBeginTime > 0 ? static_cast<qulonglong>(llEndTime - llBeginTime) : 0;
    const QString params = QStringLiteral("deviceId=%1&channelId=%2&operType=%3&timeSpan=%4&flow=%5&streamType=%6")
                               .arg(strDeviceId)
                               .arg(iChannelNo)
                               .arg(QString::fromLatin1(szOperation))
                               .arg(timeSpan)
                               .arg(dFlowMB, 0, 'g')
                               .arg(strProtocol);
    ZRLogic::LogReportInfo_t report;
    report.strName = "lpm-flow";
    // This is the time of the request, so the report's own interval includes the wait for the
    // connection, which timeSpan leaves out.
    report.lBeginTime = llOpenTime;
    report.lEndTime = llEndTime;
    report.bFlush = false;
    report.strExtra1 = params.toStdString();
    theClientApp.m_pUserManager->SetLogReportInfo(report);
}

// ---- Captures and recordings ----

QString RealPlayFunction::FreeBaseName(const QString& strFolder, const QStringList& extensions)
{
    // The stamp goes down to the millisecond: at 09:45:02.007 it ends in 094502007. Two files can
    // still fall on the same stamp, so m_names has the last word on the base name.
    const QString stamp = QStringLiteral("L") + AppClock::Instance().Now().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    return m_names.FreeBase(strFolder, stamp, extensions);
}

QString RealPlayFunction::SnapshotRefusedText()
{
    // The %1 is left open here; the text goes to StorageChecks::AccountFolderTaken with the place
    // still in it.
    return tr("The snapshot was NOT saved: its folder is not yours alone or cannot be made (%1). Choose another "
              "capture folder in the settings.");
}

QString RealPlayFunction::RecordingRefusedText()
{
    return tr("The recording was NOT started: its folder is not yours alone or cannot be made (%1). Choose another "
              "record folder in the settings.");
}

int RealPlayFunction::Capture(int iWindowIndex)
{
    const RealPlayWndInfo_t* pInfo = Record(iWindowIndex);
    if (!pInfo || !m_pVideoPlayer)
        return -1;
    // The folder is checked before a name is chosen or the player is asked, so a refused folder
    // ends the call with nothing written by the player.
    const QString folder = QSystem::Instance()->strCurCapPath;
    if (!StorageChecks::AccountFolderTaken(folder, "the snapshot", SnapshotRefusedText()))
        return ZRLogic::IVideoPlayer::kCaptureFileFailed;
    const QString path = folder + QLatin1Char('/') + FreeBaseName(folder, {QStringLiteral(".jpg")}) +
                         QStringLiteral(".jpg");
    // The player gets the path in the local encoding, while the notice and the failure message
    // keep the QString.
    const int r = m_pVideoPlayer->SnapPic(iWindowIndex, PlayerPath(path));
    if (r == 0) {
        PostNotice(1, tr("Capture success."), path, ChannelName(pInfo->iChannelId));
        if (m_pCaptureSound)
            m_pCaptureSound->Play();
    } else {
        StorageChecks::NotifyCaptureFailure(r, "the snapshot", path,
                                            tr("The disk is insufficient, you need to free space!"),
                                            tr("Capture failed: the picture could not be saved in the capture folder."));
    }
    return r;
}

// The player's answer is not passed on: a path comes back even if no picture was written, so the
// caller has to look at the file itself. An empty string means a window number out of range.
QString RealPlayFunction::CaptureToCache(int iWindowIndex)
{
    if (!ValidWindow(iWindowIndex))
        return QString();
    // The running number gives each call its own file: after Cache_Capture_7.jpg comes
    // Cache_Capture_8.jpg.
    const QString path = QSystem::Instance()->strCurUserTempPath +
                         QStringLiteral("/Cache_Capture_%1.jpg").arg(m_iCacheCaptureIndex++);
    if (m_pVideoPlayer)
        m_pVideoPlayer->SnapPic(iWindowIndex, PlayerPath(path));
    return path;
}

int RealPlayFunction::StartRecord(int iWindowIndex)
{
    RealPlayWndInfo_t* pInfo = Record(iWindowIndex);
    if (!pInfo || !m_pVideoPlayer)
        return -1;
    // The same check as for a snapshot, made before the cover or the video gets a name.
    const QString folder = QSystem::Instance()->strCurRecPath;
    if (!StorageChecks::AccountFolderTaken(folder, "the recording", RecordingRefusedText()))
        return ZRLogic::IVideoPlayer::kCaptureFileFailed;
    // The cover picture and the video share one base name, free for both.
    const QString base = FreeBaseName(folder, {QStringLiteral(".jpg"), QStringLiteral(".mp4")});
    const QString fullText = tr("The disk is insufficient, you need to free space!");
    const QString failedText = tr("Record failed: the video could not be saved in the record folder.");
    // The cover's answer is looked at only for its file: a play with no picture yet still records,
    // but a cover the disk or the folder refused starts nothing.
    const QString cover = folder + QLatin1Char('/') + base + QStringLiteral(".jpg");
    const int c = m_pVideoPlayer->SnapPic(iWindowIndex, PlayerPath(cover));
    if (StorageChecks::NotifyCaptureFailure(c, "the cover picture", cover, fullText, failedText))
        return c;
    const QString name = base + QStringLiteral(".mp4");
    const QString video = folder + QLatin1Char('/') + name;
    const int r = m_pVideoPlayer->StartRecord(iWindowIndex, PlayerPath(video));
    if (r == 0) {
        // Set only after the player has accepted the recording, because StopPlay and StopRecord
        // decide by this flag whether there is something to stop.
        pInfo->bRecording = true;
        m_mapRecordFile[iWindowIndex] = name;  // a stale entry of an earlier recording is replaced
        emit SignalRecordStateChanged(iWindowIndex, true);
    } else {
        StorageChecks::NotifyCaptureFailure(r, "the recording", video, fullText, failedText);
    }
    return r;
}

int RealPlayFunction::StopRecord(int iWindowIndex)
{
    RealPlayWndInfo_t* pInfo = Record(iWindowIndex);
    if (!pInfo || !m_pVideoPlayer)
        return -1;
    // A window that does not record has nothing to stop (stopping every window when the disk
    // is full must not post a "Record Finished" for each of them).
    if (!pInfo->bRecording && m_mapRecordFile.count(iWindowIndex) == 0)
        return -1;
    // If the player refuses, the flag and the file name stay as they are, so the stop can be tried
    // again.
    const int r = m_pVideoPlayer->StopRecord(iWindowIndex);
    if (r != 0)
        return r;
    pInfo->bRecording = false;
    QString name;
    const auto it = m_mapRecordFile.find(iWindowIndex);
    if (it != m_mapRecordFile.end()) {
        name = it->second;
        m_mapRecordFile.erase(it);
    }
    QString picture = QSystem::Instance()->strCurRecPath + QLatin1Char('/') + name;
    // StartRecord gave the cover the same base name as the video, so changing .mp4 to .jpg leads
    // to the picture that the notice shows.
    picture.replace(QStringLiteral(".mp4"), QStringLiteral(".jpg"), Qt::CaseSensitive);
    PostNotice(2, tr("Record Finished"), picture, ChannelName(pInfo->iChannelId));
    emit SignalRecordStateChanged(iWindowIndex, false);
    return r;
}

// ---- Sound, talk, pause, zoom ----

int RealPlayFunction::OpenAudio(int iWindowIndex)
{
    if (!ValidWindow(iWindowIndex) || !m_pVideoPlayer)
        return -1;
    // Neither this call nor CloseAudio changes bAudioOpen in the record. StopPlay closes the sound
    // only if that flag is set, so the caller has to keep it up to date through SetWndInfo.
    return m_pVideoPlayer->OpenAudio(iWindowIndex);
}

int RealPlayFunction::CloseAudio(int iWindowIndex)
{
    if (!ValidWindow(iWindowIndex) || !m_pVideoPlayer)
        return -1;
    return m_pVideoPlayer->CloseAudio(iWindowIndex);
}

// Talks to the channel in the window's record, with the key stored there, so StartRealPlay has to
// have filled the record first.
int RealPlayFunction::StartTalk(int iWindowIndex)
{
    RealPlayWndInfo_t* pInfo = Record(iWindowIndex);
    if (!pInfo || !m_pVideoPlayer)
        return -1;
    const int r = m_pVideoPlayer->StartTalk(static_cast<int64_t>(pInfo->iChannelId), pInfo->strKey.toStdString());
    QString text;
    // A 0 here means only that the request was taken, hence the "Prepare" text. That the talk is
    // open arrives later as result 4 in OnTalkResult.
    if (r == 0) {
        pInfo->bTalking = true;
        text = tr("Prepare to start talk...");
        // A fresh account for the new talk. The device and channel number are copied, so the
        // report at the end does not depend on what the window shows by then.
        m_talkFlowInfo = TalkFlowInfo_t();
        m_talkFlowInfo.iWndIndex = iWindowIndex;
        m_talkFlowInfo.strDeviceId = pInfo->strDeviceId;
        m_talkFlowInfo.iChannelNo = pInfo->iChannelNo;
        m_talkFlowInfo.llOpenTime = NowMs();
    } else {
        text = tr("Failed to start talk!");
    }
    PostNotice(0, text, QString(), QString());
    UpdateTalkingFlag();
    return r;
}

int RealPlayFunction::StopTalk(int iWindowIndex)
{
    RealPlayWndInfo_t* pInfo = Record(iWindowIndex);
    if (!pInfo || !m_pVideoPlayer)
        return -1;
    // The device's name, then the outcome; a space keeps the two apart in every language.
    QString text = DeviceName(pInfo->iChannelId);
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    // The call names no window, and m_talkFlowInfo likewise holds a single talk.
    const int r = m_pVideoPlayer->StopTalk();
    // If the stop fails, bTalking stays set, so the application's flag stays set too and a later
    // StopPlay tries again.
    if (r == 0) {
        pInfo->bTalking = false;
        text += tr("Stop talk success.");
    } else {
        text += tr("Failed to stop talk!");
    }
    PostNotice(0, text, QString(), QString());
    // The account is closed even if the player failed to stop, and only once: a second call finds
    // the end time set and reports nothing.
    if (m_talkFlowInfo.llOpenTime != 0 && m_talkFlowInfo.llEndTime == 0) {
        m_talkFlowInfo.llEndTime = NowMs();
        if (m_talkFlowInfo.iLinkMode == 0)
            ReportFlow(m_talkFlowInfo.strDeviceId, m_talkFlowInfo.iChannelNo, "p2pTalk", m_talkFlowInfo.llOpenTime,
                       m_talkFlowInfo.llBeginTime, m_talkFlowInfo.llEndTime, m_talkFlowInfo.dFlowMB,
                       m_talkFlowInfo.strProtocol);
    }
    UpdateTalkingFlag();
    return r;
}

int RealPlayFunction::StartTalkAudio()
{
    return m_pVideoPlayer ? m_pVideoPlayer->StartTalkAudio() : -1;
}

int RealPlayFunction::StopTalkAudio()
{
    return m_pVideoPlayer ? m_pVideoPlayer->StopTalkAudio() : -1;
}

int RealPlayFunction::QueryTalkStatus()
{
    return m_pVideoPlayer ? m_pVideoPlayer->QueryTalkStatus() : -1;
}

int RealPlayFunction::Pause(int iWindowIndex)
{
    RealPlayWndInfo_t* pInfo = Record(iWindowIndex);
    if (!pInfo || !m_pVideoPlayer)
        return -1;
    const int r = m_pVideoPlayer->keepLastFrameAsync(iWindowIndex);
    // The state changes only if the player agreed to keep the last frame; otherwise the earlier
    // one stands.
    if (r == 0)
        pInfo->iPlayState = -2;
    return r;
}

int RealPlayFunction::SetScaleMode(int iWindowIndex, int iMode)
{
    RealPlayWndInfo_t* pInfo = Record(iWindowIndex);
    if (!pInfo)
        return -1;
    // Changes the record alone; the player is not told from here.
    pInfo->iScaleMode = iMode;
    return 0;
}

int RealPlayFunction::SetDisplayRegion(int iWindowIndex, double x, double y, double width, double height)
{
    const RealPlayWndInfo_t* pInfo = Record(iWindowIndex);
    // A region makes sense only once the size of the video is known, so until both width and
    // height are above 0 the call is refused.
    if (!pInfo || pInfo->iVideoWidth <= 0 || pInfo->iVideoHeight <= 0)
        return -1;
    // The player takes whole pixels; the surface is named by its play id, not by a handle.
    if (m_pVideoPlayer)
        m_pVideoPlayer->SetDisplayRegion(iWindowIndex, static_cast<int>(x), static_cast<int>(y),
                                         static_cast<int>(width), static_cast<int>(height), 0, 1);
    // Means that the region was valid for this window; the player's own answer is not looked at.
    return 0;
}

int RealPlayFunction::QueryStreamMode(int iWindowIndex)
{
    if (!ValidWindow(iWindowIndex) || !m_pVideoPlayer)
        return -1;
    return m_pVideoPlayer->QueryStreamMode(iWindowIndex);
}

// ---- Talk state ----

bool RealPlayFunction::IsAnyTalking() const
{
    return std::any_of(m_mapWndInfo.begin(), m_mapWndInfo.end(),
                       [](const std::pair<const int, RealPlayWndInfo_t*>& entry) { return entry.second->bTalking; });
}

// The flag is derived from the records and has to be refreshed after each change to bTalking. With
// windows 1 and 3 talking, the end of window 1 leaves it true.
void RealPlayFunction::UpdateTalkingFlag()
{
    theClientApp.m_bRealTalking = IsAnyTalking();
}

// Clears the mark of the first talking window found and returns its number, or -1 if none talks.
// The player is not told; this only brings the records in line.
int RealPlayFunction::ClearTalking()
{
    for (auto& entry : m_mapWndInfo) {
        if (entry.second->bTalking) {
            entry.second->bTalking = false;
            // Worked out again, not just set to false, because another record may still be marked
            // as talking.
            UpdateTalkingFlag();
            return entry.first;
        }
    }
    UpdateTalkingFlag();
    return -1;
}

QString RealPlayFunction::TalkResultText(int iCode)
{
    switch (iCode) {
    case 4:
        return tr("Success to open talk");
    case 1:
        return tr("Failed to open talk");
    case 6:
        return tr("Finish talk");
    // An empty text is the sign for PostTalkResult to write a log line in place of a notice.
    default:
        return QString();
    }
}

void RealPlayFunction::PostTalkResult(int iCode)
{
    const QString text = TalkResultText(iCode);
    if (text.isEmpty()) {
        VTL_LOG("RealPlayFunction::PostTalkResult", 4, "talk result [%d] has no notice", iCode);
        return;
    }
    PostNotice(0, text, QString(), QString());
}

// The talk is open from result 4 on, so its time starts here and the link mode is asked now.
// StopTalk reports the talk only if that mode is 0.
void RealPlayFunction::OnTalkResult(int iError)
{
    if (m_pVideoPlayer && iError == 4) {
        m_talkFlowInfo.llBeginTime = NowMs();
        m_talkFlowInfo.iLinkMode = m_pVideoPlayer->QueryTalkStatus();
    }
}

void RealPlayFunction::OnTalkDataLenResult(int iLen)
{
    // Bytes to megabytes. The divisor is a floating-point number, so small packets count as well:
    // 524288 bytes add 0.5, where an integer division would add 0.
    m_talkFlowInfo.dFlowMB += iLen / 1048576.0;
}

// ---- Keys ----

QString RealPlayFunction::DefaultStreamKey(const QString& strDeviceId, bool bNative)
{
    // With bNative the key is the device id itself; otherwise it is generated from the UTF-8 bytes
    // of the id.
    if (bNative)
        return strDeviceId;
    const QByteArray serial = strDeviceId.toUtf8();
    return QString::fromStdString(ZRSecurity::GenerateRecordKey(serial.constData(), serial.size()));
}

// A key is worth keeping only if it was used for a stream of encrypt mode 1 and cannot be worked
// out again: one equal to the device's default is left out, as DefaultStreamKey gives it at any
// time.
bool RealPlayFunction::IsKeyToRemember(const RealPlayWndInfo_t& info, bool bNative)
{
    return info.iEncryptMode == 1 && !info.strKey.isEmpty() && !info.strDeviceId.isEmpty() &&
           info.strKey != DefaultStreamKey(info.strDeviceId, bNative);
}

int RealPlayFunction::StreamEncryptMode(const ZRLogic::ChannelInfo_t& channel)
{
    // The ability is tested before the channel's own mode: a channel with TCM and mode 1 gives 3.
    // Without TCM a mode of 1 stays 1, and any other value, such as 2, becomes 0.
    if (ContainsWord(channel.strDeviceAbility, "TCM"))
        return 3;
    return channel.iEncryptMode == 1 ? 1 : 0;
}

// ---- Notices and look-ups ----

void RealPlayFunction::PostNotice(int iKind, const QString& strText, const QString& strPicture,
                                  const QString& strChannelName)
{
    MessageInfo_t message;
    // The calls in this class use 0 for talk, 1 for a snapshot and 2 for a finished recording.
    message.iMsgKind = iKind;
    message.strText = strText;
    message.strPicUrl = strPicture;  // a local file: the pop-up shows and reveals it
    message.strChannelName = strChannelName;
    message.iMsgTime = NowSeconds();
    theClientApp.AddNotifyMessage(message, -1);
}

bool RealPlayFunction::LookUpChannel(int iChannelId, ZRLogic::ChannelInfo_t* pChannel) const
{
    // The record keeps the low 32 bits; the device manager takes them sign-extended.
    return theClientApp.m_pDeviceManager &&
           theClientApp.m_pDeviceManager->GetChannelInfo(static_cast<int64_t>(iChannelId), pChannel) == 0;
}

// The display name goes before the channel name. A failed look-up gives an empty string, so a
// notice can still be posted without a name.
QString RealPlayFunction::ChannelName(int iChannelId) const
{
    ZRLogic::ChannelInfo_t channel;
    if (!LookUpChannel(iChannelId, &channel))
        return QString();
    return QString::fromStdString(channel.strDisplayName.empty() ? channel.strChannelName : channel.strDisplayName);
}

// Empty if the look-up fails; StopTalk tests for that before it adds the space.
QString RealPlayFunction::DeviceName(int iChannelId) const
{
    ZRLogic::ChannelInfo_t channel;
    return LookUpChannel(iChannelId, &channel) ? QString::fromStdString(channel.strDeviceName) : QString();
}

// ---- Player callbacks (media threads) ----

int RealPlayFunction::OnPlayerResultCallback(int iPlayId, int iStatus, void* pContext)
{
    // The context is the object that Init registered.
    auto* self = static_cast<RealPlayFunction*>(pContext);
    if (!self || iPlayId >= kWindowCount)
        return -1;
    // The generation is read now, on the media thread, not when the slot runs. A signal sent under
    // 6 keeps that number in the queue, and once a stop has raised the counter to 7,
    // IsCurrentStream refuses it.
    emit self->SignalPlayerResult(iPlayId, iStatus, self->StreamGeneration(iPlayId));
    return 0;
}

int RealPlayFunction::OnResolutionCallback(int iPlayId, int iWidth, int iHeight, void* pContext)
{
    auto* self = static_cast<RealPlayFunction*>(pContext);
    if (!self || iPlayId >= kWindowCount)
        return -1;
    emit self->SignalSolutionChanged(iPlayId, iWidth, iHeight, self->StreamGeneration(iPlayId));
    return 0;
}

int RealPlayFunction::OnReceiveDataCallback(int iPlayId, int iLength, void* pContext)
{
    auto* self = static_cast<RealPlayFunction*>(pContext);
    if (!self || iPlayId >= kWindowCount)
        return -1;
    emit self->SignalReceiveData(iPlayId, iLength, self->StreamGeneration(iPlayId));
    return 0;
}

int RealPlayFunction::OnIvsCallback(int iPlayId, const char* pBuf, int iType, int iLength, int iRealLength,
                                    void* pContext)
{
    auto* self = static_cast<RealPlayFunction*>(pContext);
    if (!self)
        return -1;
    // The buffer is the player's and lives only during this call: the signal carries a copy.
    const QByteArray data = (pBuf && iLength > 0) ? QByteArray(pBuf, iLength) : QByteArray();
    // A null buffer or a length of 0 or less sends an empty array, while iLength goes on as the
    // player gave it; a receiver should take the size from the array. A play id outside the
    // windows is passed on as well, with generation 0.
    emit self->SignalPlayerIvs(iPlayId, data, iType, iLength, iRealLength, self->StreamGeneration(iPlayId));
    return 0;
}

int RealPlayFunction::OnPlayBeganCallback(int iPlayId, void* pContext)
{
    auto* self = static_cast<RealPlayFunction*>(pContext);
    if (!self || iPlayId >= kWindowCount)
        return -1;
    emit self->SignalPlayBegan(iPlayId, self->StreamGeneration(iPlayId));
    return 0;
}

int RealPlayFunction::OnTalkResultCallback(int iResult, void* pContext)
{
    auto* self = static_cast<RealPlayFunction*>(pContext);
    if (!self)
        return -1;
    // Talk signals carry neither window nor generation, since the player reports the talk without
    // a play id.
    emit self->SignalTalkResult(iResult);
    return 0;
}

int RealPlayFunction::OnTalkDataLenCallback(int iLength, void* pContext)
{
    auto* self = static_cast<RealPlayFunction*>(pContext);
    if (!self)
        return -1;
    // The length is not added up here but in OnTalkDataLenResult, away from the media thread.
    emit self->SignalTalkDataLenResult(iLength);
    return 0;
}
