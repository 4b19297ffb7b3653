/*
 * Runs record plays and cloud downloads on the application's video player and keeps one record per
 * play id of what plays there. A device or cloud start clamps its offset to the stored record
 * span, calls the player and lets CompleteStart fill the play record; Stop and StopKeepLastFrame
 * end in the traffic report. The player's callbacks arrive on media SDK threads and are turned
 * into signals, two of which come back to this object to update the record. The spans are shared
 * with those threads under m_spanMutex; the play records have no lock and belong to the GUI
 * thread.
 */
#include "Monitor/Playback/PlayBackFunction.h"

#include <QMetaType>
#include <limits>

#include "Common/AppClock.h"
#include "Common/StorageChecks.h"
#include "Common/Notify/MessageInfo.h"
#include "Common/TonePreview.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/QGRTClientApp.h"
#include "System/QSystem.h"
#include "UserManager/IUserManager.h"
#include "VideoPlayer/IVideoPlayer.h"
#include "vtl/DPrintLog.h"

namespace {

// The ids that get a play record and a span in the constructor. The list must name the same ids as
// IsPlaybackId: once that test has passed, the methods below use Record's answer without a null
// check, so an id accepted there but absent here would lead to a null pointer.
constexpr int kServedIds[] = {100, 101, 102, 103, 150, 151, 152, 153, 200, 250, 350, 351, 352, 353};

// Seconds since 1970 as the video player takes them; false when the value does not fit.
bool ToPlayerSeconds(int64_t llSeconds, int* pOut) {
    // A value such as 2147483648 does not fit a 32-bit int, so it is refused and *pOut is left as
    // it was.
    if (llSeconds < 0 || llSeconds > std::numeric_limits<int>::max())
        return false;
    *pOut = static_cast<int>(llSeconds);
    return true;
}

}  // namespace

PlayBackFunction::PlayBackFunction(QObject* parent) : QObject(parent) {
    // Queued connections look argument types up by name; without this, a signal spelled with
    // int64_t could not cross from an SDK thread to the GUI thread.
    qRegisterMetaType<int64_t>("int64_t");
    for (int iPlayId : kServedIds) {
        m_mapWndInfo[iPlayId] = new PlaybackWndInfo_t();
        m_mapSpan[iPlayId] = RecordSpan();
    }
    QString strFolder = QSystem::Instance()->m_strAlarmSoundsPath;
    m_pCaptureSound = TonePreview::Create(strFolder + QStringLiteral("/capture.wav"), this);
    Init();
}

PlayBackFunction::~PlayBackFunction() {
    // The callbacks carry this object as their context, so they are taken back before the records
    // go.
    if (m_pVideoPlayer)
        m_pVideoPlayer->RemoveCallbacks(this);
    m_pVideoPlayer = nullptr;
    for (auto& entry : m_mapWndInfo)
        delete entry.second;
    m_mapWndInfo.clear();
    delete m_pCaptureSound;
    m_pCaptureSound = nullptr;
}

void PlayBackFunction::Init() {
    // m_bInit is set only once a player is found, so a call made too early can be repeated. It
    // also keeps the connections below single: a second one would run OnReceiveData twice per
    // signal and double the counted traffic.
    if (m_bInit)
        return;
    m_pVideoPlayer = theClientApp.m_pVideoPlayer;
    if (!m_pVideoPlayer)
        return;
    m_bInit = true;
    m_pVideoPlayer->SetPlayerResultCallback(this, &PlayBackFunction::OnPlayerResultCb);
    m_pVideoPlayer->SetResolutionChangedCallback(this, &PlayBackFunction::OnResolutionChangedCb);
    m_pVideoPlayer->SetReceiveDataCallback(this, &PlayBackFunction::OnReceiveDataCb);
    m_pVideoPlayer->SetPlayerTimeCallback(this, &PlayBackFunction::OnPlayerTimeCb);
    m_pVideoPlayer->SetFileTimeCallback(this, &PlayBackFunction::OnFileTimeCb);
    m_pVideoPlayer->SetPlayBeganCallback(this, &PlayBackFunction::OnPlayBeganCb);
    m_pVideoPlayer->SetPlayFinishedCallback(this, &PlayBackFunction::OnPlayFinishedCb);
    m_pVideoPlayer->SetDownloadReceiveDataCallback(this, &PlayBackFunction::OnDownloadDataCb);
    m_pVideoPlayer->SetDownloadStateCallback(this, &PlayBackFunction::OnDownloadStateCb);
    // Emitted on an SDK thread, these signals are queued to the thread this object lives in, so
    // the play records are changed there and need no lock.
    connect(this, &PlayBackFunction::SignalPlayBegan, this, &PlayBackFunction::OnPlayBegan);
    connect(this, &PlayBackFunction::SignalReceiveData, this, &PlayBackFunction::OnReceiveData);
}

