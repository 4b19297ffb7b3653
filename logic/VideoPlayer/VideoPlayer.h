#pragma once
// The video player manager, module 6 of the library: the bridge to the media SDK. It keeps
// one SDK player per play id, remembers the last record play of each play id (for Stop and
// Seek), counts the open live streams of each channel and reports a channel's first open
// (1140) and last close (1141) to the device manager, runs talk, downloads, captures and
// picture decryption, and is the SDK's player, download and talk listener: every SDK event
// goes to the functions registered for it, per context pointer.
//
// A live stream counts from a successful OpenVideo until the play id's stream ends: by
// CloseVideo, by Stop (a player plays one stream at a time and every stop call ends it), or
// with the play id's player (DestoryPlayer, CreatePlayer replacing it). So a channel is
// marked playing exactly while one of its live streams runs.
//
// Threads:
//  - the IVideoPlayer operations: the caller's thread (the client's GUI thread); the
//    operations of one play id from one thread at a time;
//  - Init/UnInit: the thread that creates or removes the manager;
//  - OnNotification: the bus worker thread;
//  - the listener operations: the media SDK's threads; OnTimer: the mock timer's thread.
// Locks: the parameter lock (remembered plays), the player lock (players, callback
// registries, download table) and the stream lock (stream counts), never nested; no SDK call
// and no registered function runs under them, except initVideoPlay/setPlayerListener of a
// new player under the player lock.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "DeviceManager/ChannelInfo.h"
#include "VideoPlayer/CallbackGate.h"
#include "VideoPlayer/IMediaSdk.h"
#include "VideoPlayer/IVideoPlayer.h"
#include "ZRLogicBase.h"
#include "ZROpenSDK_DownloadListener.h"
#include "ZROpenSDK_PlayerListener.h"
#include "ZROpenSDK_TalkerListener.h"
#include "vtl/DMutex.h"
#include "vtl/DTimerMgr.h"
#include "vtl/Json.h"
#include "vtl/LogBudget.h"

