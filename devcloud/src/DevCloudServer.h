#pragma once
// DevCloudServer: the HTTP and HTTPS listeners of devcloud with their routes: /api/... on both
// (ApiRouter), /_control/... on HTTP only (ControlApi), and every other GET path on both from the
// web root (WebRoot). Owns the state the routes share.
// Both are GuardedHttpServers: bodies are capped at maxBodyBytes (the declared length is
// checked before a body is read; the control token too), slow clients time out, and each
// listener holds at most guard.maxConnections connections.
// Threads: Start, Stop and the port getters on the owner's thread; requests are served on the
// HTTP library's pool threads.
// Uploaded pictures are served below /files/ on both listeners.
// A thread of its own expires idle sessions (from Start to Stop).
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ApiHandlers.h"
#include "ApiRouter.h"
#include "ControlApi.h"
#include "DemoClock.h"
#include "DevCloudOptions.h"
#include "FaultInjector.h"
#include "FixtureModel.h"
#include "GuardedHttpServer.h"
#include "Journal.h"
#include "AlarmPushControl.h"
#include "PushClientUsers.h"
#include "PushControl.h"
#include "PushPublisher.h"
#include "ReplayGuard.h"
#include "RequestVerifier.h"
#include "SessionStore.h"
#include "UpdateOffering.h"
#include "WebRoot.h"

namespace devcloud {

struct ServerSettings {
    std::string host = "127.0.0.1";
    int httpPort = 0;   // 0: a free port
    int httpsPort = 0;  // 0: a free port; -1: no HTTPS
    std::string certFile;
    std::string keyFile;
    std::string controlToken;
    PreLoginCredentials preLogin;
    size_t maxBodyBytes = 1024 * 1024;
    http::GuardSettings guard;  // connection limit and time-outs of each listener
    int timestampWindowSec = 300;
    bool verbose = false;     // one line per request on stderr (never bodies or keys)
    PushBrokerSettings push;  // empty host: no push broker
    // With a broker: the app whose clients get their own broker user at sign-in
    // (PushClientUsers); an empty id: none get one.
    PushApp pushApp;
    // > 0: devcloud's media server listens on this port of the same host; the picture
    // addresses devcloud hands out (/media/picture/... on its HTTP port) are fetched there.
    int mediaHttpPort = 0;
    // Folder of the static web pages served on GET (WebRoot); empty: none.
    std::string webRoot;
    // Wrong passwords in a row (per account and client id) after which a sign-in needs an
    // image code; 0: never.
    int imageCodeAfter = 0;
    // A session unused this long expires (its push user goes with it); <= 0: never.
    int64_t sessionIdleMs = SessionStore::kDefaultIdleTimeoutMs;
    // The media server inside devcloud, for the control API's media calls; null: none.
    // Not owned; it outlives the server.
    MediaControl* media = nullptr;
    // The update package served at /downloads/<its name> on the HTTPS port and the Ed25519
    // private key (PEM) that signs the offered version; missing files: no package offered.
    std::string updatePackageFile;
    std::string updateKeyFile;
};

class DevCloudServer {
public:
    DevCloudServer(FixtureModel fixture, ServerSettings settings);
    ~DevCloudServer();
    DevCloudServer(const DevCloudServer&) = delete;
    DevCloudServer& operator=(const DevCloudServer&) = delete;

    // Binds both ports and starts serving; false with *error on failure.
    bool Start(std::string* error);
    void Stop();

    int HttpPort() const { return m_httpPort; }
    int HttpsPort() const { return m_httpsPort; }
    const FixtureModel& Fixture() const { return m_fixture; }

private:
    void InstallApiRoutes(http::GuardedHttpServer& server);
    void InstallControlRoutes(http::GuardedHttpServer& server);
    void InstallErrorHandling(http::GuardedHttpServer& server);
    void InstallPictureRoutes(http::GuardedHttpServer& server);
    // GET /files/<id>: the uploaded pictures.
    void InstallFileRoutes(http::GuardedHttpServer& server);
    // GET /downloads/<name>: the update package (HTTPS port only).
    void InstallDownloadRoutes(http::GuardedHttpServer& server);
    // Last: every GET path the routes before did not take.
    void InstallWebRoutes(http::GuardedHttpServer& server);
    bool Bind(http::GuardedHttpServer& server, int wanted, int* bound, std::string* error);
    // Expires idle sessions now and then until Stop.
    void ReapSessions();
    // What the control API reports of the listeners (bytes read, connections).
    vtl::Json::Value Traffic() const;

    FixtureModel m_fixture;
    ServerSettings m_settings;
    SessionStore m_sessions;
    ReplayGuard m_replay;
    Journal m_journal;
    FaultInjector m_faults;
    DemoClock m_demoClock;
    std::unique_ptr<ApiHandlers> m_handlers;
    std::unique_ptr<RequestVerifier> m_verifier;
    std::unique_ptr<ApiRouter> m_router;
    std::unique_ptr<ControlApi> m_control;
    std::unique_ptr<UpdateOffering> m_updates;
    std::unique_ptr<PushPublisher> m_pushPublisher;
    std::unique_ptr<PushClientUsers> m_pushUsers;
    std::unique_ptr<PushControl> m_pushControl;
    std::unique_ptr<AlarmPushControl> m_alarmPush;
    WebRoot m_webRoot;
    CraftedContent m_crafted;  // served before the web root
    std::unique_ptr<http::GuardedHttpServer> m_http;
    std::unique_ptr<http::GuardedHttpServer> m_https;
    std::thread m_httpThread;
    std::thread m_httpsThread;
    int m_httpPort = 0;
    int m_httpsPort = 0;
    std::mutex m_reaperLock;
    std::condition_variable m_reaperWake;
    bool m_reaperStop = false;
    std::thread m_reaper;
};

}  // namespace devcloud
