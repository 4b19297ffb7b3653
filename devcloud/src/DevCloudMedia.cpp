/*
 * Runs the media server for devcloud: Start copies the settings into the server's options, Serve
 * connects its catalogue to the fixture, and Stop undoes both. Devices are looked up through a
 * FixtureMediaSource, which m_pSource and the catalogue's callback share. The control calls are
 * passed on to the server.
 */
#include "DevCloudMedia.h"

#include "RtspLiveServer.h"

namespace devcloud {

// Also runs after an explicit Stop, so each step there must stand being repeated.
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
    // The callback holds its own reference to the source, so resetting m_pSource alone would not
    // release it.
    m_server.Catalog().SetSource([source](const std::string& serial) { return source->Find(serial); });
}

void DevCloudMedia::Stop() {
    // The server stops first, so that it is no longer serving when its source is taken away.
    m_server.Stop();
    m_server.Catalog().SetSource({});
    m_pSource.reset();
}

vtl::Json::Value DevCloudMedia::SessionsJson() const {
    vtl::Json::Value out(vtl::Json::objectValue);
    vtl::Json::Value list(vtl::Json::arrayValue);
    for (const media::LiveSession& session : m_server.LiveSessions()) {
        vtl::Json::Value item(vtl::Json::objectValue);
        item["serial"] = session.serial;
        item["channel"] = session.channel;
        item["stream"] = session.main ? "main" : "sub";
        list.append(item);
    }
    out["sessions"] = list;
    out["talkBytes"] = static_cast<vtl::Json::Int64>(m_server.TalkBytes());
    return out;
}

int DevCloudMedia::Drop(const std::string& serial, int channel, int refuse) {
    return m_server.DropLive(serial, channel, refuse);
}

int DevCloudMedia::RestartLive(int downMs) {
    return m_server.RestartLive(downMs);
}

void DevCloudMedia::ShutdownLibrary() {
    media::RtspLiveServer::ShutdownLibrary();
}

}  // namespace devcloud
