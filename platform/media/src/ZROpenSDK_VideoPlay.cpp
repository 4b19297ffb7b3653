/*
 * Plays live video, device records and cloud records, one at a time for each player object. The
 * play methods check their arguments, fill a PlayRequest and pass it to StartPlay, which stops the
 * current session and starts a new one; a request refused by those checks leaves the current play
 * running. The other controls go to the current session and return -1 without one. The mutex
 * guards the player's fields, while sessions are started, stopped and controlled outside it.
 * initVideoPlay must come before a play.
 */
#include "ZROpenSDK_VideoPlay.h"

#include "SdkLog.h"
#include "ZROpenSdk_Utils.h"

#include "MediaPaths.h"
#include "MediaPlaySession.h"
#include "PlayerEvents.h"
#include "ZROpenSDK_Api.h"

using zrsdk::MediaPlaySession;
using zrsdk::PlayRequest;

namespace {

// Building a std::string from a null pointer is undefined, so null arguments become empty text
// here.
std::string Text(const char* text) {
    return text ? text : "";
}

// The file id of a device record: "<channel>_<begin>-<end>".
std::string DeviceRecordFileId(int iChannelNo, int iBeginTime, int iEndTime) {
    // Channel 2 from 100 to 160 gives "2_100-160".
    return std::to_string(iChannelNo) + "_" + std::to_string(iBeginTime) + "-" + std::to_string(iEndTime);
}

// Completes a play request for the media server's HTTP side: the url that
// makeUrl(host, port) builds from the server's endpoint, and the key's headers. False when
// no endpoint is set or no url could be made.
template <class MakeUrl>
bool AddressOverHttp(PlayRequest* pRequest, const char* szKey, MakeUrl&& makeUrl) {
    std::string host;
    int port = 0;
    if (!ZROpenSDK_Api::GetInstance()->GetHttpEndpoint(&host, &port))
        return false;
    // Called only when an endpoint is set; an empty result is its way to refuse the serial, file
    // id or region it was given.
    pRequest->strUrl = makeUrl(host, port);
    pRequest->strHeaders = zrsdk::KeyHeaders(Text(szKey));
    return !pRequest->strUrl.empty();
}

}  // namespace

// Made once and passed to each session, so a listener set before a play, or between two, also
// serves the later ones.
ZROpenSDK_VideoPlay::ZROpenSDK_VideoPlay() : m_pEvents(std::make_shared<zrsdk::PlayerEvents>()) {}

ZROpenSDK_VideoPlay::~ZROpenSDK_VideoPlay() {
    uninitVideoPlay();
}

int ZROpenSDK_VideoPlay::initVideoPlay(int iPlayID, void* hWnd) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_iPlayId = iPlayID;
    // Despite its type, hWnd must be a pointer to a ZROpenSDK_VideoSink, converted to that base
    // before it became void*; a real window handle would be misread. Null is stored as no sink.
    m_pSink = static_cast<ZROpenSDK_VideoSink*>(hWnd);
    // Nothing is passed to a running session: the new id and sink are handed over at the next
    // StartPlay.
    m_bInit = true;
    return 0;
}

void ZROpenSDK_VideoPlay::uninitVideoPlay() {
    // The listener goes first, so nothing reported while the session stops reaches it. The sink is
    // cleared only after StopPlay, when the session has been told to stop.
    m_pEvents->SetListener(nullptr);  // waits for a call in progress
    StopPlay();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bInit = false;
    m_pSink = nullptr;
}

void ZROpenSDK_VideoPlay::setPlayerListener(ZROpenSDK_PlayerListener* pListener) {
    m_pEvents->SetListener(pListener);
}

std::shared_ptr<MediaPlaySession> ZROpenSDK_VideoPlay::Session() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The returned pointer keeps the session alive for the caller even if StopPlay drops it
    // meanwhile.
    return m_pSession;
}

