#pragma once
// IMediaPlayer: one media SDK player as the video player uses it; the calls, argument orders
// and results are those of ZROpenSDK_VideoPlay (every call 0 on success). The default
// implementation (ZROpenMediaPlayer) forwards to the SDK; tests put a scripted player here.
// Threads: the video player calls one player from one thread at a time.
class ZROpenSDK_PlayerListener;

namespace ZRLogic {

class IMediaPlayer {
public:
    virtual ~IMediaPlayer() = default;

    virtual int initVideoPlay(int iPlayID, void* hWnd) = 0;
    // After it returns the listener is not called any more for this player.
    virtual void uninitVideoPlay() = 0;
    virtual void setPlayerListener(ZROpenSDK_PlayerListener* pListener) = 0;

    virtual int playRtspReal(const char* szCorpParam, const char* szSerial, const char* szKey, int iChannelNo,
                             int iStreamType, bool bReserved) = 0;
    virtual int stopRtspReal() = 0;
    virtual int playAudio() = 0;
    virtual int stopAudio() = 0;
    virtual int pause() = 0;
    virtual int resume() = 0;
    virtual int seek(long lTime) = 0;
    virtual int setPlaySpeed(float fSpeed) = 0;
    virtual int playDeviceRecord(const char* szCorpParam, const char* szSerial, const char* szKey,
                                 int iChannelNo, const char* szRecord, int iBeginTime, int iEndTime,
                                 int iOffset, bool bOption) = 0;
    // Starts iOffsetTime seconds after iBeginTime; positions are reported from iBeginTime.
    virtual int playDeviceRecordByUtcTime(const char* szCorpParam, const char* szSerial, const char* szKey,
                                          int iChannelNo, int iBeginTime, int iEndTime, int iOffsetTime,
                                          int iStreamType, bool bOption) = 0;
    virtual int playDeviceRecordByFileName(const char* szCorpParam, const char* szSerial, const char* szKey,
                                           const char* szFileID, int iOffsetTime, bool bOption) = 0;
    virtual int stopDeviceRecord() = 0;
    virtual int playCloud(const char* szCorpParam, const char* szSerial, int iChannelNo, const char* szKey,
                          const char* szRegion, int iOffsetTime, int iRecordType, int iTimeout) = 0;
    virtual int stopCloud() = 0;
    virtual int snapShot(const char* szPath) = 0;
    virtual int startRecord(const char* szPath) = 0;
    virtual int stopRecord() = 0;
};

}  // namespace ZRLogic