// The gaps between the ranges are refused: 103 and 150 are served, 104 and 149 are not. A new id
// belongs in kServedIds too.
bool PlayBackFunction::IsPlaybackId(int iPlayId) {
    return (iPlayId >= 100 && iPlayId <= 103) || (iPlayId >= 150 && iPlayId <= 153) || iPlayId == 200 ||
           iPlayId == 250 || (iPlayId >= 350 && iPlayId <= 353);
}

bool PlayBackFunction::IsKeyRefused(int iStatus) {
    return iStatus == 7 || iStatus == 9;
}

// The name is an L and 17 digits, from the year down to milliseconds, zero-padded so that names
// sort by time: 09:05:07.042 ends in 090507042. The dot is part of the pattern, so strExtension
// comes without one; an empty extension leaves a name ending in a dot, which FreeBaseName cuts
// off.
QString PlayBackFunction::CaptureFileName(const QDateTime& localTime, const QString& strExtension) {
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    return QString::asprintf("L%04d%02d%02d%02d%02d%02d%03d.", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second(), t.msec()) +
           strExtension;
}

// Keeps the offset inside the record, at most one second before its end. A span of 1000 to 1060
// has 59 as its last offset, so 75 becomes 59 and -5 becomes 0. When the end is not after the
// begin, the span sets no upper limit and only the range of int does.
int PlayBackFunction::ClampOffset(int64_t llOffset, int64_t llBegin, int64_t llEnd) {
    int64_t llLast = llEnd - llBegin - 1;
    if (llEnd > llBegin && llOffset > llLast)
        llOffset = llLast;
    if (llOffset < 0)
        llOffset = 0;
    if (llOffset > std::numeric_limits<int>::max())
        llOffset = std::numeric_limits<int>::max();
    return static_cast<int>(llOffset);
}

// Null for an id without a record. The map keeps ownership, and the pointers made in the
// constructor stay the same until the destructor.
PlaybackWndInfo_t* PlayBackFunction::Record(int iPlayId) const {
    auto it = m_mapWndInfo.find(iPlayId);
    return it == m_mapWndInfo.end() ? nullptr : it->second;
}

qint64 PlayBackFunction::NowMs() const {
    return AppClock::Instance().NowMs();
}

// ---- Record span ----

int PlayBackFunction::SetRecordSpan(int iPlayId, int64_t llBegin, int64_t llEnd) {
    if (!IsPlaybackId(iPlayId))
        return -1;
    // Locked because OnPlayerTimeCb reads the span on an SDK thread; begin and end must change
    // together.
    std::lock_guard<std::mutex> lock(m_spanMutex);
    m_mapSpan[iPlayId] = RecordSpan{llBegin, llEnd};
    return 0;
}

// Either pointer may be null when the caller wants one end only, as OnPlayerTimeCb does. On -1
// neither is written, so callers set their defaults first.
int PlayBackFunction::GetRecordSpan(int iPlayId, int64_t* pBegin, int64_t* pEnd) const {
    if (!IsPlaybackId(iPlayId))
        return -1;
    std::lock_guard<std::mutex> lock(m_spanMutex);
    auto it = m_mapSpan.find(iPlayId);
    if (it == m_mapSpan.end())
        return -1;
    if (pBegin)
        *pBegin = it->second.llBegin;
    if (pEnd)
        *pEnd = it->second.llEnd;
    return 0;
}

// Works with the span stored at the time of the call. PrepareTimeStart stores it for the starts by
// time; for cloud starts, starts by file id and Seek, the span last set for the id counts.
int PlayBackFunction::StartOffset(int iPlayId, int iOffset) const {
    int64_t llBegin = 0;
    int64_t llEnd = 0;
    GetRecordSpan(iPlayId, &llBegin, &llEnd);
    return ClampOffset(iOffset, llBegin, llEnd);
}

// ---- Starts ----

