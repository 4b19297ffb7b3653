/*
 * Passes the video player's SDK calls on to an IMediaSdk that is taken from the media module only
 * when a call needs one. Sdk() is the single place where that happens: it asks the module for its
 * table, makes the SDK, gives it the listeners kept so far and publishes the pointer. The
 * forwarding calls go through Sdk() and fail when it gives null, while the two listener setters go
 * through KeepOrPass, which never causes a load.
 */
#include "VideoPlayer/DeferredMediaSdk.h"

#include "VideoPlayer/MediaModule.h"

namespace ZRLogic {

DeferredMediaSdk::DeferredMediaSdk(MediaModule& module) : m_module(module) {}

DeferredMediaSdk::~DeferredMediaSdk() = default;

IMediaSdk* DeferredMediaSdk::Sdk()
{
    // Once the SDK is published, calls take this path without the mutex.
    if (IMediaSdk* pSdk = m_pSdk.load())
        return pSdk;
    const MediaModuleApi* pApi = m_module.Api();  // may wait for the load: not under the lock
    if (!pApi)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Looked at again under the lock: two threads may both have come through Api(), and only the
    // first may make the SDK.
    if (!m_pSdk.load()) {
        m_sdk.reset(pApi->NewSdk());
        // Nothing is published on failure, so the next call tries NewSdk again.
        if (!m_sdk)
            return nullptr;
        // A fresh SDK is delivering nothing yet: the listeners go in under the lock.
        m_sdk->setTalkerListener(m_pTalker);
        m_sdk->setDownloadListener(m_pDownload);
        // Published last, so whoever sees the pointer gets an SDK that already has its listeners.
        m_pSdk.store(m_sdk.get());
    }
    return m_pSdk.load();
}

IMediaPlayer* DeferredMediaSdk::NewPlayer()
{
    IMediaSdk* pSdk = Sdk();
    return pSdk ? pSdk->NewPlayer() : nullptr;
}

template <class Listener>
void DeferredMediaSdk::KeepOrPass(Listener** ppKept, Listener* pListener, void (IMediaSdk::*pass)(Listener*))
{
    {
        // The same lock as in Sdk(): a listener is either kept before the hand-over and goes with
        // it, or finds the SDK published and is passed directly.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pSdk.load()) {
            *ppKept = pListener;
            return;
        }
    }
    // Outside the lock: the SDK waits for a delivery in progress, which may call back here.
    (m_pSdk.load()->*pass)(pListener);
}

void DeferredMediaSdk::setTalkerListener(ZROpenSDK_TalkerListener* pListener)
{
    KeepOrPass(&m_pTalker, pListener, &IMediaSdk::setTalkerListener);
}

int DeferredMediaSdk::playTalk(const char* szCorpParam, const char* szSerial, const char* szKey, bool bReserved)
{
    IMediaSdk* pSdk = Sdk();
    return pSdk ? pSdk->playTalk(szCorpParam, szSerial, szKey, bReserved) : -1;
}

int DeferredMediaSdk::stopTalk()
{
    IMediaSdk* pSdk = Sdk();
    return pSdk ? pSdk->stopTalk() : -1;
}

void DeferredMediaSdk::setDownloadListener(ZROpenSDK_DownloadListener* pListener)
{
    KeepOrPass(&m_pDownload, pListener, &IMediaSdk::setDownloadListener);
}

int DeferredMediaSdk::startDownload(int iIndex, const char* szCorpParam, const char* szFilePath,
                                    const char* szSerial, int iNumber, const char* szText, const char* szRegion,
                                    int iRecordType, int iTimeout)
{
    IMediaSdk* pSdk = Sdk();
    return pSdk ? pSdk->startDownload(iIndex, szCorpParam, szFilePath, szSerial, iNumber, szText, szRegion,
                                      iRecordType, iTimeout)
                : -1;
}

int DeferredMediaSdk::stopDownload(int iIndex)
{
    IMediaSdk* pSdk = Sdk();
    return pSdk ? pSdk->stopDownload(iIndex) : -1;
}

int DeferredMediaSdk::DecryptPicEx(const unsigned char* pData, int iLen, const char* szKey,
                                   const char* szCorpParam, const char* szDevPwd, unsigned char* pOut,
                                   int* piOutLen)
{
    IMediaSdk* pSdk = Sdk();
    return pSdk ? pSdk->DecryptPicEx(pData, iLen, szKey, szCorpParam, szDevPwd, pOut, piOutLen) : -1;
}

}  // namespace ZRLogic
