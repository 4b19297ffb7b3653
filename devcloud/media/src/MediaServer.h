#pragma once
// MediaServer: devcloud's media server: the clip cache, the live RTSP server and the HTTP
// server (records, downloads, pictures, talk) over one catalog.
// Threads: Start/Stop on one thread; Catalog(), the live calls and RestartLive any.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ClipCache.h"
#include "GuardedHttpServer.h"
#include "MediaCatalog.h"
#include "RtspLiveServer.h"

namespace devcloud {
namespace media {

class MediaHttpServer;

struct MediaServerOptions {
    std::string strAddress = "127.0.0.1";
    int iRtspPort = 0;           // 0: a free port
    int iHttpPort = 0;           // 0: a free port
    std::string strCacheFolder;  // where the clips are made once and kept
    http::GuardSettings httpGuard;  // the HTTP server's connection limit and time-outs
};

class MediaServer {
public:
    MediaServer();
    ~MediaServer();
    MediaServer(const MediaServer&) = delete;
    MediaServer& operator=(const MediaServer&) = delete;

    MediaCatalog& Catalog() { return m_catalog; }

    // Makes the clips if needed and starts both servers. Returns "" or an error text.
    std::string Start(const MediaServerOptions& options);
    void Stop();

    int RtspPort() const { return m_iRtspPort; }
    int HttpPort() const { return m_iHttpPort; }
    long long TalkBytes() const;
    // The live RTSP sessions now (empty when not started). Any thread.
    std::vector<LiveSession> LiveSessions() const;
    // Ends the live sessions of a channel and answers its next `refuse` opens with 503; the
    // number of sessions ended. Any thread.
    int DropLive(const std::string& serial, int channel, int refuse);
    // The live RTSP server goes down as if its process had been killed (every session and the
    // listening socket closed), stays down for downMs and comes back on the same port. The
    // port, or -1 when the server is not started or could not listen again. Any thread; blocks
    // for the whole restart.
    int RestartLive(int downMs);
    // The RTSP connections the live server has taken up and not let go of yet. Any thread.
    size_t RtspClients() const;
    // Holds the live server to at most `limit` connections (0: its share of the file limit,
    // the default). Any thread.
    void SetRtspClientLimit(size_t limit);
    // Bytes the HTTP server has read from its clients so far.
    long long HttpBytesRead() const;
    // Connections the HTTP server holds open now (a refused upload still draining counts).
    size_t HttpOpenConnections() const;

private:
    MediaCatalog m_catalog;
    std::unique_ptr<ClipCache> m_pCache;
    std::unique_ptr<RtspLiveServer> m_pRtsp;
    mutable std::mutex m_liveMutex;  // guards m_pRtsp's sessions against a restart
    std::string m_strAddress;
    std::unique_ptr<MediaHttpServer> m_pHttp;
    int m_iRtspPort = 0;
    int m_iHttpPort = 0;
};

}  // namespace media
}  // namespace devcloud
