/*
 * Runs the RTSP and HTTP servers as one unit over a shared catalog and clip cache. Start prepares
 * the clips, then starts RTSP and then HTTP, because HTTP is given the RTSP port really bound.
 * Stop ends HTTP first. The live calls share a mutex with the RTSP part of Stop, so the RTSP
 * server is not freed while they use it.
 */
#include "MediaServer.h"

#include <chrono>
#include <thread>

#include "ListenError.h"
#include "MediaHttpServer.h"
#include "RtspLiveServer.h"

namespace devcloud {
namespace media {

MediaServer::MediaServer() = default;

MediaServer::~MediaServer() {
    Stop();
}

std::string MediaServer::Start(const MediaServerOptions& options) {
    // The RTSP pointer doubles as the started mark, so each failure path below has to clear it or
    // leave it null for Start to be repeatable.
    if (m_pRtsp)
        return "already started";
    if (options.strCacheFolder.empty())
        return "no clip cache folder";
    m_pCache = std::make_unique<ClipCache>(options.strCacheFolder);
    ClipSet clips;
    std::string error = m_pCache->Ensure(&clips);
    if (!error.empty())
        return error;
    m_strAddress = options.strAddress;
    m_pRtsp = std::make_unique<RtspLiveServer>(&m_catalog, clips);
    int listenError = 0;
    m_iRtspPort = m_pRtsp->Start(options.strAddress, options.iRtspPort, &listenError);
    if (m_iRtspPort <= 0) {
        m_pRtsp.reset();
        return "cannot start the RTSP server: " +
               http::ListenError(options.strAddress, options.iRtspPort, listenError, "the RTSP server");
    }
    m_pHttp = std::make_unique<MediaHttpServer>(&m_catalog, m_pCache.get(), clips);
    m_iHttpPort =
        m_pHttp->Start(options.strAddress, options.iHttpPort, m_iRtspPort, options.httpGuard, &listenError);
    if (m_iHttpPort <= 0) {
        // RTSP is already running here, so a full Stop is needed, which also resets both ports.
        Stop();
        return "cannot start the media HTTP server: " +
               http::ListenError(options.strAddress, options.iHttpPort, listenError, "the media HTTP server");
    }
    return "";
}

void MediaServer::Stop() {
    // Done before taking the lock, so live calls are not held up while the HTTP thread is joined.
    if (m_pHttp)
        m_pHttp->Stop();
    std::lock_guard<std::mutex> lock(m_liveMutex);
    if (m_pRtsp)
        m_pRtsp->Stop();
    m_pHttp.reset();
    m_pRtsp.reset();
    m_iRtspPort = 0;
    m_iHttpPort = 0;
}

std::vector<LiveSession> MediaServer::LiveSessions() const {
    std::lock_guard<std::mutex> lock(m_liveMutex);
    return m_pRtsp ? m_pRtsp->Sessions() : std::vector<LiveSession>();
}

size_t MediaServer::RtspClients() const {
    std::lock_guard<std::mutex> lock(m_liveMutex);
    return m_pRtsp ? m_pRtsp->Clients() : 0;
}

void MediaServer::SetRtspClientLimit(size_t limit) {
    std::lock_guard<std::mutex> lock(m_liveMutex);
    if (m_pRtsp)
        m_pRtsp->SetClientLimit(limit);
}

int MediaServer::DropLive(const std::string& serial, int channel, int refuse) {
    std::lock_guard<std::mutex> lock(m_liveMutex);
    return m_pRtsp ? m_pRtsp->Drop(serial, channel, refuse) : 0;
}

// Stops RTSP for downMs and starts the same object again on its old port. The lock is held
// throughout, so Stop and the other live calls wait for the pause and any retries.
int MediaServer::RestartLive(int downMs) {
    std::lock_guard<std::mutex> lock(m_liveMutex);
    if (!m_pRtsp || m_iRtspPort <= 0)
        return -1;
    m_pRtsp->Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(downMs));
    // The port was just closed; a moment may pass before it can be bound again.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        // Only the old port counts as success, since the HTTP side keeps reporting that number.
        if (m_pRtsp->Start(m_strAddress, m_iRtspPort) == m_iRtspPort)
            return m_iRtspPort;
        if (std::chrono::steady_clock::now() > giveUp)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The count lives in the HTTP server object, so it is 0 after Stop and begins anew with the next
// Start.
long long MediaServer::TalkBytes() const {
    return m_pHttp ? m_pHttp->TalkBytes() : 0;
}

long long MediaServer::HttpBytesRead() const {
    return m_pHttp ? m_pHttp->BytesRead() : 0;
}

size_t MediaServer::HttpOpenConnections() const {
    return m_pHttp ? m_pHttp->OpenConnections() : 0;
}

}  // namespace media
}  // namespace devcloud