int PlayBackFunction::CompleteStart(int iPlayId, int iResult, const char* szOperation,
                                    const QString& strPlayType, const std::string& strSN, int iChannelNo,
                                    int iEncrypt, const std::string& strKey, const std::string& strUserName,
                                    const std::string& strPassword, void* pWnd, bool bSetStartTime,
                                    bool bSetEncrypt, bool bSetSecrets) {
    // Runs after the player's start call. iResult is that call's answer and is handed back
    // unchanged, and the record is filled whatever it says; only an unknown channel, or a missing
    // device manager, turns it into -1 and leaves the record alone.
    ZRLogic::IDeviceManager* pDevice = theClientApp.m_pDeviceManager;
    const int64_t llChannelId = pDevice ? pDevice->GetChannelUID(strSN.c_str(), iChannelNo) : -1;
    if (llChannelId == -1) {
        // The play may already run: a play the page can't account for is ended here.
        m_pVideoPlayer->Stop(iPlayId);
        VTL_LOG("PlayBackFunction::CompleteStart", 6,
                "%s failed: channel %d of device %s unknown, play %d stopped", szOperation, iChannelNo,
                strSN.c_str(), iPlayId);
        return -1;
    }
    PlaybackWndInfo_t* pInfo = Record(iPlayId);
    pInfo->strPlayType = strPlayType;
    pInfo->iWndHandle = pWnd;
    pInfo->iChannelNo = iChannelNo;
    // playQVDevRecordStream has no encryption value or secrets to store. It passes this flag and
    // bSetSecrets as false, so that its -1 and empty strings do not overwrite what the record
    // holds.
    if (bSetEncrypt)
        pInfo->iEncrypt = iEncrypt;
    pInfo->llChannelId = llChannelId;
    pInfo->strDeviceId = QString::fromStdString(strSN);
    if (bSetSecrets) {
        pInfo->strKey = QString::fromStdString(strKey);
        pInfo->strUserName = QString::fromStdString(strUserName);
        pInfo->strPassword = QString::fromStdString(strPassword);
    }
    // OnPlayBegan moves the state on to kPlaying. Coming from an SDK thread, its signal waits
    // until the GUI thread has left this call, so a play that begins at once is not set back to
    // kStarting.
    pInfo->iPlayState = PlaybackWndInfo_t::kStarting;
    // ReportTraffic skips a record whose llOpenTime is 0. The cloud start passes false here and
    // leaves the value as it was.
    if (bSetStartTime)
        pInfo->llOpenTime = NowMs();
    return iResult;
}

int PlayBackFunction::StartCloudPlayBack(int iPlayId, const std::string& strSN, int64_t llRecordId,
                                         int iRecordType, const std::string& strRegion,
                                         const std::string& strRecordPath, int iHlsType, int iOffsetTime,
                                         int iPlaySpeed, int iEncrypt, const std::string& strKey,
                                         int iTimeout, const std::string& strUserName,
                                         const std::string& strPassword, void* pWnd, int iChannelNo,
                                         bool bKeepPlayer) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    // With bKeepPlayer set, the start goes to the player made for this id before.
    if (!bKeepPlayer)
        m_pVideoPlayer->CreatePlayer(iPlayId, pWnd);
    // This start takes no begin or end, so SetRecordSpan has to be called before it for the offset
    // to be held within the right record.
    const int iResult =
        m_pVideoPlayer->StartCloudPlayBack(iPlayId, strSN, llRecordId, iRecordType, strRegion, strRecordPath,
                                           iHlsType, StartOffset(iPlayId, iOffsetTime), iPlaySpeed, iEncrypt,
                                           strKey, iTimeout, strUserName, strPassword, iChannelNo);
    return CompleteStart(iPlayId, iResult, "StartCloudPlayBack", QStringLiteral("cloud"), strSN, iChannelNo,
                         iEncrypt, strKey, strUserName, strPassword, pWnd, false, true, true);
}

bool PlayBackFunction::PrepareTimeStart(int iPlayId, int64_t llBeginTime, int64_t llEndTime, void* pWnd,
                                        int* pBegin, int* pEnd) {
    // Both times are converted before anything is changed, so a refused start leaves the former
    // span and player alone.
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer || !ToPlayerSeconds(llBeginTime, pBegin) ||
        !ToPlayerSeconds(llEndTime, pEnd))
        return false;
    // Must come before the start call, whose offset is clamped against this span; OnPlayerTimeCb
    // needs it as well.
    SetRecordSpan(iPlayId, llBeginTime, llEndTime);
    m_pVideoPlayer->CreatePlayer(iPlayId, pWnd);
    return true;
}

