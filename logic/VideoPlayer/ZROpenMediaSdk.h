#pragma once
// ZROpenMediaSdk: IMediaSdk over the media SDK: players are ZROpenMediaPlayer objects, talk and
// downloads go to the SDK's process-wide objects, decryption to ZROpenSdk_Utils.
// Threads: any.
#include "VideoPlayer/IMediaSdk.h"

namespace ZRLogic {

class ZROpenMediaSdk : public IMediaSdk {
public:
    IMediaPlayer* NewPlayer() override;
    void setTalkerListener(ZROpenSDK_TalkerListener* pListener) override;
    int playTalk(const char* szCorpParam, const char* szSerial, const char* szKey, bool bReserved) override;
    int stopTalk() override;
    void setDownloadListener(ZROpenSDK_DownloadListener* pListener) override;
    int startDownload(int iIndex, const char* szCorpParam, const char* szFilePath, const char* szSerial,
                      int iNumber, const char* szText, const char* szRegion, int iRecordType,
                      int iTimeout) override;
    int stopDownload(int iIndex) override;
    int DecryptPicEx(const unsigned char* pData, int iLen, const char* szKey, const char* szCorpParam,
                     const char* szDevPwd, unsigned char* pOut, int* piOutLen) override;
};

}  // namespace ZRLogic
