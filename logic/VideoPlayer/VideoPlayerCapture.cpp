// The video player: snapshots and local recording, talk, cloud record downloads and picture
// decryption.
#include <cstring>
#include <memory>

#include "VideoPlayer/VideoPlayer.h"
#include "VideoPlayer/VideoPlayerLog.h"
#include "ZRSecurity.h"

namespace ZRLogic {

namespace {

// Both the size of the output buffer in DecryptPicture and the upper bound for the length the SDK
// reports back.
constexpr int kPictureBufferSize = IVideoPlayer::kMaxPictureBytes;
// Passed to the SDK with each startDownload; callers of StartDownload cannot choose it.
constexpr int kDownloadTimeout = 10;

// A snapshot's or recording's file the SDK could not write: the engine that tells the person
// logs it, once (the SDK's own log has the reason).
bool FileFailure(int iRet) {
    return iRet == IVideoPlayer::kCaptureNoSpace || iRet == IVideoPlayer::kCaptureFileFailed;
}

}  // namespace

// Returns -1 when the play id has no player, otherwise the SDK's result unchanged, so the caller
// can tell kCaptureNoSpace and kCaptureFileFailed from other errors. Those two are not logged
// here.
int VideoPlayer::SnapPic(int iPlayId, std::string strPath) {
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    const int iRet = pPlayer->snapShot(strPath.c_str());
    if (iRet != 0 && !FileFailure(iRet))
        VIDEO_PLAYER_LOG("SnapPic", 6, "snapShot failed, iRet = %d, iPlayID = %d, strPath = %s", iRet,
                         iPlayId, strPath.c_str());
    return iRet;
}

int VideoPlayer::StartRecord(int iPlayId, std::string strPath) {
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    const int iRet = pPlayer->startRecord(strPath.c_str());
    // File failures leave before the logging below, which would otherwise report them a second
    // time.
    if (FileFailure(iRet))
        return iRet;
    if (iRet != 0)
        VIDEO_PLAYER_LOG("StartRecord", 6, "startRecord failed, iRet = %d, iPlayID = %d, strPath = %s", iRet,
                         iPlayId, strPath.c_str());
    else
        VIDEO_PLAYER_LOG("StartRecord", 4, "startRecord success, iPlayID = %d, strPath = %s", iPlayId,
                         strPath.c_str());
    return iRet;
}

int VideoPlayer::StopRecord(int iPlayId) {
    IMediaPlayer* pPlayer = GetPlayer(iPlayId);
    if (!pPlayer)
        return -1;
    const int iRet = pPlayer->stopRecord();
    if (iRet != 0)
        VIDEO_PLAYER_LOG("StopRecord", 6, "stopRecord failed, iRet = %d, iPlayID = %d", iRet, iPlayId);
    return iRet;
}

// Looks up the channel's device id and starts talk with it. When the lookup fails the result is -1
// and the SDK is not called. The codes of the running talk come later through onTalkResult.
int VideoPlayer::StartTalk(int64_t iChnlUID, std::string strKey) {
    ChannelInfo_t stuInfo;
    if (ReadChannelInfo(iChnlUID, &stuInfo) != 0)
        return -1;
    // Without m_pImpl the parameter is an empty string. It is kept in a local so that the pointer
    // from c_str() stays valid during the SDK call.
    const std::string strParam = m_pImpl ? m_pImpl->GetCurCorpSdkParam() : std::string();
    return m_pSdk->playTalk(strParam.c_str(), stuInfo.strDeviceId.c_str(), strKey.c_str(), true);
}

// Takes no channel, because the SDK interface stops talk as a whole and not per device.
int VideoPlayer::StopTalk() {
    const int iRet = m_pSdk->stopTalk();
    if (iRet != 0)
        VIDEO_PLAYER_LOG("StopTalk", 6, "StopTalk failed, iRet = %d", iRet);
    else
        VIDEO_PLAYER_LOG("StopTalk", 4, "StopTalk success, iRet = %d", iRet);
    return iRet;
}

// Gives the download an index of its own, notes which record it belongs to and then starts it in
// the SDK. Events come back with the index, and FindDownloadRecord turns it into iRecordId again.
// strRecordPath and iHlsType appear only in the failure log.
int VideoPlayer::StartDownload(std::string strSN, int64_t iRecordId, int iRecordType, std::string strRegion,
                               std::string strRecordPath, int iHlsType, std::string strFilePath,
                               int /*iSpare*/, std::string strSdkText, int iSdkNumber,
                               std::string /*strSpare1*/, std::string /*strSpare2*/) {
    const int iIndex = m_iDownLoadIndex;
    {
        // The entry is made before the SDK starts, since an event may arrive before startDownload
        // returns and would be dropped without it. The mutex is released again before the call,
        // because the event's lookup takes it too.
        vtl::DMutexGuard guard(m_pPlayerMutex);
        m_mapDownloadIndex[iRecordId] = iIndex;
    }
    const std::string strParam = m_pImpl ? m_pImpl->GetCurCorpSdkParam() : std::string();
    const int iRet =
        m_pSdk->startDownload(iIndex, strParam.c_str(), strFilePath.c_str(), strSN.c_str(), iSdkNumber,
                              strSdkText.c_str(), strRegion.c_str(), iRecordType, kDownloadTimeout);
    if (iRet != 0)
        VIDEO_PLAYER_LOG(
            "StartDownload", 6,
            "startDownload failed, iResult = %d, m_iDownLoadIndex = %d, strSN = %s, iRecordId = %lld, "
            "iRecordType = %d, strRegion = %s, strRecordPath = %s, iHlsType = %d, strFilePath = %s",
            iRet, iIndex, strSN.c_str(), static_cast<long long>(iRecordId), iRecordType, strRegion.c_str(),
            strRecordPath.c_str(), iHlsType, strFilePath.c_str());
    // Counts on after a failed start as well, so the next download does not share an index with
    // the failed one and cannot be given its late events.
    ++m_iDownLoadIndex;
    return iRet;
}

// Returns -1 both for a record without an entry and when the SDK refuses to stop. In the second
// case the entry stays, so events still find the record and the stop can be repeated.
int VideoPlayer::StopDownload(int64_t iRecordId) {
    int iIndex;
    {
        vtl::DMutexGuard guard(m_pPlayerMutex);
        auto it = m_mapDownloadIndex.find(iRecordId);
        if (it == m_mapDownloadIndex.end())
            return -1;
        iIndex = it->second;
    }
    // Called without the mutex, because download events take it in FindDownloadRecord and could
    // otherwise block against this call.
    const int iRet = m_pSdk->stopDownload(iIndex);
    if (iRet != 0) {
        VIDEO_PLAYER_LOG("StopDownload", 6, "stopDownload failed, iRet = %d, iRecordId = %lld", iRet,
                         static_cast<long long>(iRecordId));
        return -1;
    }
    vtl::DMutexGuard guard(m_pPlayerMutex);
    // Looked up again because the mutex was free during stopDownload. If the record was started
    // anew meanwhile, say index 3 became 4, the entry belongs to the new download and must stay,
    // or its events would be dropped.
    auto it = m_mapDownloadIndex.find(iRecordId);
    if (it != m_mapDownloadIndex.end() && it->second == iIndex)
        m_mapDownloadIndex.erase(it);
    return 0;
}

// Decodes the Base64 text, lets the SDK decrypt the bytes and encodes the result as Base64 again.
// *pOut is written only when the SDK returns 0. The value -1 also stands for a null argument or an
// overlong text.
int VideoPlayer::DecryptPicture(const char* szBase64, const char* szKey, const char* szDevPwd,
                                int /*iUnused*/, std::string* pOut) {
    if (!szBase64 || !szKey || !szDevPwd || !pOut)
        return -1;
    const size_t uLen = std::strlen(szBase64);
    // The length is passed on as an int; the limit keeps the cast below exact.
    if (uLen > static_cast<size_t>(INT32_MAX - 1))
        return -1;
    const int iLen = static_cast<int>(uLen);
    // Base64 turns four characters into at most three bytes, so a buffer as long as the text has
    // room: 8 characters give up to 6 bytes.
    std::unique_ptr<unsigned char[]> pDecoded(new unsigned char[uLen + 1]());
    int iDecoded = 0;
    ZRSecurity::Base64Decode(szBase64, iLen, pDecoded.get(), &iDecoded);
    std::unique_ptr<unsigned char[]> pClear(new unsigned char[kPictureBufferSize]());
    // Goes in as the buffer's capacity and is read after the call as the number of decrypted
    // bytes.
    int iClear = kPictureBufferSize;
    const std::string strParam = m_pImpl ? m_pImpl->GetCurCorpSdkParam() : std::string();
    const int iRet = m_pSdk->DecryptPicEx(pDecoded.get(), iDecoded, szKey, strParam.c_str(), szDevPwd,
                                          pClear.get(), &iClear);
    if (iRet == 0) {
        // A reported length outside the buffer is replaced by 0, so that Base64Encode does not
        // read beyond pClear.
        if (iClear < 0 || iClear > kPictureBufferSize)
            iClear = 0;
        *pOut = ZRSecurity::Base64Encode(pClear.get(), iClear);
    } else {
        VIDEO_PLAYER_LOG(
            "DecryptPicture", 6,
            "decryptDataWithoutHead failed, iResult = %d, pszKey = %s, pszDeviceID, pszDevPwd = %s", iRet,
            SecretMark(szKey), SecretMark(szDevPwd));
    }
    return iRet;
}

}  // namespace ZRLogic
