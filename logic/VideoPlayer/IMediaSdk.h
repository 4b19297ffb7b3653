#pragma once
// IMediaSdk: the media SDK calls of the video player that are not bound to one player: new
// players, the process-wide talk and download objects and picture decryption. The default
// implementation (ZROpenMediaSdk) forwards to the SDK; tests put a scripted SDK here.
// Threads: any.
#include "VideoPlayer/IMediaPlayer.h"

class ZROpenSDK_DownloadListener;
class ZROpenSDK_TalkerListener;

namespace ZRLogic {

class IMediaSdk {
public:
    virtual ~IMediaSdk() = default;

    // A fresh player, owned by the caller (deleted with delete).
    virtual IMediaPlayer* NewPlayer() = 0;

    // The talk object. After setTalkerListener returns, the old listener is not called any more.
    virtual void setTalkerListener(ZROpenSDK_TalkerListener* pListener) = 0;
    virtual int playTalk(const char* szCorpParam, const char* szSerial, const char* szKey,
                         bool bReserved) = 0;
    virtual int stopTalk() = 0;

    // The download object. After setDownloadListener returns, the old listener is not called
    // any more.
    virtual void setDownloadListener(ZROpenSDK_DownloadListener* pListener) = 0;
    virtual int startDownload(int iIndex, const char* szCorpParam, const char* szFilePath,
                              const char* szSerial, int iNumber, const char* szText, const char* szRegion,
                              int iRecordType, int iTimeout) = 0;
    virtual int stopDownload(int iIndex) = 0;

    // Picture decryption (ZROpenSdk_Utils::DecryptPicEx).
    virtual int DecryptPicEx(const unsigned char* pData, int iLen, const char* szKey, const char* szCorpParam,
                             const char* szDevPwd, unsigned char* pOut, int* piOutLen) = 0;
};

}  // namespace ZRLogic