int PlayBackFunction::PlayDevRecord(int iPlayId, const std::string& strSN, int iChannelNo,
                                    const std::string& strRecord, int64_t llBeginTime, int64_t llEndTime,
                                    int iOffset, int iEncrypt, const std::string& strKey,
                                    const std::string& strUserName, const std::string& strPassword,
                                    int iPBSV1, void* pWnd) {
    int iBegin = 0;
    int iEnd = 0;
    if (!PrepareTimeStart(iPlayId, llBeginTime, llEndTime, pWnd, &iBegin, &iEnd))
        return -1;
    // The new span is in place by now: with times 1000 and 1060, an iOffset of 90 is sent as 59.
    const int iResult = m_pVideoPlayer->PlayDevRecord(iPlayId, strSN, iChannelNo, strRecord, iBegin, iEnd,
                                                      StartOffset(iPlayId, iOffset), strKey, iPBSV1);
    // The player call above takes no encryption value, user name or password, but the record still
    // keeps them.
    return CompleteStart(iPlayId, iResult, "PlayDevRecord", QStringLiteral("dev-time"), strSN, iChannelNo,
                         iEncrypt, strKey, strUserName, strPassword, pWnd, true, true, true);
}

int PlayBackFunction::PlayDevRecordStream(int iPlayId, const std::string& strSN, int iChannelNo,
                                          int iRecordKind, int64_t llBeginTime, int64_t llEndTime,
                                          int iOffset, int iEncrypt, const std::string& strKey,
                                          const std::string& strUserName, const std::string& strPassword,
                                          int iPBSV1, void* pWnd) {
    int iBegin = 0;
    int iEnd = 0;
    if (!PrepareTimeStart(iPlayId, llBeginTime, llEndTime, pWnd, &iBegin, &iEnd))
        return -1;
    // The same path as PlayDevRecord, with a record kind in place of the record string; the
    // encryption value, user name and password go to the player too.
    const int iResult = m_pVideoPlayer->PlayDevRecordStream(iPlayId, strSN, iChannelNo, iRecordKind, iBegin,
                                                            iEnd, StartOffset(iPlayId, iOffset), iEncrypt,
                                                            strKey, strUserName, strPassword, iPBSV1);
    return CompleteStart(iPlayId, iResult, "PlayDevRecordStream", QStringLiteral("dev-time"), strSN,
                         iChannelNo, iEncrypt, strKey, strUserName, strPassword, pWnd, true, true, true);
}

int PlayBackFunction::PlayDevRecordStreamByFile(int iPlayId, const std::string& strSN, int iChannelNo,
                                                const std::string& strFileId, int iOffsetTime, int iEncrypt,
                                                const std::string& strKey, const std::string& strUserName,
                                                const std::string& strPassword, int iOption, void* pWnd) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    // A start by file id carries no times. The stored span is left as it is and still limits the
    // offset, so the caller sets it beforehand.
    m_pVideoPlayer->CreatePlayer(iPlayId, pWnd);
    const int iResult = m_pVideoPlayer->PlayDevRecordStreamByFile(iPlayId, strSN, iChannelNo, strFileId,
                                                                  StartOffset(iPlayId, iOffsetTime), iEncrypt,
                                                                  strKey, strUserName, strPassword, iOption);
    return CompleteStart(iPlayId, iResult, "PlayDevRecordStreamByFile", QStringLiteral("dev-file"), strSN,
                         iChannelNo, iEncrypt, strKey, strUserName, strPassword, pWnd, true, true, true);
}

int PlayBackFunction::playQVDevRecordStream(int iPlayId, const std::string& strSN, int iChannelNo, int iArg1,
                                            int iArg2, int iArg3, int iArg4, void* pWnd) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    m_pVideoPlayer->CreatePlayer(iPlayId, pWnd);
    const int iResult =
        m_pVideoPlayer->playQVDevRecordStream(iPlayId, strSN, iChannelNo, iArg1, iArg2, iArg3, iArg4);
    return CompleteStart(iPlayId, iResult, "playQVDevRecordStream", QStringLiteral("dev-qv"), strSN,
                         iChannelNo, -1, std::string(), std::string(), std::string(), pWnd, true, false,
                         false);
}

int PlayBackFunction::PlayFile(int iPlayId, const QString& strPath, void* pWnd) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    m_pVideoPlayer->CreatePlayer(iPlayId, pWnd);
    const int iResult = m_pVideoPlayer->PlayFile(iPlayId, strPath.toLocal8Bit().toStdString());
    // A local file has no device or channel, so CompleteStart, which stops a play whose channel is
    // unknown, is not used. Play type, window and opening time are set here; the other fields,
    // play state included, stay as they were.
    PlaybackWndInfo_t* pInfo = Record(iPlayId);
    pInfo->strPlayType = QStringLiteral("file");
    pInfo->iWndHandle = pWnd;
    pInfo->llOpenTime = NowMs();
    return iResult;
}

