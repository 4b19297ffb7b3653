/*
 * Connects the IMediaSdk interface to the media SDK. Players are created one per request, while
 * talk and downloads go to single shared SDK objects, so a listener set there serves the whole
 * process. The class holds no state of its own and returns the SDK's results unchanged.
 */
#include "VideoPlayer/ZROpenMediaSdk.h"

#include "VideoPlayer/ZROpenMediaPlayer.h"
#include "ZROpenSDK_AudioTalk.h"
#include "ZROpenSDK_Download.h"
#include "ZROpenSdk_Utils.h"

namespace ZRLogic {

// The caller owns the new player and may delete it through IMediaPlayer, whose destructor is
// virtual.
IMediaPlayer* ZROpenMediaSdk::NewPlayer() {
    return new ZROpenMediaPlayer;
}
// The talk object is shared, so this affects other users of it too.
void ZROpenMediaSdk::setTalkerListener(ZROpenSDK_TalkerListener* pListener) {
    ZROpenSDK_AudioTalk::GetInstance()->setTalkerListener(pListener);
}
int ZROpenMediaSdk::playTalk(const char* szCorpParam, const char* szSerial, const char* szKey,
                             bool bReserved) {
    return ZROpenSDK_AudioTalk::GetInstance()->playTalk(szCorpParam, szSerial, szKey, bReserved);
}
int ZROpenMediaSdk::stopTalk() {
    return ZROpenSDK_AudioTalk::GetInstance()->stopTalk();
}
void ZROpenMediaSdk::setDownloadListener(ZROpenSDK_DownloadListener* pListener) {
    ZROpenSDK_Download::getInstance()->setDownloadListener(pListener);
}
// iIndex is chosen by the caller; stopDownload needs the same number again.
int ZROpenMediaSdk::startDownload(int iIndex, const char* szCorpParam, const char* szFilePath,
                                  const char* szSerial, int iNumber, const char* szText, const char* szRegion,
                                  int iRecordType, int iTimeout) {
    return ZROpenSDK_Download::getInstance()->startDownload(iIndex, szCorpParam, szFilePath, szSerial,
                                                            iNumber, szText, szRegion, iRecordType, iTimeout);
}
int ZROpenMediaSdk::stopDownload(int iIndex) {
    return ZROpenSDK_Download::getInstance()->stopDownload(iIndex);
}
// Uses a static function, so no listener or player has to be set up first.
int ZROpenMediaSdk::DecryptPicEx(const unsigned char* pData, int iLen, const char* szKey,
                                 const char* szCorpParam, const char* szDevPwd, unsigned char* pOut,
                                 int* piOutLen) {
    return ZROpenSdk_Utils::DecryptPicEx(pData, iLen, szKey, szCorpParam, szDevPwd, pOut, piOutLen);
}

}  // namespace ZRLogic
