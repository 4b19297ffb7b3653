/*
 * Passes the calls of the player interface on to one SDK play object, with the arguments in the
 * same order and the result unchanged. Nothing is checked, logged or locked on the way, so error
 * codes reach the caller exactly as the SDK gave them, and keeping to one thread at a time is the
 * caller's task. The play object is created with the wrapper and is not replaced, which is why the
 * methods use it without a null test.
 */
#include "VideoPlayer/ZROpenMediaPlayer.h"

#include "ZROpenSDK_VideoPlay.h"

namespace ZRLogic {

ZROpenMediaPlayer::ZROpenMediaPlayer() : m_pPlay(new ZROpenSDK_VideoPlay) {}

// Defined here and not in the header, because unique_ptr needs the complete SDK class to delete
// it. The wrapper does not call uninitVideoPlay itself; that is left to its user.
ZROpenMediaPlayer::~ZROpenMediaPlayer() = default;

int ZROpenMediaPlayer::initVideoPlay(int iPlayID, void* hWnd) {
    return m_pPlay->initVideoPlay(iPlayID, hWnd);
}
void ZROpenMediaPlayer::uninitVideoPlay() {
    m_pPlay->uninitVideoPlay();
}
// The pointer is handed straight on and not owned by the wrapper, so the listener's lifetime is
// its creator's concern.
void ZROpenMediaPlayer::setPlayerListener(ZROpenSDK_PlayerListener* pListener) {
    m_pPlay->setPlayerListener(pListener);
}
int ZROpenMediaPlayer::playRtspReal(const char* szCorpParam, const char* szSerial, const char* szKey,
                                    int iChannelNo, int iStreamType, bool bReserved) {
    return m_pPlay->playRtspReal(szCorpParam, szSerial, szKey, iChannelNo, iStreamType, bReserved);
}
// Live, device record and cloud playback have a stop call each. The wrapper does not remember what
// was started, so the caller must choose the matching one.
int ZROpenMediaPlayer::stopRtspReal() {
    return m_pPlay->stopRtspReal();
}
int ZROpenMediaPlayer::playAudio() {
    return m_pPlay->playAudio();
}
int ZROpenMediaPlayer::stopAudio() {
    return m_pPlay->stopAudio();
}
int ZROpenMediaPlayer::pause() {
    return m_pPlay->pause();
}
int ZROpenMediaPlayer::resume() {
    return m_pPlay->resume();
}
int ZROpenMediaPlayer::seek(long lTime) {
    return m_pPlay->seek(lTime);
}
int ZROpenMediaPlayer::setPlaySpeed(float fSpeed) {
    return m_pPlay->setPlaySpeed(fSpeed);
}
int ZROpenMediaPlayer::playDeviceRecord(const char* szCorpParam, const char* szSerial, const char* szKey,
                                        int iChannelNo, const char* szRecord, int iBeginTime, int iEndTime,
                                        int iOffset, bool bOption) {
    return m_pPlay->playDeviceRecord(szCorpParam, szSerial, szKey, iChannelNo, szRecord, iBeginTime, iEndTime,
                                     iOffset, bOption);
}
// The begin, end, offset and stream type are neighbouring ints, so two of them swapped would still
// compile. Keep the order equal to the SDK's.
int ZROpenMediaPlayer::playDeviceRecordByUtcTime(const char* szCorpParam, const char* szSerial,
                                                 const char* szKey, int iChannelNo, int iBeginTime,
                                                 int iEndTime, int iOffsetTime, int iStreamType,
                                                 bool bOption) {
    return m_pPlay->playDeviceRecordByUtcTime(szCorpParam, szSerial, szKey, iChannelNo, iBeginTime, iEndTime,
                                              iOffsetTime, iStreamType, bOption);
}
int ZROpenMediaPlayer::playDeviceRecordByFileName(const char* szCorpParam, const char* szSerial,
                                                  const char* szKey, const char* szFileID, int iOffsetTime,
                                                  bool bOption) {
    return m_pPlay->playDeviceRecordByFileName(szCorpParam, szSerial, szKey, szFileID, iOffsetTime, bOption);
}
int ZROpenMediaPlayer::stopDeviceRecord() {
    return m_pPlay->stopDeviceRecord();
}
// Here the channel number comes before the key, while playRtspReal and the device record calls
// take the key right after the serial.
int ZROpenMediaPlayer::playCloud(const char* szCorpParam, const char* szSerial, int iChannelNo,
                                 const char* szKey, const char* szRegion, int iOffsetTime, int iRecordType,
                                 int iTimeout) {
    return m_pPlay->playCloud(szCorpParam, szSerial, iChannelNo, szKey, szRegion, iOffsetTime, iRecordType,
                              iTimeout);
}
int ZROpenMediaPlayer::stopCloud() {
    return m_pPlay->stopCloud();
}
int ZROpenMediaPlayer::snapShot(const char* szPath) {
    return m_pPlay->snapShot(szPath);
}
int ZROpenMediaPlayer::startRecord(const char* szPath) {
    return m_pPlay->startRecord(szPath);
}
int ZROpenMediaPlayer::stopRecord() {
    return m_pPlay->stopRecord();
}

}  // namespace ZRLogic