// ---- Control ----

void PlayBackFunction::ReportTraffic(int iPlayId) {
    // Sends one report per play: a set llEndTime marks the play as reported, so a Stop after
    // StopKeepLastFrame adds nothing. CompleteStart does not clear it, so a record used again for
    // a new play needs llEndTime back at 0 to be reported.
    PlaybackWndInfo_t* pInfo = Record(iPlayId);
    if (pInfo->llOpenTime == 0 || pInfo->llEndTime != 0)
        return;
    pInfo->llEndTime = NowMs();
    // The span from the first picture counts only on a direct link.
    const quint64 ullSpan = pInfo->iLinkMode == 0 && pInfo->llBeginTime != 0
                                ? static_cast<quint64>(pInfo->llEndTime - pInfo->llBeginTime)
                                : 0;
    // timeSpan is in milliseconds and flow in units of 1048576 bytes. On link mode 0, a first
    // picture at 5000 and an end at 65000 give a timeSpan of 60000; with no first picture it is 0.
    const QString strProperties =
        QStringLiteral("deviceId=%1&channelId=%2&operType=%3&timeSpan=%4&flow=%5&streamType=%6")
            .arg(pInfo->strDeviceId)
            .arg(pInfo->iChannelNo)
            .arg(QStringLiteral("p2pRecord"))
            .arg(ullSpan)
            .arg(pInfo->dFlowMB)
            .arg(pInfo->strProtocol);
    // llEndTime is already set by now, so without a user manager the report is dropped, not sent
    // later.
    ZRLogic::IUserManager* pUser = theClientApp.m_pUserManager;
    if (!pUser)
        return;
    ZRLogic::LogReportInfo_t report;
    report.strName = "lpm-flow";
    report.lBeginTime = pInfo->llOpenTime;
    report.lEndTime = pInfo->llEndTime;
    report.bFlush = false;
    report.strExtra1 = strProperties.toStdString();
    pUser->SetLogReportInfo(report);
}

int PlayBackFunction::Stop(int iPlayId) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    const int iResult = m_pVideoPlayer->Stop(iPlayId);
    // Marked stopped and reported whatever the player answers; the answer only goes back to the
    // caller.
    Record(iPlayId)->iPlayState = PlaybackWndInfo_t::kStopped;
    ReportTraffic(iPlayId);
    return iResult;
}

int PlayBackFunction::StopKeepLastFrame(int iPlayId) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    // Unlike Stop, this leaves iPlayState as it was; the traffic is reported all the same.
    const int iResult = m_pVideoPlayer->keepLastFrameAsync(iPlayId);
    ReportTraffic(iPlayId);
    return iResult;
}

int PlayBackFunction::Pause(int iPlayId) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    const int iResult = m_pVideoPlayer->Pause(iPlayId);
    // The record follows the player: a refused pause leaves the former state. Resume and Seek do
    // likewise.
    if (iResult == 0)
        Record(iPlayId)->iPlayState = PlaybackWndInfo_t::kPaused;
    return iResult;
}

int PlayBackFunction::Resume(int iPlayId) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    const int iResult = m_pVideoPlayer->Resume(iPlayId);
    if (iResult == 0)
        Record(iPlayId)->iPlayState = PlaybackWndInfo_t::kPlaying;
    return iResult;
}

int PlayBackFunction::Seek(int iPlayId, int iOffsetTime) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    // The offset counts from the record's begin and is clamped like a start's: in a record of 3600
    // seconds, a seek to 4000 goes to 3599. A seek that succeeds marks the play as playing, also
    // when it was paused.
    const int iResult = m_pVideoPlayer->Seek(iPlayId, StartOffset(iPlayId, iOffsetTime));
    if (iResult == 0)
        Record(iPlayId)->iPlayState = PlaybackWndInfo_t::kPlaying;
    return iResult;
}

int PlayBackFunction::SetPlaySpeed(int iPlayId, int iSpeed) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    const int iResult = m_pVideoPlayer->SetPlaybackSpeed(iPlayId, iSpeed);
    if (iResult == 0)
        Record(iPlayId)->iSpeed = iSpeed;
    return iResult;
}

