#pragma once
// MediaHttpServer: the HTTP side of the media server (cpp-httplib), all below /media/:
//   GET  /media/info                                        {"rtspPort": n, "httpPort": n}
//   GET  /media/cloud/{serial}/{ch}/{recordId}/index.m3u8   HLS playlist of a cloud record
//   GET  /media/cloud/{serial}/{ch}/{recordId}/key          its AES-128 key (16 bytes)
//   GET  /media/cloud/{serial}/{ch}/{recordId}/seg{n}.ts    its segments (AES-128 encrypted)
//   GET  /media/cloud/{serial}/{ch}/{recordId}/download     the record as one MP4 file
//   GET  /media/device/{serial}/{ch}_{name}.mp4             device record file, progressive MP4, Range
//   GET  /media/picture/{serial}/{ch}/{pictureId}.jpg       alarm picture / thumbnail, encrypted
//   POST /media/talk/{serial}                               G.711 mu-law audio; answers {"received": n}
// Every request except /media/info and pictures passes MediaAccess with the secret from the
// header "X-Stream-Key" (401 missing/wrong key, 403 wrong device password, 404 unknown,
// 503 offline): cloud records take the typed text of a key channel, device records its stream
// key (MediaAccess, SecretForm). Pictures of protected channels are ZRSecurity::AesEncrypt cipher text under
// the channel's secret (GCM form). Only paths and statuses are logged.
// The server is a GuardedHttpServer: the talk upload's access is checked before its body is
// read, and the body is streamed to the talk counter, at most kMaxTalkBytes; no other route
// takes a body. Files (records, segments, downloads) answer Range headers (ByteRanges).
// Threads: Start/Stop on one thread; requests on the server's worker threads.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "ClipCache.h"
#include "GuardedHttpServer.h"
#include "MediaCatalog.h"

namespace devcloud {
namespace media {

// The longest talk upload taken: 16 MiB, over half an hour of G.711 at 8000 bytes a second.
constexpr long long kMaxTalkBytes = 16LL * 1024 * 1024;

class MediaHttpServer {
public:
    MediaHttpServer(MediaCatalog* catalog, ClipCache* cache, ClipSet clips);
    ~MediaHttpServer();
    MediaHttpServer(const MediaHttpServer&) = delete;
    MediaHttpServer& operator=(const MediaHttpServer&) = delete;

    // Binds address:port (0 = a free port). Returns the bound port, or -1 with *error (when
    // not null) the errno of the failure (EADDRINUSE: another program holds the port).
    int Start(const std::string& address, int port, int rtspPort,
              const http::GuardSettings& guard = http::GuardSettings(), int* error = nullptr);
    void Stop();

    // Talk audio bytes received so far (any thread).
    long long TalkBytes() const { return m_llTalkBytes.load(); }
    // Bytes the server has read from its clients so far (any thread; 0 before Start).
    long long BytesRead() const { return m_pServer ? m_pServer->BytesRead() : 0; }
    // Client connections open now, draining ones included (any thread; 0 before Start).
    size_t OpenConnections() const { return m_pServer ? m_pServer->OpenConnections() : 0; }

private:
    void Routes();
    // The body gate: only the talk upload takes a body, and only with access to the device.
    bool AdmitTalk(const httplib::Request& req, httplib::Response& res, http::BodyLimit* limit) const;

    MediaCatalog* m_pCatalog;
    ClipCache* m_pCache;
    ClipSet m_clips;
    std::unique_ptr<http::GuardedHttpServer> m_pServer;
    std::thread m_thread;
    int m_iRtspPort = 0;
    int m_iHttpPort = 0;
    std::atomic<long long> m_llTalkBytes{0};
};

}  // namespace media
}  // namespace devcloud
