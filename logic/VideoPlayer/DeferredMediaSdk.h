#pragma once
// DeferredMediaSdk: the video player's IMediaSdk until media is first used. It holds the talk and
// download listeners the player sets at its start without loading anything; the first call that
// needs the SDK (a new player, talk, a download, a decryption) takes the SDK from the media module
// (waiting for a load in progress) and hands it the listeners. When the module cannot be loaded
// those calls fail (-1; no player).
// Threads: any, as IMediaSdk.
#include <atomic>
#include <memory>
#include <mutex>

#include "VideoPlayer/IMediaSdk.h"

namespace ZRLogic {

class MediaModule;

class DeferredMediaSdk : public IMediaSdk {
public:
    explicit DeferredMediaSdk(MediaModule& module);
    ~DeferredMediaSdk() override;

    // Whether the SDK has been taken from the module.
    bool HasSdk() const { return m_pSdk.load() != nullptr; }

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

private:
    // The SDK, taken from the module on the first call; null when the module cannot be loaded.
    IMediaSdk* Sdk();
    // A listener set before the SDK is taken is kept in *ppKept and handed over with it;
    // after that it goes straight to the SDK's setter.
    template <class Listener>
    void KeepOrPass(Listener** ppKept, Listener* pListener, void (IMediaSdk::*pass)(Listener*));

    MediaModule& m_module;
    std::mutex m_mutex;  // the listeners and the taking of the SDK
    std::unique_ptr<IMediaSdk> m_sdk;
    std::atomic<IMediaSdk*> m_pSdk{nullptr};
    ZROpenSDK_TalkerListener* m_pTalker = nullptr;
    ZROpenSDK_DownloadListener* m_pDownload = nullptr;
};

}  // namespace ZRLogic