int PlayBackFunction::OpenAudio(int iPlayId) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    // One play has sound at a time, so the former one is closed first, even when it is this same
    // id. The id is then noted whatever OpenAudio answers.
    CloseCurrentAudio();
    const int iResult = m_pVideoPlayer->OpenAudio(iPlayId);
    m_iAudioPlayId = iPlayId;
    return iResult;
}

int PlayBackFunction::CloseAudio(int iPlayId) {
    // Refused for a play that is not the one noted as having sound, so a late close for an earlier
    // play does not clear the current one.
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer || iPlayId != m_iAudioPlayId)
        return -1;
    const int iResult = m_pVideoPlayer->CloseAudio(iPlayId);
    m_iAudioPlayId = -1;
    return iResult;
}

int PlayBackFunction::CloseCurrentAudio() {
    if (m_iAudioPlayId == -1 || !m_pVideoPlayer)
        return -1;
    const int iResult = m_pVideoPlayer->CloseAudio(m_iAudioPlayId);
    m_iAudioPlayId = -1;
    return iResult;
}

int PlayBackFunction::DestroyPlayer(int iPlayId) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    // Ends the player only: the play record, the span and the noted audio id are not touched.
    return m_pVideoPlayer->DestoryPlayer(iPlayId);
}

// ---- Snapshots and local recordings ----

QString PlayBackFunction::SnapshotRefusedText()
{
    // Here and in RecordingRefusedText the %1 is returned unfilled, so a translation has to keep
    // it.
    return tr("The snapshot was NOT saved: its folder is not yours alone or cannot be made (%1). Choose another "
              "capture folder in the settings.");
}

QString PlayBackFunction::RecordingRefusedText()
{
    return tr("The recording was NOT started: its folder is not yours alone or cannot be made (%1). Choose another "
              "record folder in the settings.");
}

int PlayBackFunction::Capture(int iPlayId) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    const QString strFolder = QSystem::Instance()->strCurCapPath;
    // Checked before a name is chosen or a picture taken. A refused folder is answered with one of
    // the player's own codes, so the caller reads a single set of results.
    if (!StorageChecks::AccountFolderTaken(strFolder, "the snapshot", SnapshotRefusedText()))
        return ZRLogic::IVideoPlayer::kCaptureFileFailed;
    const QString strPath = strFolder + QStringLiteral("/") +
                            FreeBaseName(strFolder, {QStringLiteral(".jpg")}) + QStringLiteral(".jpg");
    const int iResult = m_pVideoPlayer->SnapPic(iPlayId, strPath.toLocal8Bit().toStdString());
    if (iResult == 0) {
        MessageInfo_t msg;
        msg.iMsgKind = 1;
        msg.strText = tr("Capture success.");
        msg.strPicUrl = strPath;  // a local file: the pop-up shows and reveals it
        msg.strChannelName = m_strChannelName;
        msg.iMsgTime = NowMs() / 1000;
        theClientApp.AddNotifyMessage(msg, -1);
        if (m_pCaptureSound)
            m_pCaptureSound->Play();
    } else {
        StorageChecks::NotifyCaptureFailure(iResult, "the snapshot", strPath,
                                            tr("The disk is insufficient, you need to free space!"),
                                            tr("Capture failed: the picture could not be saved in the capture folder."));
    }
    return iResult;
}

int PlayBackFunction::StartRecord(int iPlayId) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    const QString strFolder = QSystem::Instance()->strCurRecPath;
    if (!StorageChecks::AccountFolderTaken(strFolder, "the recording", RecordingRefusedText()))
        return ZRLogic::IVideoPlayer::kCaptureFileFailed;
    // The cover picture and the video share one base name, free for both.
    const QString strBase = FreeBaseName(strFolder, {QStringLiteral(".jpg"), QStringLiteral(".mp4")});
    const QString strCover = strBase + QStringLiteral(".jpg");
    const QString strVideo = strBase + QStringLiteral(".mp4");
    const QString fullText = tr("The disk is insufficient, you need to free space!");
    const QString failedText = tr("Record failed: the video could not be saved in the record folder.");
    // The cover's answer is looked at only for its file: a play with no picture yet still records,
    // but a cover the disk or the folder refused starts nothing.
    const QString strCoverPath = strFolder + QStringLiteral("/") + strCover;
    const int iCover = m_pVideoPlayer->SnapPic(iPlayId, strCoverPath.toLocal8Bit().toStdString());
    if (StorageChecks::NotifyCaptureFailure(iCover, "the cover picture", strCoverPath, fullText, failedText))
        return iCover;
    const QString strVideoPath = strFolder + QStringLiteral("/") + strVideo;
    const int iResult = m_pVideoPlayer->StartRecord(iPlayId, strVideoPath.toLocal8Bit().toStdString());
    if (iResult == 0) {
        Record(iPlayId)->bRecording = true;
        // Kept by play id for StopRecord, which derives the cover's name from it. It is the bare
        // file name, without the folder.
        m_mapRecordFile[iPlayId] = strVideo;
    } else {
        StorageChecks::NotifyCaptureFailure(iResult, "the recording", strVideoPath, fullText, failedText);
    }
    return iResult;
}

