#pragma once
// RtspLiveServer: live channels over RTSP (GStreamer RTSP server) at
// rtsp://HOST:PORT/live/{serial}/{channelNo}/{main|sub}. Each client gets its own pipeline
// that reads a cached clip in a loop (H.264 + G.711 mu-law), so a stream starts on a key
// frame and serving costs only parsing and packetising.
//
// Channels are mounted when a DESCRIBE for them passes the access check, so a catalog of
// any size (or one whose devices come from a source) costs nothing until a channel plays.
//
// A session runs one picture ahead of its clock (kSessionLeadNs): its key frame and the
// picture after it go out at once when it starts playing, then one picture every 40 ms.
// A client that finds the end of a picture only at the start of the next one (FFmpeg's RTSP
// input parses H.264 into pictures so) shows the key frame at once, not a picture's time later.
//
// Access (MediaAccess): DESCRIBE, SETUP and PLAY are checked. A protected channel answers
// 401 with a Basic challenge; the client answers with user "key" and the stream key or
// device password as password. Wrong key: 401; wrong device password: 403; unknown device
// or channel: 404; offline device: 503. Only the URL path is logged, never a header.
// A session belongs to the connection that set it up: a request naming it on any other
// connection (TEARDOWN included, whatever credentials it carries) is answered 454 and the
// session plays on.
//
// For tests: the connections that have passed a PLAY are listed as live sessions until they
// tear down or close (Sessions); Drop closes those of a channel and answers the next n opens
// (DESCRIBE) of that channel with 503.
//
// Connections that send nothing, or hold on without playing: a connection that has made no
// request headMs (3 s) after it came is closed. The server holds at most ClientLimit()
// connections (the listener's share of the file limit, FileLimit): at that bound a newcomer
// closes the oldest that has made no request, else the one that has gone longest without a
// session and without a request for kQuietMs or more; when every one held has a session or a
// request of the last kQuietMs, the newcomer is refused (its socket shut, so that the server
// lets it go whole). No number of connections, however fast they come, makes
// the process run out of files.
//
// Threads: Start/Stop on one thread; the server runs on its own GLib main loop thread.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ClipCache.h"
#include "MediaCatalog.h"

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GstRTSPServer GstRTSPServer;
typedef struct _GstRTSPClient GstRTSPClient;
typedef struct _GstRTSPMountPoints GstRTSPMountPoints;
typedef struct _GstClock GstClock;

namespace devcloud {
namespace media {

// One connection that plays a live channel.
struct LiveSession {
    std::string serial;
    int channel = 0;
    bool main = false;  // main stream (else sub stream)
};

class RtspLiveServer {
public:
    // How far a session's pictures go out ahead of their time: one picture at 25 a second.
    static constexpr long long kSessionLeadNs = 40000000;
    // How long a connection may stay without a request; how long one without a session is
    // left alone after its last request before it may give way to a newcomer.
    static constexpr int kHeadMs = 3000;
    static constexpr int kQuietMs = 1000;
    // How many connections the server holds at most now: SetClientLimit's, else the listener's
    // share of the file limit.
    size_t ClientLimit() const;
    // Holds the server to at most `limit` connections (0: the listener's share of the file
    // limit, the default). Any thread.
    void SetClientLimit(size_t limit);
    // The connections the server has taken up and not yet let go of (held or being closed).
    // Any thread.
    size_t Clients() const;

    RtspLiveServer(MediaCatalog* catalog, ClipSet clips);
    ~RtspLiveServer();
    RtspLiveServer(const RtspLiveServer&) = delete;
    RtspLiveServer& operator=(const RtspLiveServer&) = delete;

    // Binds address:port (0 = a free port) and serves the catalog's channels (looked up at
    // each request). Returns the bound port, or -1 with *error (when not null) EADDRINUSE when
    // another program holds the port, else 0.
    int Start(const std::string& address, int port, int* error = nullptr);
    // The clock the live pipelines run on from the next Start (null, the default: the system
    // clock). Tests hold time still with one. A reference is taken.
    void UseClock(GstClock* clock);
    void Stop();

    // Pure: parses "/live/{serial}/{channel}/{main|sub}[/...]". False for anything else.
    static bool ParsePath(const std::string& path, std::string* serial, int* channel, bool* main);

    // What the request checks of the clients reach: the catalog while the server runs. The
    // clients run on GStreamer's own threads and may outlive Stop by a moment; after Stop the
    // gate is closed and refuses everything without touching the catalog.
    struct Gate {
        std::mutex mutex;
        MediaCatalog* pCatalog = nullptr;
        bool bOpen = true;
        ClipSet clips;
        GstRTSPMountPoints* pMounts = nullptr;  // a reference held while open
        GstClock* pClock = nullptr;             // the pipelines' clock (null: the system's)
        std::set<std::string> setMounted;       // mount paths added so far
        std::map<const void*, LiveSession> sessions;         // by client connection
        std::map<std::pair<std::string, int>, int> refusals;  // opens still to answer 503
        struct Client {
            std::chrono::steady_clock::time_point came;
            std::chrono::steady_clock::time_point lastRequest;
            bool heard = false;  // has made a request
        };
        std::atomic<size_t> limit{0};        // SetClientLimit's, or 0
        std::map<GstRTSPClient*, Client> clients;  // each with a reference, until it closes
    };

    // The live sessions now. Any thread.
    std::vector<LiveSession> Sessions() const;
    // Closes the sessions of the device's channel and answers its next `refuse` opens with
    // 503. The number of sessions closed. Any thread.
    int Drop(const std::string& serial, int channel, int refuse);

    // Releases GStreamer's process-wide state; only at the very end of a program (no server
    // may be started afterwards).
    static void ShutdownLibrary();

private:
    // Closes the gate (later requests are refused without touching the catalog) and drops it.
    void CloseGate();
    // Closes the gate and drops the server, its main loop and its context (the loop's thread
    // has ended or never ran). Start/Stop's thread.
    void ReleaseServer();

    MediaCatalog* m_pCatalog;
    ClipSet m_clips;
    std::shared_ptr<Gate> m_pGate;
    GMainContext* m_pContext = nullptr;
    GMainLoop* m_pLoop = nullptr;
    GstRTSPServer* m_pServer = nullptr;
    unsigned int m_uSourceId = 0;
    GstClock* m_pClock = nullptr;  // a reference, or null
    std::atomic<size_t> m_clientLimit{0};
    mutable std::mutex m_stateMutex;  // m_pServer and m_pGate against Clients and SetClientLimit
    std::thread m_thread;
};

}  // namespace media
}  // namespace devcloud