int ZROpenSDK_VideoPlay::StartPlay(const PlayRequest& request) {
    StopPlay();
    std::shared_ptr<MediaPlaySession> session;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bInit)
            return -1;
        session = std::make_shared<MediaPlaySession>(m_iPlayId, m_pSink, m_pEvents);
        m_pSession = session;
        // Applies the choice of an earlier playAudio or stopAudio before the play starts. As the
        // flag is read and the session published under one lock, a playAudio at the same moment
        // either sees this session or has its flag seen here.
        session->SetAudio(m_bAudio);
    }
    // A live request has no URL yet, so the log names its serial and channel instead.
    std::string where = request.iType == 0
                            ? "live " + request.strSerial + "/" + std::to_string(request.iChannel)
                            : zrsdk::LogUrl(request.strUrl);
    ZRSDK_LOG("ZROpenSDK_VideoPlay::StartPlay", OPENSDK_LOG_LEVEL_INFO, "play %d: %s", m_iPlayId,
              where.c_str());
    session->Start(request);
    return 0;
}

int ZROpenSDK_VideoPlay::StopPlay() {
    std::shared_ptr<MediaPlaySession> session;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapped out under the lock, so of two stops at once only one gets the session and the
        // other returns -1. Stop then runs unlocked and does not hold up the other methods.
        session.swap(m_pSession);
    }
    if (!session)
        return -1;
    session->Stop();
    return 0;
}

int ZROpenSDK_VideoPlay::playRtspReal(const char*, const char* szSerial, const char* szKey, int iChannelNo,
                                      int iStreamType, bool) {
    std::string host;
    int httpPort = 0;
    // Only tests that a server is set; the address is not put into the request.
    if (!ZROpenSDK_Api::GetInstance()->GetHttpEndpoint(&host, &httpPort))
        return -1;
    // The serial becomes part of a URL later, on another thread, so a bad one has to be refused
    // here, where the caller still gets the -1.
    if (!zrsdk::IsSafeName(Text(szSerial)) || iChannelNo < 0)
        return -1;
    // The URL is made on the play's thread, once the RTSP port is known.
    PlayRequest request;
    request.iType = 0;
    request.strSerial = Text(szSerial);
    request.iChannel = iChannelNo;
    request.iStreamType = iStreamType;
    request.strKey = Text(szKey);
    return StartPlay(request);
}

int ZROpenSDK_VideoPlay::stopRtspReal() {
    // Ends whatever is playing, live or not; stopDeviceRecord and stopCloud do the same.
    return StopPlay();
}

int ZROpenSDK_VideoPlay::playAudio() {
    std::shared_ptr<MediaPlaySession> session;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Kept even when there is no session: the call then returns -1, but the next play starts
        // with sound.
        m_bAudio = true;
        session = m_pSession;
    }
    return session ? session->SetAudio(true) : -1;
}

int ZROpenSDK_VideoPlay::stopAudio() {
    std::shared_ptr<MediaPlaySession> session;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bAudio = false;
        session = m_pSession;
    }
    return session ? session->SetAudio(false) : -1;
}

int ZROpenSDK_VideoPlay::pause() {
    auto session = Session();
    return session ? session->Pause() : -1;
}

int ZROpenSDK_VideoPlay::resume() {
    auto session = Session();
    return session ? session->Resume() : -1;
}

int ZROpenSDK_VideoPlay::seek(long lTime) {
    auto session = Session();
    return session ? session->Seek(lTime) : -1;
}

int ZROpenSDK_VideoPlay::setPlaySpeed(float fSpeed) {
    auto session = Session();
    return session ? session->SetSpeed(fSpeed) : -1;
}

