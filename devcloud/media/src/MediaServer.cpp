#include "MediaServer.h"

#include "MediaHttpServer.h"
#include "RtspLiveServer.h"

namespace devcloud {
namespace media {

MediaServer::MediaServer() = default;

MediaServer::~MediaServer() {
    Stop();
}

std::string MediaServer::Start(const MediaServerOptions& options) {
    if (m_pRtsp)
        return "already started";
    if (options.strCacheFolder.empty())
        return "no clip cache folder";
    m_pCache = std::make_unique<ClipCache>(options.strCacheFolder);
    ClipSet clips;
    std::string error = m_pCache->Ensure(&clips);
    if (!error.empty())
        return error;
    m_pRtsp = std::make_unique<RtspLiveServer>(&m_catalog, clips);
    m_iRtspPort = m_pRtsp->Start(options.strAddress, options.iRtspPort);
    if (m_iRtspPort <= 0) {
        m_pRtsp.reset();
        return "cannot start the RTSP server";
    }
    m_pHttp = std::make_unique<MediaHttpServer>(&m_catalog, m_pCache.get(), clips);
    m_iHttpPort = m_pHttp->Start(options.strAddress, options.iHttpPort, m_iRtspPort, options.httpGuard);
    if (m_iHttpPort <= 0) {
        Stop();
        return "cannot start the media HTTP server";
    }
    return "";
}

void MediaServer::Stop() {
    if (m_pHttp)
        m_pHttp->Stop();
    if (m_pRtsp)
        m_pRtsp->Stop();
    m_pHttp.reset();
    m_pRtsp.reset();
    m_iRtspPort = 0;
    m_iHttpPort = 0;
}

std::vector<LiveSession> MediaServer::LiveSessions() const {
    return m_pRtsp ? m_pRtsp->Sessions() : std::vector<LiveSession>();
}

int MediaServer::DropLive(const std::string& serial, int channel, int refuse) {
    return m_pRtsp ? m_pRtsp->Drop(serial, channel, refuse) : 0;
}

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
