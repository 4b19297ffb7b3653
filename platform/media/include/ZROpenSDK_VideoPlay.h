#pragma once
// ZROpenSDK_VideoPlay: one player: live streams, device records and cloud records, drawn
// into a ZROpenSDK_VideoSink (the "window handle"), with pause, resume, seek, speed, sound,
// snapshots and local recording. Every call returns 0 on success (-1 otherwise, and for
// snapShot and startRecord the two file failures below) at once;
// progress and failures arrive through the ZROpenSDK_PlayerListener on the player's threads.
// Threads: the owner calls every operation from one thread at a time. uninitVideoPlay and
// setPlayerListener wait for a listener call in progress; after uninitVideoPlay returns the
// listener is never called again.
//
// Addresses come from ZROpenSDK_Api (initOpenApi). Live: RTSP over TCP; cloud records: HLS
// (AES-128); device records: HTTP progressive MP4. Keys travel as RTSP Basic credentials or
// in the HTTP header "X-Stream-Key", never in a logged URL.
#include <memory>
#include <mutex>

#include "ZROpenSDK_PlayerListener.h"
#include "ZROpenSDK_VideoSink.h"

namespace zrsdk {
class MediaPlaySession;
class PlayerEvents;
struct PlayRequest;
}  // namespace zrsdk

class ZROpenSDK_VideoPlay {
public:
    ZROpenSDK_VideoPlay();
    ~ZROpenSDK_VideoPlay();
    ZROpenSDK_VideoPlay(const ZROpenSDK_VideoPlay&) = delete;
    ZROpenSDK_VideoPlay& operator=(const ZROpenSDK_VideoPlay&) = delete;

    // hWnd: a ZROpenSDK_VideoSink* (may be null: pictures are decoded but shown nowhere).
    int initVideoPlay(int iPlayID, void* hWnd);
    void uninitVideoPlay();
    void setPlayerListener(ZROpenSDK_PlayerListener* pListener);

    // streamType 0: main stream, otherwise the sub stream.
    int playRtspReal(const char* szCorpParam, const char* szSerial, const char* szKey, int iChannelNo,
                     int iStreamType, bool bReserved);
    int stopRtspReal();

    int playAudio();
    int stopAudio();
    int pause();
    int resume();
    // Record plays: seconds from the record's start.
    int seek(long lTime);
    int setPlaySpeed(float fSpeed);

    // Device record of a time range (seconds since the epoch), from iOffset seconds after
    // iBeginTime. The play ends at iEndTime (onPlayerTime reports the end, then
    // onPlayFinished); positions are seconds from iBeginTime, as for every record play.
    int playDeviceRecord(const char* szCorpParam, const char* szSerial, const char* szKey, int iChannelNo,
                         const char* szRecord, int iBeginTime, int iEndTime, int iOffset, bool bOption);
    // The same by UTC time, from iOffsetTime seconds after iBeginTime.
    int playDeviceRecordByUtcTime(const char* szCorpParam, const char* szSerial, const char* szKey,
                                  int iChannelNo, int iBeginTime, int iEndTime, int iOffsetTime,
                                  int iStreamType, bool bOption);
    // fileID: "{channel}_{name}" as the device lists it.
    int playDeviceRecordByFileName(const char* szCorpParam, const char* szSerial, const char* szKey,
                                   const char* szFileID, int iOffsetTime, bool bOption);
    int stopDeviceRecord();
    // region: the cloud record's id text; offsetTime: seconds from the record's start.
    int playCloud(const char* szCorpParam, const char* szSerial, int iChannelNo, const char* szKey,
                  const char* szRegion, int iOffsetTime, int iRecordType, int iTimeout);
    int stopCloud();

    // What snapShot and startRecord answer when their file failed (besides -1 for no picture or
    // stream, or a recording already running): the disk refused the bytes, or the file could not
    // be made, written or named. Either file is made new under its name in its folder, opened
    // once: a link, a hard link or any file already under the name (or under the snapshot's
    // "<name>.part") is never written through nor replaced, and nothing is left of a failure.
    static constexpr int kCaptureNoSpace = -2;
    static constexpr int kCaptureFileFailed = -3;

    // JPEG of the current picture (written as "<path>.part", then named).
    int snapShot(const char* szPath);
    // MP4 of the play from the next key frame on, packets copied as they come; written under its
    // name from the start.
    int startRecord(const char* szPath);
    int stopRecord();

private:
    int StartPlay(const zrsdk::PlayRequest& request);
    int StopPlay();
    std::shared_ptr<zrsdk::MediaPlaySession> Session();

    std::mutex m_mutex;
    int m_iPlayId = -1;
    ZROpenSDK_VideoSink* m_pSink = nullptr;
    bool m_bInit = false;
    bool m_bAudio = false;
    std::shared_ptr<zrsdk::PlayerEvents> m_pEvents;
    std::shared_ptr<zrsdk::MediaPlaySession> m_pSession;
};