int ZROpenSDK_VideoPlay::playDeviceRecord(const char* szCorpParam, const char* szSerial, const char* szKey,
                                          int iChannelNo, const char*, int iBeginTime, int iEndTime,
                                          int iOffset, bool bOption) {
    // Equal begin and end times are accepted and give a range of zero seconds.
    if (iEndTime < iBeginTime || iOffset < 0 || iChannelNo < 0)
        return -1;
    const std::string fileId = DeviceRecordFileId(iChannelNo, iBeginTime, iEndTime);
    (void)szCorpParam;
    (void)bOption;
    PlayRequest request;
    request.iType = 5;
    // Start and end count in seconds from the record's begin: begin 1000, end 1600 and offset 30
    // give 30 and 600.
    request.dStartSeconds = iOffset;
    // The cast comes before the subtraction, so times far apart cannot overflow int.
    request.dEndSeconds = static_cast<double>(iEndTime) - iBeginTime;
    if (!AddressOverHttp(&request, szKey, [&](const std::string& host, int port) {
            return zrsdk::DeviceRecordUrl(host, port, Text(szSerial), fileId);
        }))
        return -1;
    return StartPlay(request);
}

int ZROpenSDK_VideoPlay::playDeviceRecordByUtcTime(const char*, const char* szSerial, const char* szKey,
                                                   int iChannelNo, int iBeginTime, int iEndTime,
                                                   int iOffsetTime, int, bool) {
    if (iEndTime < iBeginTime || iOffsetTime < 0 || iChannelNo < 0)
        return -1;
    // The times go into the file id as given, without any conversion, so this builds the same
    // request as playDeviceRecord.
    const std::string fileId = DeviceRecordFileId(iChannelNo, iBeginTime, iEndTime);
    PlayRequest request;
    request.iType = 5;
    request.dStartSeconds = iOffsetTime;
    request.dEndSeconds = static_cast<double>(iEndTime) - iBeginTime;
    if (!AddressOverHttp(&request, szKey, [&](const std::string& host, int port) {
            return zrsdk::DeviceRecordUrl(host, port, Text(szSerial), fileId);
        }))
        return -1;
    return StartPlay(request);
}

int ZROpenSDK_VideoPlay::playDeviceRecordByFileName(const char*, const char* szSerial, const char* szKey,
                                                    const char* szFileID, int iOffsetTime, bool) {
    if (iOffsetTime < 0)
        return -1;
    PlayRequest request;
    request.iType = 5;
    // The file id is passed through unparsed, so no length is known and dEndSeconds keeps its
    // default.
    request.dStartSeconds = iOffsetTime;
    if (!AddressOverHttp(&request, szKey, [&](const std::string& host, int port) {
            return zrsdk::DeviceRecordUrl(host, port, Text(szSerial), Text(szFileID));
        }))
        return -1;
    return StartPlay(request);
}

int ZROpenSDK_VideoPlay::stopDeviceRecord() {
    return StopPlay();
}

int ZROpenSDK_VideoPlay::playCloud(const char*, const char* szSerial, int iChannelNo, const char* szKey,
                                   const char* szRegion, int iOffsetTime, int, int) {
    if (iOffsetTime < 0)
        return -1;
    PlayRequest request;
    request.iType = 1;
    request.dStartSeconds = iOffsetTime;
    if (!AddressOverHttp(&request, szKey, [&](const std::string& host, int port) {
            // Asks for the record's HLS playlist; ZROpenSDK_Download builds its URL with the same
            // function but ends it in "download".
            return zrsdk::CloudUrl(host, port, Text(szSerial), iChannelNo, Text(szRegion), "index.m3u8");
        }))
        return -1;
    return StartPlay(request);
}

int ZROpenSDK_VideoPlay::stopCloud() {
    return StopPlay();
}

int ZROpenSDK_VideoPlay::snapShot(const char* szPath) {
    auto session = Session();
    // The session turns the path into a string or file name, so null is stopped here; startRecord
    // does the same.
    if (!session || !szPath)
        return -1;
    return session->Snapshot(szPath);
}

int ZROpenSDK_VideoPlay::startRecord(const char* szPath) {
    auto session = Session();
    if (!session || !szPath)
        return -1;
    return session->StartRecord(szPath);
}

int ZROpenSDK_VideoPlay::stopRecord() {
    auto session = Session();
    if (!session)
        return -1;
    return session->StopRecord();
}
