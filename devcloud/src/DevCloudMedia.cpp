#include "DevCloudMedia.h"

#include "RtspLiveServer.h"

namespace devcloud {

DevCloudMedia::~DevCloudMedia() {
    Stop();
}

std::string DevCloudMedia::Start(const DevCloudMediaSettings& settings) {
    media::MediaServerOptions options;
    options.strAddress = settings.host;
    options.iRtspPort = settings.rtspPort;
    options.iHttpPort = settings.httpPort;
    options.strCacheFolder = settings.cacheFolder;
    options.httpGuard = settings.httpGuard;
    return m_server.Start(options);
}

void DevCloudMedia::Serve(const FixtureModel& fixture, const std::string& passwordDigest) {
    auto source = std::make_shared<const FixtureMediaSource>(fixture, passwordDigest);
    m_pSource = source;
    m_server.Catalog().SetSource([source](const std::string& serial) { return source->Find(serial); });
}

void DevCloudMedia::Stop() {
    m_server.Stop();
    m_server.Catalog().SetSource({});
    m_pSource.reset();
}

void DevCloudMedia::ShutdownLibrary() {
    media::RtspLiveServer::ShutdownLibrary();
}

}  // namespace devcloud
