#pragma once
// Interface of the video player manager (module 6 of ZRLogic::GetLogicMdl): live streams,
// device-record and cloud-record playback, talk, downloads, captures and picture decryption
// through the media SDK. Its own operations follow the six of IZRLogic in a fixed slot order.
//
// Every operation is synchronous: it calls the media SDK at once and returns the SDK's result
// (0 success), or -1 when nothing was done (no player for the play id, unknown channel, null
// argument). Results of plays, talks and downloads arrive later through the functions that a
// caller registers per context pointer (positions 39-52); they run on the media SDK's threads
// with no lock of the video player held.
//
// Threads: any; the operations of one play id from one thread at a time. RemoveCallbacks may be
// called from inside a callback (it then does not wait for that delivery).
#include <cstdint>
#include <string>

#include "IZRLogic.h"
#include "ZRLogicExport.h"

namespace ZRLogic {

// Callback functions; the last argument is the context pointer given at registration.
// The library does not read their result.
typedef int (*PlayerResultCallback)(int iPlayId, int iStatus, void* pContext);
typedef int (*ResolutionChangedCallback)(int iPlayId, int iWidth, int iHeight, void* pContext);
typedef int (*ReceiveDataCallback)(int iPlayId, int iLength, void* pContext);
typedef int (*IVSInfoCallback)(int iPlayId, const char* szData, int iType, int iLength, int iFifth,
                               void* pContext);
typedef int (*PlayBeganCallback)(int iPlayId, void* pContext);
typedef int (*PlayFinishedCallback)(int iPlayId, void* pContext);
typedef int (*PlayerTimeCallback)(int iPlayId, int iTime, void* pContext);
typedef int (*TalkResultCallback)(int iStatus, void* pContext);
typedef int (*DataLengthCallback)(int iLength, void* pContext);
typedef int (*FileTimeCallback)(int iPlayId, int iBeginTime, int iEndTime, void* pContext);
typedef int (*DownloadReceiveDataCallback)(int64_t iRecordId, int iLength, void* pContext);
typedef int (*DownloadStateCallback)(int64_t iRecordId, int iState, void* pContext);
// The two spare registries take any function; nothing calls them.
typedef int (*SpareCallback)(void* pContext);

class ZRLOGIC_API IVideoPlayer : public IZRLogic {
public:
    // The most bytes of a clear picture DecryptPicture gives; a longer one is refused.
    static constexpr int kMaxPictureBytes = 512000;

    IVideoPlayer() = default;
    IVideoPlayer(const IVideoPlayer&) = default;
    IVideoPlayer(IVideoPlayer&&) = default;