namespace ZRLogic {

class VideoPlayer : public ZRLogicBase<IVideoPlayer>,
                    public ZROpenSDK_PlayerListener,
                    public ZROpenSDK_DownloadListener,
                    public ZROpenSDK_TalkerListener,
                    public vtl::DTimerHandler {
public:
    // pSdk: the media SDK to use (not owned); null uses the real SDK, from the media module when
    // first needed (DeferredMediaSdk).
    VideoPlayer(ZRLogicImpl* pImpl, int iModuleId, IMediaSdk* pSdk = nullptr);
    ~VideoPlayer() override;

    int Init() override;
    int UnInit() override;

    int CreatePlayer(int iPlayId, void* pWnd) override;
    int DestoryPlayer(int iPlayId) override;
    int OpenVideo(int iPlayId, int64_t iChnlUID, const char* szKey, int iStreamType) override;
    int CloseVideo(int iPlayId) override;
    int OpenAudio(int iPlayId) override;
    int CloseAudio(int iPlayId) override;
    int SnapPic(int iPlayId, std::string strPath) override;
    int StartRecord(int iPlayId, std::string strPath) override;
    int StopRecord(int iPlayId) override;
    int QueryTalkStatus() override;
    int StartTalk(int64_t iChnlUID, std::string strKey) override;
    int StopTalk() override;
    int StartTalkAudio() override;
    int StopTalkAudio() override;
    int keepLastFrameAsync(int iPlayId) override;
    int ResetDisplayRegion(int iPlayId) override;
    int SetDisplayRegion(int iPlayId, int iArg1, int iArg2, int iArg3, int iArg4, int iArg5,
                         int iArg6) override;
    int PlayDevRecord(int iPlayId, std::string strSN, int iChannel, std::string strRecord, int iBeginTime,
                      int iEndTime, int iOffset, std::string strKey, int iOption) override;
    int PlayDevRecordStream(int iPlayId, std::string sn, int cno, int streamType, int beginTime, int endTime,
                            int offsetTime, int isEncrypt, std::string PSK, std::string userName,
                            std::string passWord, int iOpt) override;
    int PlayDevRecordStreamByFile(int iPlayId, std::string sn, int cno, std::string fileID, int offsetTime,
                                  int isEncrypt, std::string PSK, std::string userName, std::string passWord,
                                  int iOpt) override;
    int playQVDevRecordStream(int iPlayId, std::string strArg1, int iArg1, int iArg2, int iArg3, int iArg4,
                              int iArg5) override;
    int StartCloudPlayBack(int iPlayId, std::string sn, int64_t recordID, int recordType, std::string region,
                           std::string recordPath, int hlsType, int offsetTime, int playSpeed, int isEncrypt,
                           std::string PSK, int timeout, std::string userName, std::string passWord,
                           int channelNo) override;
    int PlayFile(int iPlayId, std::string strPath) override;
    int Stop(int iPlayId) override;
    int Pause(int iPlayId) override;
    int Resume(int iPlayId) override;
    int Seek(int iPlayId, int iTime) override;
    int SetPlaybackSpeed(int iPlayId, int iSpeed) override;
    int QueryPlayStatus(int iPlayId) override;
    int StartDownload(std::string strSN, int64_t iRecordId, int iRecordType, std::string strRegion,
                      std::string strRecordPath, int iHlsType, std::string strFilePath, int iSpare,
                      std::string strSdkText, int iSdkNumber, std::string strSpare1,
                      std::string strSpare2) override;
    int StopDownload(int64_t iRecordId) override;
    int DecryptPicture(const char* szBase64, const char* szKey, const char* szDevPwd, int iUnused,
                       std::string* pOut) override;

    void SetPlayerResultCallback(void* pContext, PlayerResultCallback pfn) override;
    void SetResolutionChangedCallback(void* pContext, ResolutionChangedCallback pfn) override;
    void SetReceiveDataCallback(void* pContext, ReceiveDataCallback pfn) override;
    void SetIVSInfoCallback(void* pContext, IVSInfoCallback pfn) override;
    void SetPlayBeganCallback(void* pContext, PlayBeganCallback pfn) override;
    void SetPlayFinishedCallback(void* pContext, PlayFinishedCallback pfn) override;
    void SetPlayerTimeCallback(void* pContext, PlayerTimeCallback pfn) override;
    void SetTalkResultCallback(void* pContext, TalkResultCallback pfn) override;
    void SetDataLengthCallback(void* pContext, DataLengthCallback pfn) override;
    void SetSpareCallbackA(void* pContext, SpareCallback pfn) override;
    void SetSpareCallbackB(void* pContext, SpareCallback pfn) override;
    void SetFileTimeCallback(void* pContext, FileTimeCallback pfn) override;
    void SetDownloadReceiveDataCallback(void* pContext, DownloadReceiveDataCallback pfn) override;
    void SetDownloadStateCallback(void* pContext, DownloadStateCallback pfn) override;
    void RemoveCallbacks(void* pContext) override;

    // Bus thread: a device-tree clear (1077) empties the stream tables; then the base's window.
    int OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override;

    // ZROpenSDK_PlayerListener (SDK threads).
    void onPlayerResult(int iPlayID, const char* code, int iType) override;
    void onResolutionChanged(int iPlayID, int iW, int iH) override;
    void onPlayBegan(int iPlayID) override;
    void onReceiveData(int iPlayID, int length) override;
    void onStreamCallback(int iPlayID, const unsigned char* pData, int iDataLen) override;
    void onPlayFinished(int iPlayID) override;
    void onPlayerTime(int iPlayID, int lTime) override;
    void onIVSInfo(int iPlayID, const char* buf, int type, int length, int iFifth) override;
    // ZROpenSDK_DownloadListener (SDK download threads).
    void onDownloadReceiveData(int iIndex, int iDataLen) override;
    void onDownloadState(int iIndex, const char* code, int iType) override;
    // ZROpenSDK_TalkerListener (SDK talk thread).
    void onTalkResult(const char* error, int iType) override;
    // vtl::DTimerHandler (timer thread): the IVS mock of the test mode.
    void OnTimer(int timerId) override;

    // The file the IVS mock reads its first line from (working folder).
    static constexpr const char* kMockIvsFile = "./mock_ivs.txt";

protected:
    // Copies the channel record from the device manager; 0, or -1 when it is not known.
    virtual int ReadChannelInfo(int64_t iChnlUID, ChannelInfo_t* pInfo);

private:
    // A stream's analysis data comes as often as the device sends it: its trace lines pass this
    // budget (any thread; it locks).
    vtl::LogBudget m_ivsLog;
    template <class Fn>
    using Registry = std::map<void*, Fn>;

    IMediaPlayer* GetPlayer(int iPlayId);
    // Counts a successfully opened live stream of the play id (once per play id).
    void PostOpenStream(int iPlayId, int64_t iChnlUID);
    // The play id's live stream (if one is counted) has ended.
    void PostCloseStream(int iPlayId);
    // Lowers the channel's count by one; posts 1141 when it reaches 0. Stream lock held.
    void ReleaseStreamLocked(int64_t iChnlUID);
    void Remember(int iPlayId, const vtl::Json::Value& record);
    // The remembered record of a play by time (no secrets: its seeks stay inside the play).
    void RememberTimePlay(int iPlayId, const char* szFunc, int iRet, int iBeginTime, int iEndTime);
    // A start or seek offset of a play by time, in [0, end - begin - 1] (only below at 0 when
    // the range is empty).
    static int ClampRecordOffset(int iOffset, int iBeginTime, int iEndTime);
    vtl::Json::Value RememberedPlay(int iPlayId);
    void OnMockTimer(int iTimerId);
    // SDK download threads: the record id of a running download by its index; false when
    // none.
    bool FindDownloadRecord(int iIndex, int64_t* pRecordId);

    template <class Fn>
    void Register(Registry<Fn>& registry, void* pContext, Fn pfn);
    template <class Fn, class Call>
    void Dispatch(Registry<Fn> VideoPlayer::*pRegistry, Call&& call);

    std::map<int, std::unique_ptr<vtl::Json::Value>> m_mapPlayParam;
    vtl::DMutex* m_pParamMutex = nullptr;
    std::map<int, std::unique_ptr<IMediaPlayer>> m_mapPlayer;
    vtl::DMutex* m_pPlayerMutex = nullptr;
    std::map<int, int64_t> m_mapPlayChannel;
    std::map<int64_t, int> m_mapChannelStreamCount;
    vtl::DMutex* m_pStreamMutex = nullptr;
    int m_iDownLoadIndex = 1;
    std::map<int64_t, int> m_mapDownloadIndex;

    Registry<PlayerResultCallback> m_mapPlayerResultCb;
    Registry<ResolutionChangedCallback> m_mapResolutionChangedCb;
    Registry<ReceiveDataCallback> m_mapReceiveDataCb;
    Registry<PlayBeganCallback> m_mapPlayBeganCb;
    Registry<PlayFinishedCallback> m_mapPlayFinishedCb;
    Registry<PlayerTimeCallback> m_mapPlayerTimeCb;
    Registry<IVSInfoCallback> m_mapIVSInfoCb;
    Registry<TalkResultCallback> m_mapTalkResultCb;
    Registry<DataLengthCallback> m_mapDataLengthCb;
    Registry<SpareCallback> m_mapSpareCbA;
    Registry<SpareCallback> m_mapSpareCbB;
    Registry<FileTimeCallback> m_mapFileTimeCb;
    Registry<DownloadReceiveDataCallback> m_mapDownloadDataCb;
    Registry<DownloadStateCallback> m_mapDownloadStateCb;
    CallbackGate m_gate;  // deliveries in progress, for RemoveCallbacks

    vtl::DTimerMgr* m_pMockTimerMgr = nullptr;
    unsigned m_iMockTimerId = 0;

    std::unique_ptr<IMediaSdk> m_pOwnedSdk;
    IMediaSdk* m_pSdk;
    bool m_bListening = false;  // registered with the talk and download objects
};

}  // namespace ZRLogic