QString PlayBackFunction::FreeBaseName(const QString& strFolder, const QStringList& extensions) {
    const QString strName = CaptureFileName(AppClock::Instance().Now(), QString());
    return m_names.FreeBase(strFolder, strName.left(strName.size() - 1), extensions);  // without the "."
}

int PlayBackFunction::StopRecord(int iPlayId) {
    if (!IsPlaybackId(iPlayId) || !m_pVideoPlayer)
        return -1;
    const int iResult = m_pVideoPlayer->StopRecord(iPlayId);
    // A failed stop changes nothing here: the recording flag and the file name stay, so the stop
    // can be tried again.
    if (iResult != 0)
        return iResult;
    Record(iPlayId)->bRecording = false;
    QString strVideo;
    auto it = m_mapRecordFile.find(iPlayId);
    if (it != m_mapRecordFile.end()) {
        strVideo = it->second;
        m_mapRecordFile.erase(it);
    }
    MessageInfo_t msg;
    msg.iMsgKind = 2;
    msg.strText = tr("Record Finished");
    // The message points at the cover picture, not the video: L1.mp4 gives L1.jpg.
    msg.strPicUrl = QSystem::Instance()->strCurRecPath + QStringLiteral("/") +
                    QString(strVideo).replace(QStringLiteral(".mp4"), QStringLiteral(".jpg"));
    msg.strChannelName = m_strChannelName;
    msg.iMsgTime = NowMs() / 1000;
    theClientApp.AddNotifyMessage(msg, -1);
    return 0;
}

// ---- Downloads ----

int PlayBackFunction::StartDownload(const std::string& strSN, int64_t llRecordId, int iRecordType,
                                    const std::string& strRegion, const std::string& strRecordPath,
                                    int iHlsType, int iEncrypt, const std::string& strKey,
                                    const std::string& strFilePath, int iChannelNo,
                                    const std::string& strUserName, const std::string& strPassword) {
    // Downloads are known by their record id, so there is no play id to check and no play record
    // to fill; progress and state come back through OnDownloadDataCb and OnDownloadStateCb. The
    // player takes the file path before the encryption value and key, unlike this method.
    if (!m_pVideoPlayer)
        return -1;
    return m_pVideoPlayer->StartDownload(strSN, llRecordId, iRecordType, strRegion, strRecordPath, iHlsType,
                                         strFilePath, iEncrypt, strKey, iChannelNo, strUserName, strPassword);
}

int PlayBackFunction::StopDownload(int64_t llRecordId) {
    if (!m_pVideoPlayer)
        return -1;
    return m_pVideoPlayer->StopDownload(llRecordId);
}

// ---- Play records ----

int PlayBackFunction::GetWndInfo(int iPlayId, PlaybackWndInfo_t& info) const {
    const PlaybackWndInfo_t* pInfo = Record(iPlayId);
    if (!pInfo)
        return -1;
    info = *pInfo;
    return 0;
}

int PlayBackFunction::SetWndInfo(int iPlayId, const PlaybackWndInfo_t& info) {
    // Replaces the whole record. To change one field, read the record with GetWndInfo first, or
    // the times and traffic counted so far are overwritten.
    PlaybackWndInfo_t* pInfo = Record(iPlayId);
    if (!pInfo)
        return -1;
    *pInfo = info;
    return 0;
}

int PlayBackFunction::ResetWndInfo(int iPlayId) {
    PlaybackWndInfo_t* pInfo = Record(iPlayId);
    if (!pInfo)
        return -1;
    pInfo->Reset();
    return 0;
}

// One pair of names for the whole object, not one per play id. Capture and StopRecord put the
// channel name last set here into their messages, so it has to fit the play they are called for.
void PlayBackFunction::SetDeviceChannelName(const QString& strDeviceName, const QString& strChannelName) {
    m_strDeviceName = strDeviceName;
    m_strChannelName = strChannelName;
}

// ---- GUI-thread slots ----