    // 7. Makes the play id's player (an older one of the id is released first) drawing into the
    // native window handle (a ZROpenSDK_VideoSink*, may be null). The SDK's init result; the
    // player stays in the table also when it failed.
    virtual int CreatePlayer(int iPlayId, void* pWnd) = 0;
    // 8. Releases the play id's player. 0.
    virtual int DestoryPlayer(int iPlayId) = 0;
    // 9. Live stream of the channel with its stream key. -1 for a null key, an unknown channel
    // or no player. A successful open counts the stream once per play id; the channel's first
    // open stream is reported to the device manager.
    virtual int OpenVideo(int iPlayId, int64_t iChnlUID, const char* szKey, int iStreamType) = 0;
    // 10. Ends the live stream; the channel's last close is reported to the device manager.
    virtual int CloseVideo(int iPlayId) = 0;
    virtual int OpenAudio(int iPlayId) = 0;                         // 11.
    virtual int CloseAudio(int iPlayId) = 0;                        // 12.
    // What SnapPic and StartRecord answer when their file failed (the SDK's answers): the disk
    // refused the bytes, or the file could not be made, written or named (a link, a hard link or
    // any file already under its name is never written through nor replaced). These two are not
    // logged here: the caller that tells the person logs them, once.
    static constexpr int kCaptureNoSpace = -2;
    static constexpr int kCaptureFileFailed = -3;
    virtual int SnapPic(int iPlayId, std::string strPath) = 0;      // 13. JPEG of the current picture
    virtual int StartRecord(int iPlayId, std::string strPath) = 0;  // 14. local MP4 recording
    virtual int StopRecord(int iPlayId) = 0;                        // 15.
    virtual int QueryTalkStatus() = 0;                              // 16. 0
    // 17. Talk with the channel's device. -1 for a channel the device manager does not know.
    virtual int StartTalk(int64_t iChnlUID, std::string strKey) = 0;
    virtual int StopTalk() = 0;                       // 18.
    virtual int StartTalkAudio() = 0;                 // 19. 0
    virtual int StopTalkAudio() = 0;                  // 20. 0
    virtual int keepLastFrameAsync(int iPlayId) = 0;  // 21. freezes the picture
    // 22. Link of the play id's stream (0 direct, 1 relayed, any other value: none reported).
    // This library reports none: -1.
    virtual int ResetDisplayRegion(int iPlayId) = 0;
    virtual int SetDisplayRegion(int iPlayId, int iArg1, int iArg2, int iArg3, int iArg4, int iArg5,
                                 int iArg6) = 0;  // 23. 0
    // 24. Device record of a time range.
    virtual int PlayDevRecord(int iPlayId, std::string strSN, int iChannel, std::string strRecord,
                              int iBeginTime, int iEndTime, int iOffset, std::string strKey, int iOption) = 0;
    // 25. Device record by UTC time, from offsetTime seconds after beginTime (clamped to
    // [0, endTime - beginTime - 1]); it ends at endTime and reports positions from beginTime.
    virtual int PlayDevRecordStream(int iPlayId, std::string sn, int cno, int streamType, int beginTime,
                                    int endTime, int offsetTime, int isEncrypt, std::string PSK,
                                    std::string userName, std::string passWord, int iOpt) = 0;
    // 26. Device record file from an offset.
    virtual int PlayDevRecordStreamByFile(int iPlayId, std::string sn, int cno, std::string fileID,
                                          int offsetTime, int isEncrypt, std::string PSK,
                                          std::string userName, std::string passWord, int iOpt) = 0;
    virtual int playQVDevRecordStream(int iPlayId, std::string strArg1, int iArg1, int iArg2, int iArg3,
                                      int iArg4, int iArg5) = 0;  // 27. -1
    // 28. Cloud record from an offset.
    virtual int StartCloudPlayBack(int iPlayId, std::string sn, int64_t recordID, int recordType,
                                   std::string region, std::string recordPath, int hlsType, int offsetTime,
                                   int playSpeed, int isEncrypt, std::string PSK, int timeout,
                                   std::string userName, std::string passWord, int channelNo) = 0;
    virtual int PlayFile(int iPlayId, std::string strPath) = 0;  // 29. -1
    // 30. Ends a record play (the stop call matches the play id's last remembered play).
    virtual int Stop(int iPlayId) = 0;
    virtual int Pause(int iPlayId) = 0;   // 31.
    virtual int Resume(int iPlayId) = 0;  // 32.
    // 33. Seeks to seconds from the record's begin (below 0: 0; a play by time also at most
    // end - begin - 1); a file or cloud play is restarted at the time instead.
    virtual int Seek(int iPlayId, int iTime) = 0;
    virtual int SetPlaybackSpeed(int iPlayId, int iSpeed) = 0;  // 34.
    virtual int QueryPlayStatus(int iPlayId) = 0;               // 35. 0
    // 36. Downloads a cloud record into strFilePath; progress arrives under the record id.
    virtual int StartDownload(std::string strSN, int64_t iRecordId, int iRecordType, std::string strRegion,
                              std::string strRecordPath, int iHlsType, std::string strFilePath, int iSpare,
                              std::string strSdkText, int iSdkNumber, std::string strSpare1,
                              std::string strSpare2) = 0;
    // 37. 0, or -1 (record id not downloading, or the SDK refused).
    virtual int StopDownload(int64_t iRecordId) = 0;
    // 38. Decrypts a Base64 encrypted picture into the Base64 text of the clear picture.
    // -1 for a null pointer; otherwise the SDK's result (0 success; pOut set only then).
    virtual int DecryptPicture(const char* szBase64, const char* szKey, const char* szDevPwd, int iUnused,
                               std::string* pOut) = 0;

    // 39-52. One function per context and registry; the first registration of a context
    // stays until RemoveCallbacks.
    virtual void SetPlayerResultCallback(void* pContext, PlayerResultCallback pfn) = 0;
    virtual void SetResolutionChangedCallback(void* pContext, ResolutionChangedCallback pfn) = 0;
    virtual void SetReceiveDataCallback(void* pContext, ReceiveDataCallback pfn) = 0;
    virtual void SetIVSInfoCallback(void* pContext, IVSInfoCallback pfn) = 0;
    virtual void SetPlayBeganCallback(void* pContext, PlayBeganCallback pfn) = 0;
    virtual void SetPlayFinishedCallback(void* pContext, PlayFinishedCallback pfn) = 0;
    virtual void SetPlayerTimeCallback(void* pContext, PlayerTimeCallback pfn) = 0;
    virtual void SetTalkResultCallback(void* pContext, TalkResultCallback pfn) = 0;
    virtual void SetDataLengthCallback(void* pContext, DataLengthCallback pfn) = 0;
    virtual void SetSpareCallbackA(void* pContext, SpareCallback pfn) = 0;
    virtual void SetSpareCallbackB(void* pContext, SpareCallback pfn) = 0;
    virtual void SetFileTimeCallback(void* pContext, FileTimeCallback pfn) = 0;
    virtual void SetDownloadReceiveDataCallback(void* pContext, DownloadReceiveDataCallback pfn) = 0;
    // States: 0 failed, 1 started, 2 finished, 3 key refused, 4 out of space on the file's disk.
    virtual void SetDownloadStateCallback(void* pContext, DownloadStateCallback pfn) = 0;
    // 53. Removes every function of the context. When it returns, none of them is running
    // (except one on the calling thread, when called from inside it) or will run again.
    virtual void RemoveCallbacks(void* pContext) = 0;

    // The live view's name of position 22: the link of the play id's stream.
    int QueryStreamMode(int iPlayId) { return ResetDisplayRegion(iPlayId); }

protected:
    ~IVideoPlayer() = default;  // owned by the library
};

}  // namespace ZRLogic
