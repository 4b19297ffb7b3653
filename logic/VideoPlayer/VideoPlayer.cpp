// The video player: players, live streams with their stream counts, record plays with the
// remembered plays that Stop and Seek follow, set-up and shut-down.
#include "VideoPlayer/VideoPlayer.h"

#include <utility>
#include <vector>

#include "DeviceManager/IDeviceManager.h"
#include "DeviceManagerEvents.h"
#include "InternalEvents.h"
#include "VideoPlayer/VideoPlayerLog.h"
#include "VideoPlayer/DeferredMediaSdk.h"
#include "VideoPlayer/MediaModule.h"
#include "ZRLogicModule.h"

namespace ZRLogic {

namespace {

// Period of the timer that Init starts when IsTestVersion() holds.
constexpr unsigned kMockTimerPeriodMs = 10000;
// These names are stored as "zrsdk_func" in the remembered play, and Stop and Seek compare against
// them to choose their SDK call. A new kind of record play needs a name here and a branch in both;
// without one Stop would end it with stopRtspReal and Seek would use the plain seek.
constexpr const char* kFuncDevRecord = "PlayDevRecord";
constexpr const char* kFuncDevRecordStream = "playDevRecordStream";
constexpr const char* kFuncDevRecordByFile = "playDevRecordStreamByFile";
constexpr const char* kFuncCloud = "playCloudRecordStream";

}  // namespace

// An SDK given by the caller is used but not owned. Without one the manager makes a
// DeferredMediaSdk, so building the manager loads no media. Members are initialised in the order
// of their declaration, so m_pOwnedSdk has to be declared before m_pSdk, which takes its value
// from it.
VideoPlayer::VideoPlayer(ZRLogicImpl* pImpl, int iModuleId, IMediaSdk* pSdk)
    : ZRLogicBase<IVideoPlayer>(pImpl, iModuleId),
      m_pOwnedSdk(pSdk ? nullptr : new DeferredMediaSdk(MediaModule::Process())),
      m_pSdk(pSdk ? pSdk : m_pOwnedSdk.get()) {}

// UnInit leaves the mutexes in place, so they are deleted here. Deleting null does nothing, which
// covers a manager that was never initialised.
VideoPlayer::~VideoPlayer() {
    delete m_pParamMutex;
    delete m_pPlayerMutex;
    delete m_pStreamMutex;
}

// May run again after UnInit: the mutexes are made only when absent, and the timer only when there
// is none. The mutexes come before the listeners, because a delivery can begin as soon as a
// listener is set.
int VideoPlayer::Init() {
    if (!m_pParamMutex)
        m_pParamMutex = new vtl::DMutex;
    if (!m_pPlayerMutex)
        m_pPlayerMutex = new vtl::DMutex;
    if (!m_pStreamMutex)
        m_pStreamMutex = new vtl::DMutex;
    m_pSdk->setDownloadListener(this);
    m_pSdk->setTalkerListener(this);
    m_bListening = true;
    if (!m_pImpl || !m_pImpl->IsTestVersion() || m_pMockTimerMgr)
        return 0;
    m_pMockTimerMgr = new vtl::DTimerMgr;
    const int iTimerId = m_pMockTimerMgr->CreateTimer(this);
    // The member holds only a usable id; a result that is not positive is kept as 0.
    m_iMockTimerId = iTimerId > 0 ? static_cast<unsigned>(iTimerId) : 0;
    m_pMockTimerMgr->StartTimer(iTimerId, kMockTimerPeriodMs);
    return 0;
}

// Takes things down from the outside in: first the timer and the listeners, which can call into
// this object, then the stream counts, the players and the remembered plays. A second call finds
// the timer gone, the flag cleared and the maps empty, and does nothing more.
int VideoPlayer::UnInit() {
    if (m_pMockTimerMgr) {
        delete m_pMockTimerMgr;  // stops the timer and waits for a tick in progress
        m_pMockTimerMgr = nullptr;
    }
    // The talk and download objects outlive this manager: take the listener back from them so
    // that a talk or download still running never calls a released manager.
    if (m_bListening) {
        m_pSdk->setDownloadListener(nullptr);
        m_pSdk->setTalkerListener(nullptr);
        m_bListening = false;
    }
    {
        // The counts are dropped without close events, also for streams that are still open.
        vtl::DMutexGuard guard(m_pStreamMutex);
        m_mapPlayChannel.clear();
        m_mapChannelStreamCount.clear();
    }
    std::map<int, std::unique_ptr<IMediaPlayer>> mapPlayer;
    {
        vtl::DMutexGuard guard(m_pPlayerMutex);
        // The players leave the table under the lock but are shut down outside it. uninitVideoPlay
        // promises that no callback follows it, so it may have to wait for one in progress, and
        // that callback could itself need the player mutex.
        mapPlayer.swap(m_mapPlayer);
    }
    for (auto& entry : mapPlayer) {
        if (!entry.second)
            continue;
        entry.second->uninitVideoPlay();
        VIDEO_PLAYER_LOG("UnInit", 4, "uninitVideoPlay is called, iPlayID = %d", entry.first);
        // Deleted only after uninitVideoPlay, when the listener is no longer called for this
        // player.
        entry.second.reset();
    }
    std::map<int, std::unique_ptr<vtl::Json::Value>> mapParam;
    {
        vtl::DMutexGuard guard(m_pParamMutex);
        // Swapped out so that the records are freed after the lock is released.
        mapParam.swap(m_mapPlayParam);
    }
    return 0;
}

// Turns the bool of the logic into this module's convention: 0 when the channel was found, -1 when
// it was not or there is no logic object.
int VideoPlayer::ReadChannelInfo(int64_t iChnlUID, ChannelInfo_t* pInfo) {
    return m_pImpl && m_pImpl->ReadChannelInfo(iChnlUID, pInfo) ? 0 : -1;
}

// The lock covers the lookup only, and the table keeps ownership. The pointer is good until the
// id's player is replaced or released, which is why the operations of one play id must come from
// one thread at a time.
IMediaPlayer* VideoPlayer::GetPlayer(int iPlayId) {
    vtl::DMutexGuard guard(m_pPlayerMutex);
    auto it = m_mapPlayer.find(iPlayId);
    return it == m_mapPlayer.end() ? nullptr : it->second.get();
}

// The older player of the id is released before the lock is taken, since DestoryPlayer takes the
// same mutex and has to shut the player down outside it. When no new player can be made, the id is
// left with none.
int VideoPlayer::CreatePlayer(int iPlayId, void* pWnd) {
    DestoryPlayer(iPlayId);
    vtl::DMutexGuard guard(m_pPlayerMutex);
    std::unique_ptr<IMediaPlayer> pPlayer(m_pSdk->NewPlayer());
    if (!pPlayer)
        return -1;
    const int iRet = pPlayer->initVideoPlay(iPlayId, pWnd);
    if (iRet != 0)
        VIDEO_PLAYER_LOG("CreatePlayer", 6, "initVideoPlay failed, iRet = %d, iPlayID = %d", iRet, iPlayId);
    else
        VIDEO_PLAYER_LOG("CreatePlayer", 4, "initVideoPlay success, iPlayID = %d", iPlayId);
    // Set also after a failed init, because that player goes into the table all the same.
    pPlayer->setPlayerListener(this);
    m_mapPlayer[iPlayId] = std::move(pPlayer);
    return iRet;
}

// Succeeds for an id without a player too, so CreatePlayer can call it unconditionally.
int VideoPlayer::DestoryPlayer(int iPlayId) {
    PostCloseStream(iPlayId);  // a live stream ends with its player
    std::unique_ptr<IMediaPlayer> pPlayer;
    {
        vtl::DMutexGuard guard(m_pPlayerMutex);
        auto it = m_mapPlayer.find(iPlayId);
        if (it == m_mapPlayer.end())
            return 0;
        // Moved out of the table first: from here on GetPlayer gives null for the id, and
        // uninitVideoPlay runs without the mutex. The player is deleted when pPlayer goes out of
        // scope, after it has been shut down.
        pPlayer = std::move(it->second);
        m_mapPlayer.erase(it);
    }
    if (!pPlayer)
        return 0;
    pPlayer->uninitVideoPlay();
    VIDEO_PLAYER_LOG("DestoryPlayer", 4, "uninitVideoPlay is called, iPlayID = %d", iPlayId);
    return 0;
}

// The checks come before any SDK call, so a refused open changes neither the player nor the stream
// counts.
int VideoPlayer::OpenVideo(int iPlayId, int64_t iChnlUID, const char* szKey, int iStreamType) {
    if (!szKey)
        return -1;
    ChannelInfo_t stuInfo;
    if (ReadChannelInfo(iChnlUID, &stuInfo) != 0)
        return -1;
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    // The parameter string is used within one full expression, so even a temporary would live
    // until playRtspReal has returned.
    const int iRet =
        pPlayer->playRtspReal(m_pImpl ? m_pImpl->GetCurCorpSdkParam().c_str() : "",
                              stuInfo.strDeviceId.c_str(), szKey, stuInfo.iChannelId, iStreamType, true);
    // Only a stream that the SDK accepted counts as open.
    if (iRet == 0)
        PostOpenStream(iPlayId, iChnlUID);
    return iRet;
}

// The stream is uncounted first, so the channel's count falls even when the player is missing or
// the SDK refuses the stop.
int VideoPlayer::CloseVideo(int iPlayId) {
    PostCloseStream(iPlayId);
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    const int iRet = pPlayer->stopRtspReal();
    if (iRet != 0)
        VIDEO_PLAYER_LOG("CloseVideo", 6, "stopPlay failed, iRet = %d, iPlayID = %d", iRet, iPlayId);
    else
        VIDEO_PLAYER_LOG("CloseVideo", 4, "stopPlay success, iPlayID = %d", iPlayId);
    return iRet;
}

// Ties the play id to its channel and counts it there. Example: play 1 opens channel 5, the count
// becomes 1 and an open event is posted; play 2 opens channel 5, the count becomes 2 with no
// event; play 1 then changes to channel 6, channel 5 falls back to 1 with no close event, and
// channel 6 posts its own open event.
void VideoPlayer::PostOpenStream(int iPlayId, int64_t iChnlUID) {
    vtl::DMutexGuard guard(m_pStreamMutex);
    auto itPlay = m_mapPlayChannel.find(iPlayId);
    if (itPlay != m_mapPlayChannel.end()) {
        if (itPlay->second == iChnlUID)
            return;  // this play id's stream of the channel is counted already
        // The play id's earlier live stream (another channel) has been replaced.
        const int64_t iOldChnl = itPlay->second;
        // Copied into iOldChnl beforehand, because erasing the entry makes itPlay invalid.
        m_mapPlayChannel.erase(itPlay);
        ReleaseStreamLocked(iOldChnl);
    }
    // Makes the entry with 0 for a new channel. ReleaseStreamLocked leaves entries at 0 in the
    // map, so a channel opened again also arrives here with 0 and counts as a first open.
    int& iCount = m_mapChannelStreamCount[iChnlUID];
    if (iCount <= 0) {
        iCount = 0;
        // Posted with the stream mutex held, so open and close events of a channel are posted in
        // the order in which its count changed.
        PostInternalEvent<InternalNotifyOpenStreamEvent>(
            MODULE_DEVICE, InternalNotifyOpenStreamEvent::kTypeId,
            [iChnlUID](InternalNotifyOpenStreamEvent& e) { e.iChnlUID = iChnlUID; });
    }
    m_mapPlayChannel[iPlayId] = iChnlUID;
    ++iCount;
}

// Removing the play id's entry makes this harmless to repeat: CloseVideo followed by DestoryPlayer
// lowers the channel's count once, and the second call finds nothing.
void VideoPlayer::PostCloseStream(int iPlayId) {
    vtl::DMutexGuard guard(m_pStreamMutex);
    auto itPlay = m_mapPlayChannel.find(iPlayId);
    if (itPlay == m_mapPlayChannel.end())
        return;
    const int64_t iChnlUID = itPlay->second;
    m_mapPlayChannel.erase(itPlay);
    ReleaseStreamLocked(iChnlUID);
}

// The caller holds m_pStreamMutex and has already removed the play id's entry. An unknown channel
// or a count of 0 is left alone, so the count never goes below 0 and no second close event is
// posted.
void VideoPlayer::ReleaseStreamLocked(int64_t iChnlUID) {
    auto itCount = m_mapChannelStreamCount.find(iChnlUID);
    if (itCount == m_mapChannelStreamCount.end() || itCount->second <= 0)
        return;
    // Only the step from 1 to 0 is reported; from 2 to 1 another play id still shows the channel.
    if (--itCount->second == 0) {
        PostInternalEvent<InternalNotifyCloseStreamEvent>(
            MODULE_DEVICE, InternalNotifyCloseStreamEvent::kTypeId,
            [iChnlUID](InternalNotifyCloseStreamEvent& e) { e.iChnlUID = iChnlUID; });
    }
}

int VideoPlayer::OpenAudio(int iPlayId) {
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    const int iRet = pPlayer->playAudio();
    if (iRet != 0)
        VIDEO_PLAYER_LOG("OpenAudio", 6, "playAudio failed, iRet = %d, iPlayID = %d", iRet, iPlayId);
    else
        VIDEO_PLAYER_LOG("OpenAudio", 4, "playAudio success, iRet = %d, iPlayID = %d", iRet, iPlayId);
    return iRet;
}

int VideoPlayer::CloseAudio(int iPlayId) {
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    const int iRet = pPlayer->stopAudio();
    if (iRet != 0)
        VIDEO_PLAYER_LOG("CloseAudio", 6, "stopAudio failed, iRet = %d, iPlayID = %d", iRet, iPlayId);
    else
        VIDEO_PLAYER_LOG("CloseAudio", 4, "stopAudio success, iRet = %d, iPlayID = %d", iRet, iPlayId);
    return iRet;
}

// The same SDK call as Pause; the two differ only in what they log.
int VideoPlayer::keepLastFrameAsync(int iPlayId) {
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    const int iRet = pPlayer->pause();
    if (iRet != 0)
        VIDEO_PLAYER_LOG("keepLastFrameAsync", 6, "keepLastFrameAsync failed, iRet = %d, iPlayID = %d", iRet,
                         iPlayId);
    else
        VIDEO_PLAYER_LOG("keepLastFrameAsync", 4, "keepLastFrameAsync success, iPlayID[%d]", iPlayId);
    return iRet;
}

int VideoPlayer::Pause(int iPlayId) {
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    const int iRet = pPlayer->pause();
    if (iRet != 0)
        VIDEO_PLAYER_LOG("Pause", 6, "pause failed, iRet = %d, iPlayID = %d", iRet, iPlayId);
    else
        VIDEO_PLAYER_LOG("Pause", 4, "pause success, iPlayID = %d", iPlayId);
    return iRet;
}

int VideoPlayer::Resume(int iPlayId) {
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    const int iRet = pPlayer->resume();
    if (iRet != 0)
        VIDEO_PLAYER_LOG("Resume", 6, "resume failed, iRet = %d, iPlayID = %d", iRet, iPlayId);
    else
        VIDEO_PLAYER_LOG("Resume", 4, "resume success, iPlayID = %d", iPlayId);
    return iRet;
}

int VideoPlayer::SetPlaybackSpeed(int iPlayId, int iSpeed) {
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    // The speed is a whole number passed on as a float, 2 becoming 2.0; its range is not checked
    // here, so a refusal has to come from the SDK.
    const int iRet = pPlayer->setPlaySpeed(static_cast<float>(iSpeed));
    if (iRet != 0)
        VIDEO_PLAYER_LOG("SetPlaybackSpeed", 6, "setPlaySpeed failed, iRet = %d, iPlayID = %d, iSpeed = %d",
                         iRet, iPlayId, iSpeed);
    else
        VIDEO_PLAYER_LOG("SetPlaybackSpeed", 4, "setPlaySpeed success, iPlayID = %d, iSpeed = %d", iPlayId,
                         iSpeed);
    return iRet;
}

// The operations from here to QueryPlayStatus have no SDK call behind them and answer with a
// constant for any play id, even one without a player.
int VideoPlayer::QueryTalkStatus() {
    return 0;
}
int VideoPlayer::StartTalkAudio() {
    return 0;
}
int VideoPlayer::StopTalkAudio() {
    return 0;
}
int VideoPlayer::ResetDisplayRegion(int /*iPlayId*/) {
    return -1;  // the SDK reports no link kind
}
int VideoPlayer::SetDisplayRegion(int /*iPlayId*/, int, int, int, int, int, int) {
    return 0;
}
int VideoPlayer::playQVDevRecordStream(int /*iPlayId*/, std::string, int, int, int, int, int) {
    return -1;
}
int VideoPlayer::PlayFile(int /*iPlayId*/, std::string) {
    return -1;
}
int VideoPlayer::QueryPlayStatus(int /*iPlayId*/) {
    return 0;
}

// Record for the two plays by time range. Seek needs only the begin and end from it, to limit the
// new position, since it moves inside the running play and does not start it again.
void VideoPlayer::RememberTimePlay(int iPlayId, const char* szFunc, int iRet, int iBeginTime, int iEndTime) {
    vtl::Json::Value record;
    record["zrsdk_func"] = szFunc;
    record["iRet"] = iRet;
    record["iPlayID"] = iPlayId;
    record["beginTime"] = iBeginTime;
    record["endTime"] = iEndTime;
    Remember(iPlayId, record);
}

// Keeps an offset inside the record, at most one second before its end. With begin 1000 and end
// 1600 the last offset is 599: 700 becomes 599, 42 stays 42 and -5 becomes 0. When the end is not
// after the begin, llLast is negative and there is no upper limit, but a negative offset still
// becomes 0. The 64-bit arithmetic keeps the subtraction from overflowing for extreme times.
int VideoPlayer::ClampRecordOffset(int iOffset, int iBeginTime, int iEndTime) {
    const int64_t llLast = static_cast<int64_t>(iEndTime) - iBeginTime - 1;
    int64_t llOffset = iOffset;
    if (llLast >= 0 && llOffset > llLast)
        llOffset = llLast;
    return llOffset < 0 ? 0 : static_cast<int>(llOffset);
}

// One record per play id: the newest play replaces the earlier one. The copy is made before the
// lock is taken, to hold it only for the exchange.
void VideoPlayer::Remember(int iPlayId, const vtl::Json::Value& record) {
    std::unique_ptr<vtl::Json::Value> pRecord(new vtl::Json::Value(record));
    vtl::DMutexGuard guard(m_pParamMutex);
    m_mapPlayParam[iPlayId] = std::move(pRecord);
}

// Gives a copy, so the caller can go on reading it after a new play has replaced the stored
// record. An id without a record gives a null value, which callers recognise with isObject().
vtl::Json::Value VideoPlayer::RememberedPlay(int iPlayId) {
    vtl::DMutexGuard guard(m_pParamMutex);
    auto it = m_mapPlayParam.find(iPlayId);
    if (it == m_mapPlayParam.end() || !it->second)
        return vtl::Json::Value();
    return *it->second;
}

int VideoPlayer::PlayDevRecord(int iPlayId, std::string strSN, int iChannel, std::string strRecord,
                               int iBeginTime, int iEndTime, int iOffset, std::string strKey, int iOption) {
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    // A local copy keeps the text alive for the pointer handed to the SDK.
    const std::string strParam = m_pImpl ? m_pImpl->GetCurCorpSdkParam() : std::string();
    const int iRet = pPlayer->playDeviceRecord(
        strParam.c_str(), strSN.c_str(), strKey.c_str(), iChannel, strRecord.c_str(), iBeginTime, iEndTime,
        ClampRecordOffset(iOffset, iBeginTime, iEndTime), iOption != 0);
    // Remembered also when the SDK refused the play, so a following Stop uses the stop call of
    // this kind.
    RememberTimePlay(iPlayId, kFuncDevRecord, iRet, iBeginTime, iEndTime);
    return iRet;
}

// A play by time starts at its offset and reports positions from beginTime, like the other
// record plays. It is remembered (without its secrets: its seek stays inside the play) so that
// Stop and Seek act on it and not on an earlier play of the id.
int VideoPlayer::PlayDevRecordStream(int iPlayId, std::string sn, int cno, int streamType, int beginTime,
                                     int endTime, int offsetTime, int /*isEncrypt*/, std::string PSK,
                                     std::string /*userName*/, std::string /*passWord*/, int iOpt) {
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    const std::string strParam = m_pImpl ? m_pImpl->GetCurCorpSdkParam() : std::string();
    const int iRet = pPlayer->playDeviceRecordByUtcTime(
        strParam.c_str(), sn.c_str(), PSK.c_str(), cno, beginTime, endTime,
        ClampRecordOffset(offsetTime, beginTime, endTime), streamType, iOpt != 0);
    RememberTimePlay(iPlayId, kFuncDevRecordStream, iRet, beginTime, endTime);
    return iRet;
}

int VideoPlayer::PlayDevRecordStreamByFile(int iPlayId, std::string sn, int cno, std::string fileID,
                                           int offsetTime, int isEncrypt, std::string PSK,
                                           std::string userName, std::string passWord, int iOpt) {
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    const std::string strParam = m_pImpl ? m_pImpl->GetCurCorpSdkParam() : std::string();
    // No begin or end is given for a file, so the offset goes to the SDK without an upper limit.
    const int iRet = pPlayer->playDeviceRecordByFileName(strParam.c_str(), sn.c_str(), PSK.c_str(),
                                                         fileID.c_str(), offsetTime, iOpt != 0);
    // The whole argument list is kept, key and sign-in values included, because Seek restarts a
    // file play and has to pass every argument again.
    vtl::Json::Value record;
    record["zrsdk_func"] = kFuncDevRecordByFile;
    record["iRet"] = iRet;
    record["iPlayID"] = iPlayId;
    record["sn"] = sn;
    record["fileID"] = fileID;
    record["cno"] = cno;
    record["offsetTime"] = offsetTime;
    record["isEncrypt"] = isEncrypt;
    record["PSK"] = PSK;
    record["userName"] = userName;
    record["passWord"] = passWord;
    record["iOpt"] = iOpt;
    Remember(iPlayId, record);
    if (iRet != 0)
        VIDEO_PLAYER_LOG(
            "PlayDevRecordStreamByFile", 6,
            "playDevRecordStreamByFile failed, iRet = %d, iPlayID = %d, strSN = %s, iChannel = %d, "
            "strFileID = %s, iOffsetTime = %d, iOpt = %d",
            iRet, iPlayId, sn.c_str(), cno, fileID.c_str(), offsetTime, iOpt);
    else
        VIDEO_PLAYER_LOG(
            "PlayDevRecordStreamByFile", 4,
            "playDevRecordStreamByFile success, iRet = %d, iPlayID = %d, strSN = %s, iChannel = %d, "
            "strFileID = %s, iOffsetTime = %d, iOpt = %d",
            iRet, iPlayId, sn.c_str(), cno, fileID.c_str(), offsetTime, iOpt);
    VIDEO_PLAYER_LOG(
        "PlayDevRecordStreamByFile", 2,
        "playDevRecordStreamByFile, strUserName = %s, strPassword = %s, iEncrypt = %d, strPSK = %s",
        SecretMark(userName), SecretMark(passWord), isEncrypt, SecretMark(PSK));
    return iRet;
}

int VideoPlayer::StartCloudPlayBack(int iPlayId, std::string sn, int64_t recordID, int recordType,
                                    std::string region, std::string recordPath, int hlsType, int offsetTime,
                                    int playSpeed, int isEncrypt, std::string PSK, int timeout,
                                    std::string userName, std::string passWord, int channelNo) {
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    const std::string strParam = m_pImpl ? m_pImpl->GetCurCorpSdkParam() : std::string();
    // playCloud takes only some of the arguments. The others are remembered below as well, since
    // Seek calls this method again with the full list.
    const int iRet = pPlayer->playCloud(strParam.c_str(), sn.c_str(), channelNo, PSK.c_str(), region.c_str(),
                                        offsetTime, recordType, timeout);
    vtl::Json::Value record;
    record["zrsdk_func"] = kFuncCloud;
    record["iRet"] = iRet;
    record["iPlayID"] = iPlayId;
    record["sn"] = sn;
    // The cast selects the JSON value's 64-bit integer type, so large record ids are kept whole
    // and Seek can read them back with asInt64.
    record["recordID"] = static_cast<vtl::Json::Int64>(recordID);
    record["recordType"] = recordType;
    record["region"] = region;
    record["recordPath"] = recordPath;
    record["hlsType"] = hlsType;
    record["offsetTime"] = offsetTime;
    record["playSpeed"] = playSpeed;
    record["isEncrypt"] = isEncrypt;
    record["PSK"] = PSK;
    record["timeout"] = timeout;
    record["userName"] = userName;
    record["passWord"] = passWord;
    record["channelNo"] = channelNo;
    Remember(iPlayId, record);
    VIDEO_PLAYER_LOG(
        "StartCloudPlayBack", iRet != 0 ? 6 : 4,
        "playCloudRecordStream, iRet = %d, iPlayID = %d, strSN = %s, iRecordId = %lld, iRecordType = "
        "%d, strRegion = %s, strRecordPath = %s, iHlsType = %d, iOffsetTime = %d, iPlaySpeed = %d, "
        "iTimeout = %d, iChannelNo = %d",
        iRet, iPlayId, sn.c_str(), static_cast<long long>(recordID), recordType, region.c_str(),
        recordPath.c_str(), hlsType, offsetTime, playSpeed, timeout, channelNo);
    VIDEO_PLAYER_LOG("StartCloudPlayBack", 2,
                     "playCloudRecordStream, strUserName = %s, strDevPwd = %s, iEncrypt = %d, strPSK = %s",
                     SecretMark(userName), SecretMark(passWord), isEncrypt, SecretMark(PSK));
    return iRet;
}

// Chooses the SDK's stop call by the kind of the remembered play. The record is only read, not
// removed, so a Seek or another Stop afterwards still sees the same play.
int VideoPlayer::Stop(int iPlayId) {
    const vtl::Json::Value record = RememberedPlay(iPlayId);
    const std::string strFunc = record.isObject() && record["zrsdk_func"].isString()
                                    ? record["zrsdk_func"].asString()
                                    : std::string();
    PostCloseStream(iPlayId);  // whichever stop call follows, the play id's stream ends
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    int iRet;
    // The three device plays share one stop call. An id with no remembered play falls through to
    // the live stream's stop.
    if (strFunc == kFuncDevRecord || strFunc == kFuncDevRecordByFile || strFunc == kFuncDevRecordStream)
        iRet = pPlayer->stopDeviceRecord();
    else if (strFunc == kFuncCloud)
        iRet = pPlayer->stopCloud();
    else
        iRet = pPlayer->stopRtspReal();
    if (iRet != 0)
        VIDEO_PLAYER_LOG("Stop", 6, "stopPlay failed, iRet = %d, iPlayID = %d", iRet, iPlayId);
    else
        VIDEO_PLAYER_LOG("Stop", 4, "stopPlay success, iPlayID = %d", iPlayId);
    return iRet;
}

// Moves a play by time with the SDK's own seek, but ends a file or cloud play and starts it again
// at the new offset. In the second case the result is that of the new play, and the result of the
// stop is ignored.
int VideoPlayer::Seek(int iPlayId, int iTime) {
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    // This copy has to be taken before the replay, which stores a new record under the same id
    // while the values are still being read from here.
    const vtl::Json::Value record = RememberedPlay(iPlayId);
    const std::string strFunc = record.isObject() && record["zrsdk_func"].isString()
                                    ? record["zrsdk_func"].asString()
                                    : std::string();
    // Members are written by this class with their own types; a missing one reads as 0 or "".
    auto text = [&record](const char* szKey) {
        const vtl::Json::Value& v = record[szKey];
        return v.isString() ? v.asString() : std::string();
    };
    auto number = [&record](const char* szKey) {
        // isInt also fails for a number that does not fit an int, which then reads as 0.
        const vtl::Json::Value& v = record[szKey];
        return v.isInt() ? v.asInt() : 0;
    };
    // For begin 1000 and end 1600, a seek to 700 goes to 599. The other kinds have only the lower
    // limit, because no end is remembered for them.
    if (strFunc == kFuncDevRecord || strFunc == kFuncDevRecordStream)
        iTime = ClampRecordOffset(iTime, number("beginTime"), number("endTime"));
    else if (iTime < 0)
        iTime = 0;
    bool bByReplay = false;
    int iRet;
    if (strFunc == kFuncDevRecordByFile) {
        bByReplay = true;
        Stop(iPlayId);
        // The new play is remembered in turn with iTime as its offset. A file play begun at 0 and
        // moved to 90 is stopped, started with offset 90 and stored that way, so the next Seek
        // again finds a complete record.
        iRet = PlayDevRecordStreamByFile(iPlayId, text("sn"), number("cno"), text("fileID"), iTime,
                                         number("isEncrypt"), text("PSK"), text("userName"), text("passWord"),
                                         number("iOpt"));
    } else if (strFunc == kFuncCloud) {
        bByReplay = true;
        // Runs while the cloud record is still the remembered one, so it reaches stopCloud.
        Stop(iPlayId);
        const vtl::Json::Value& id = record["recordID"];
        const int64_t recordID = id.isInt64() ? static_cast<int64_t>(id.asInt64()) : 0;
        iRet = StartCloudPlayBack(iPlayId, text("sn"), recordID, number("recordType"), text("region"),
                                  text("recordPath"), number("hlsType"), iTime, number("playSpeed"),
                                  number("isEncrypt"), text("PSK"), number("timeout"), text("userName"),
                                  text("passWord"), number("channelNo"));
    } else {
        // Plays by time, and ids without a remembered play, come here; for the former the position
        // counts in seconds from beginTime.
        iRet = pPlayer->seek(static_cast<long>(iTime));
    }
    if (iRet != 0)
        VIDEO_PLAYER_LOG("Seek", 6, "seek failed, iRet = %d, iPlayID = %d, iOffsetTime = %d, bByReplay = %d",
                         iRet, iPlayId, iTime, bByReplay ? 1 : 0);
    else
        VIDEO_PLAYER_LOG("Seek", 4, "seek success, iRet = %d, iPlayID = %d, iOffsetTime = %d, bByReplay = %d",
                         iRet, iPlayId, iTime, bByReplay ? 1 : 0);
    return iRet;
}

// When the device manager announces a clear, all stream counts are forgotten without close events.
// The players are not touched: a later CloseVideo still stops its stream but finds nothing to
// uncount, and the next open of a channel is reported as a first one again.
int VideoPlayer::OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    if (pEvent && pEvent->iType == DeviceManagerNotifyClearEvent::kTypeId) {
        vtl::DMutexGuard guard(m_pStreamMutex);
        m_mapPlayChannel.clear();
        m_mapChannelStreamCount.clear();
    }
    // The event goes on to the base class in every case, also after it was handled here.
    return ZRLogicBase<IVideoPlayer>::OnNotification(refMsg, pEvent);
}

}  // namespace ZRLogic
