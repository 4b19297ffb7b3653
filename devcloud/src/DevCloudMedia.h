#pragma once
// DevCloudMedia: devcloud's media server run inside devcloud (live RTSP, HLS and HTTP
// records, pictures, talk), serving the devices and channels of devcloud's own fixture.
// Start it before the fixture goes to the server (its HTTP port goes into the "open" server
// configuration entry), then Serve the fixture the server keeps; Stop before the server
// and its fixture go away.
// Threads: every call on one thread (devcloud's main thread), the MediaControl calls on any.
#include <memory>
#include <string>

#include "FixtureMediaSource.h"
#include "FixtureModel.h"
#include "GuardedHttpServer.h"
#include "MediaControl.h"
#include "MediaServer.h"

namespace devcloud {

struct DevCloudMediaSettings {
    std::string host = "127.0.0.1";
    int rtspPort = 0;  // 0: a free port
    int httpPort = 0;  // 0: a free port
    std::string cacheFolder;
    http::GuardSettings httpGuard;  // its HTTP server's connection limit and time-outs
};

class DevCloudMedia : public MediaControl {
public:
    DevCloudMedia() = default;
    ~DevCloudMedia() override;
    DevCloudMedia(const DevCloudMedia&) = delete;
    DevCloudMedia& operator=(const DevCloudMedia&) = delete;

    // Makes the clips if needed and starts both servers, with an empty catalogue. Returns ""
    // or an error text.
    std::string Start(const DevCloudMediaSettings& settings);
    // Serves the fixture's devices from now on. passwordDigest: MD5 digest text of the device
    // password the fixture devices have. The fixture must stay until Stop.
    void Serve(const FixtureModel& fixture, const std::string& passwordDigest);
    // Stops both servers and lets go of the fixture.
    void Stop();

    int RtspPort() const { return m_server.RtspPort(); }
    int HttpPort() const { return m_server.HttpPort(); }

    // MediaControl (any thread).
    vtl::Json::Value SessionsJson() const override;
    int Drop(const std::string& serial, int channel, int refuse) override;
    int RestartLive(int downMs) override;

    // Releases the media library's process-wide state; only at the very end of the program.
    static void ShutdownLibrary();

private:
    media::MediaServer m_server;
    std::shared_ptr<const FixtureMediaSource> m_pSource;
};

}  // namespace devcloud