void PlayBackFunction::OnPlayBegan(int iPlayId) {
    PlaybackWndInfo_t* pInfo = Record(iPlayId);
    if (!pInfo || !m_pVideoPlayer)
        return;
    pInfo->iPlayState = PlaybackWndInfo_t::kPlaying;
    // The start of the span ReportTraffic counts. It is taken when the queued slot runs, so a busy
    // GUI thread makes it a little late.
    pInfo->llBeginTime = NowMs();
    pInfo->iLinkMode = m_pVideoPlayer->ResetDisplayRegion(iPlayId);
}

void PlayBackFunction::OnReceiveData(int iPlayId, int iLength) {
    PlaybackWndInfo_t* pInfo = Record(iPlayId);
    if (!pInfo)
        return;
    // 524288 bytes add 0.5. Dividing by a double keeps small pieces from being rounded to 0.
    pInfo->dFlowMB += iLength / 1048576.0;
}

// ---- Callbacks (media SDK threads) ----

PlayBackFunction* PlayBackFunction::Served(int iPlayId, void* pContext) {
    // pContext is the object given in Init. For an id outside the served ones the answer is null,
    // and the callback then returns -1 without a signal.
    return IsPlaybackId(iPlayId) ? static_cast<PlayBackFunction*>(pContext) : nullptr;
}

int PlayBackFunction::OnPlayerResultCb(int iPlayId, int iStatus, void* pContext) {
    PlayBackFunction* self = Served(iPlayId, pContext);
    if (!self)
        return -1;
    // Only a signal leaves the SDK thread; the play record is not touched here.
    emit self->SignalPlayResult(iPlayId, iStatus);
    return 0;
}

int PlayBackFunction::OnResolutionChangedCb(int iPlayId, int iWidth, int iHeight, void* pContext) {
    PlayBackFunction* self = Served(iPlayId, pContext);
    if (!self)
        return -1;
    emit self->SignalSolutionChanged(iPlayId, iWidth, iHeight);
    return 0;
}

int PlayBackFunction::OnReceiveDataCb(int iPlayId, int iLength, void* pContext) {
    PlayBackFunction* self = Served(iPlayId, pContext);
    if (!self)
        return -1;
    emit self->SignalReceiveData(iPlayId, iLength);
    return 0;
}

int PlayBackFunction::OnPlayerTimeCb(int iPlayId, int iTime, void* pContext) {
    PlayBackFunction* self = Served(iPlayId, pContext);
    if (!self)
        return -1;
    // iTime counts from the record's begin, so the span's begin is added to make it absolute:
    // begin 1000 and time 12 give 1012.
    int64_t llBegin = 0;
    self->GetRecordSpan(iPlayId, &llBegin, nullptr);
    emit self->SignalPlayerTime(iPlayId, static_cast<qint64>(llBegin + iTime));
    return 0;
}

int PlayBackFunction::OnFileTimeCb(int iPlayId, int iBegin, int iEnd, void* pContext) {
    PlayBackFunction* self = Served(iPlayId, pContext);
    if (!self)
        return -1;
    // Passed on as the player gives them, without the span's begin added.
    emit self->SignalFileTime(iPlayId, iBegin, iEnd);
    return 0;
}

int PlayBackFunction::OnPlayBeganCb(int iPlayId, void* pContext) {
    PlayBackFunction* self = Served(iPlayId, pContext);
    if (!self)
        return -1;
    emit self->SignalPlayBegan(iPlayId);
    return 0;
}

int PlayBackFunction::OnPlayFinishedCb(int iPlayId, void* pContext) {
    PlayBackFunction* self = Served(iPlayId, pContext);
    if (!self)
        return -1;
    emit self->SignalPlayFinished(iPlayId);
    return 0;
}

int PlayBackFunction::OnDownloadDataCb(int64_t llRecordId, int iValue, void* pContext) {
    // The id is a cloud record's, so Served, which tests play ids, does not fit here; only the
    // context is tested. OnDownloadStateCb does the same.
    auto* self = static_cast<PlayBackFunction*>(pContext);
    if (!self)
        return -1;
    emit self->SignalDownloadCloudRecordData(llRecordId, iValue);
    return 0;
}

int PlayBackFunction::OnDownloadStateCb(int64_t llRecordId, int iState, void* pContext) {
    auto* self = static_cast<PlayBackFunction*>(pContext);
    if (!self)
        return -1;
    emit self->SignalDownloadCloudRecordState(llRecordId, iState);
    return 0;
}
