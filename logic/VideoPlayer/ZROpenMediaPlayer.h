/*
 * Declares the adapter that lets code written against IMediaPlayer drive one play object of the
 * media SDK. The SDK class is only named here, so files that include this header do not pull in
 * the SDK's own header. The adapter owns its play object from construction to destruction, and its
 * methods are calls into that object.
 */
#pragma once
// ZROpenMediaPlayer: IMediaPlayer over one ZROpenSDK_VideoPlay of the media SDK.
// Threads: as ZROpenSDK_VideoPlay (one caller thread at a time).
#include <memory>

#include "VideoPlayer/IMediaPlayer.h"

// A forward declaration is enough for the unique_ptr member, as long as constructor and destructor
// are defined where the class is complete.
class ZROpenSDK_VideoPlay;

namespace ZRLogic {

class ZROpenMediaPlayer : public IMediaPlayer {
public:
    ZROpenMediaPlayer();
    // Must stay without a body here: a destructor generated in this header would have to delete an
    // incomplete type.
    ~ZROpenMediaPlayer() override;
    // One adapter stands for one play object, so copies are ruled out. Declaring this also leaves
    // the class without a move.
    ZROpenMediaPlayer(const ZROpenMediaPlayer&) = delete;
    ZROpenMediaPlayer& operator=(const ZROpenMediaPlayer&) = delete;

    int initVideoPlay(int iPlayID, void* hWnd) override;
    void uninitVideoPlay() override;
    void setPlayerListener(ZROpenSDK_PlayerListener* pListener) override;
    int playRtspReal(const char* szCorpParam, const char* szSerial, const char* szKey, int iChannelNo,
                     int iStreamType, bool bReserved) override;
    int stopRtspReal() override;
    int playAudio() override;
    int stopAudio() override;
    int pause() override;
    int resume() override;
    int seek(long lTime) override;
    int setPlaySpeed(float fSpeed) override;
    int playDeviceRecord(const char* szCorpParam, const char* szSerial, const char* szKey, int iChannelNo,
                         const char* szRecord, int iBeginTime, int iEndTime, int iOffset,
                         bool bOption) override;
    int playDeviceRecordByUtcTime(const char* szCorpParam, const char* szSerial, const char* szKey,
                                  int iChannelNo, int iBeginTime, int iEndTime, int iOffsetTime,
                                  int iStreamType, bool bOption) override;
    int playDeviceRecordByFileName(const char* szCorpParam, const char* szSerial, const char* szKey,
                                   const char* szFileID, int iOffsetTime, bool bOption) override;
    int stopDeviceRecord() override;
    int playCloud(const char* szCorpParam, const char* szSerial, int iChannelNo, const char* szKey,
                  const char* szRegion, int iOffsetTime, int iRecordType, int iTimeout) override;
    int stopCloud() override;
    int snapShot(const char* szPath) override;
    int startRecord(const char* szPath) override;
    int stopRecord() override;

private:
    // Sole owner of the play object; set in the constructor.
    std::unique_ptr<ZROpenSDK_VideoPlay> m_pPlay;
};

}  // namespace ZRLogic
