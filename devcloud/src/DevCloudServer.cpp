#include "DevCloudServer.h"

#include <httplib.h>
#include <tamrix/Signature.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "CallerBodyLimit.h"
#include "ChannelItemQueries.h"
#include "DevCloudCodes.h"
#include "ListenError.h"

namespace devcloud {

namespace {

// The fault name of the picture path (control API: {"group": "media", "operation": "picture"}).
const char kPictureFaultGroup[] = "media";
const char kPictureFaultOperation[] = "picture";
// How long the push users' worker waits for the broker to answer one client's commands.
constexpr int kBrokerCommandWaitMs = 5000;
// The longest time between two looks for idle sessions.
constexpr int64_t kReapEveryMaxMs = 60 * 1000;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// An answer of `bytes` bytes, written piece by piece from one small buffer: the opening of a
// JSON object, then filler. A client that stops reading ends the stream.
void StreamOversize(size_t bytes, httplib::Response& res) {
    res.set_content_provider(
        bytes, "application/json", [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
            static const std::string kHead = "{\"code\":10000,\"message\":\"ok\",\"data\":{\"filler\":\"";
            static const std::string kFiller(64 * 1024, 'x');
            while (length > 0 && offset < bytes) {
                const std::string& piece = offset < kHead.size() ? kHead : kFiller;
                const size_t from = offset < kHead.size() ? offset : 0;
                const size_t n = std::min(length, piece.size() - from);
                if (!sink.write(piece.data() + from, n)) {
                    return false;
                }
                offset += n;
                length -= n;
            }
            return true;
        });
}

void Send(const HttpAnswer& answer, httplib::Response& res) {
    if (answer.drop) {
        // Headers go out, then the connection closes without a body: the client sees a
        // broken answer, as with a dropped connection.
        res.set_chunked_content_provider("application/json",
                                         [](size_t, httplib::DataSink&) { return false; });
        return;
    }
    res.status = answer.status;
    if (answer.oversizeBytes > 0) {
        StreamOversize(answer.oversizeBytes, res);
        return;
    }
    res.set_content(answer.body, "application/json");
}

std::mutex g_logLock;

// The API call a request makes (its body as far as it has been read).
SignedCall CallOf(const httplib::Request& req) {
    SignedCall call;
    call.method = req.method;
    call.path = req.path;
    call.body = req.body;
    call.identity = req.get_header_value(tamrix::kHeaderIdentity);
    call.sessionId = req.get_header_value(tamrix::kHeaderSessionId);
    call.timestamp = req.get_header_value(tamrix::kHeaderTimestamp);
    call.nonce = req.get_header_value(tamrix::kHeaderNonce);
    call.signature = req.get_header_value(tamrix::kHeaderSignature);
    call.clientId = req.get_header_value(tamrix::kHeaderClientId);
    call.clientUa = req.get_header_value(tamrix::kHeaderClientUa);
    return call;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

DevCloudServer::DevCloudServer(FixtureModel fixture, ServerSettings settings)
    : m_fixture(std::move(fixture)),
      m_settings(std::move(settings)),
      m_sessions(m_settings.sessionIdleMs),
      m_replay(int64_t{m_settings.timestampWindowSec} * 1000),
      m_demoClock(NowMs),
      m_webRoot(m_settings.webRoot) {}

DevCloudServer::~DevCloudServer() {
    Stop();
}

bool DevCloudServer::Bind(http::GuardedHttpServer& server, int wanted, int* bound, std::string* error) {
    // Answers go out as two small writes (head, body): without this the second one waits for
    // the client's delayed ACK (~40 ms). Set before the listening socket is made: accepted
    // sockets inherit it.
    server.set_tcp_nodelay(true);
    int bindError = 0;
    *bound = server.Bind(m_settings.host, wanted, &bindError);
    if (*bound <= 0) {
        *error = http::ListenError(m_settings.host, wanted, bindError, "devcloud");
        return false;
    }
    return true;
}

void DevCloudServer::InstallErrorHandling(http::GuardedHttpServer& server) {
    server.set_payload_max_length(m_settings.maxBodyBytes);
    // An idle kept-alive connection holds a pool thread, and stopping waits for it: keep the
    // idle time short (clients reconnect on their next call).
    server.set_keep_alive_timeout(1);
    // The library closes a connection after 5 requests by default: a client paging through a
    // large organisation would then reconnect every few calls.
    server.set_keep_alive_max_count(100000);
    // Before a body is read: the control token of control calls, what the head of an API call
    // decides (unknown API, signature headers missing or naming no key, the smaller size of a
    // call without a session), and the size every body keeps to. Other paths take no body. A refusal closes
    // the connection after its answer; a body over the size gets 413 before an API call's head is looked at,
    // as in ApiRouter::Handle.
    const size_t maxBody = m_settings.maxBodyBytes;
    server.SetBodyGate(
        [this, maxBody](const httplib::Request& req, httplib::Response& res, http::BodyLimit* limit) {
            limit->maxBytes = maxBody;
            if (StartsWith(req.path, "/_control/")) {
                std::optional<HttpAnswer> refusal =
                    m_control->Refusal(req.get_header_value(kControlTokenHeader), req.remote_addr);
                if (refusal) {
                    Send(*refusal, res);
                    return false;
                }
                return true;
            }
            if (!StartsWith(req.path, "/api/")) {
                res.status = 404;
                return false;
            }
            if (http::GuardedHttpServer::DeclaredLength(req) > maxBody) {
                return true;
            }
            CallerKind caller = CallerKind::None;
            if (std::optional<HttpAnswer> refusal = m_router->HandleHead(CallOf(req), &caller)) {
                Send(*refusal, res);
                return false;
            }
            // Calls without a session take small bodies and few body places (CallerBodyLimit.h).
            limit->maxBytes = CallerBodyLimit(caller, maxBody);
            limit->untrusted = IsPublicCaller(caller);
            return true;
        });
    // A call whose body finds no place (too many bodies under way at once) is answered busy,
    // not as a fault: API calls get the cloud's business code for "try again later" (the
    // client shows it so), other paths 503 with that code. The first is logged per listener.
    auto busyLogged = std::make_shared<std::atomic<bool>>(false);
    server.SetBusyAnswer([busyLogged](const httplib::Request& req, httplib::Response& res) {
        res.status = StartsWith(req.path, "/api/") ? 200 : 503;
        res.set_content("{\"code\":" + std::to_string(kCodeBusy) + ",\"message\":\"busy, try again later\"}",
                        "application/json");
        if (!busyLogged->exchange(true)) {
            std::lock_guard<std::mutex> l(g_logLock);
            std::cerr << "devcloud: a call was answered busy: its body found no place (later ones are counted)"
                      << std::endl;
        }
    });
    // Errors the HTTP library raises itself (oversize body, unknown path) get a JSON body too.
    httplib::Server::HandlerWithResponse onError = [](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        int code = kCodeServerError;
        std::string message = "error";
        if (res.status == 404) {
            code = kCodeUnknownApi;
            message = "unknown API";
        } else if (res.status == 413) {
            code = kCodeBodyTooLarge;
            message = "body too large";
        } else if (res.status == 400 || res.status == 411) {
            code = kCodeBadParameter;
            message = res.status == 411 ? "a body needs a Content-Length" : "bad request";
        }
        res.set_content("{\"code\":" + std::to_string(code) + ",\"message\":\"" + message + "\"}",
                        "application/json");
        return httplib::Server::HandlerResponse::Handled;
    };
    server.set_error_handler(onError);
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("{\"code\":" + std::to_string(kCodeServerError) + ",\"message\":\"internal error\"}",
                        "application/json");
    });
}

void DevCloudServer::InstallApiRoutes(http::GuardedHttpServer& server) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Send(m_router->Handle(CallOf(req)), res);
    };
    server.Post(R"(/api/.*)", handler);
    server.Get(R"(/api/.*)", handler);
}

void DevCloudServer::InstallControlRoutes(http::GuardedHttpServer& server) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        std::map<std::string, std::string> query;
        for (const auto& param : req.params) {
            query.emplace(param.first, param.second);  // a name given twice keeps its first value
        }
        Send(m_control->Handle(req.method, req.path, req.get_header_value(kControlTokenHeader),
                               req.remote_addr, req.body, query),
             res);
    };
    server.Get(R"(/_control/.*)", handler);
    server.Post(R"(/_control/.*)", handler);
}

void DevCloudServer::InstallPictureRoutes(http::GuardedHttpServer& server) {
    if (m_settings.mediaHttpPort <= 0) {
        return;
    }
    // Thumbnails and alarm pictures: answered by the media server, with the caller's key.
    // Each request is in the journal as it arrives (group "media", operation "picture", its
    // path in the body), so that tests count what a client asked for. Faults armed for group
    // "media", operation "picture" apply first.
    const std::string host = m_settings.host;
    const int port = m_settings.mediaHttpPort;
    server.Get(R"(/media/picture/[A-Za-z0-9_-]{1,64}/\d{1,6}/[A-Za-z0-9_-]{1,64}\.jpg)",
               [this, host, port](const httplib::Request& req, httplib::Response& res) {
                   JournalEntry entry;
                   entry.group = kPictureFaultGroup;
                   entry.operation = kPictureFaultOperation;
                   entry.body = vtl::Json::Value(vtl::Json::objectValue);
                   entry.body["path"] = req.path;
                   entry.timeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
                   m_journal.Add(std::move(entry));
                   const ApiRouter::FaultOutcome fault =
                       m_router->ApplyFault(kPictureFaultGroup, kPictureFaultOperation);
                   if (fault.answer) {
                       Send(*fault.answer, res);
                       return;
                   }
                   httplib::Client media(host, port);
                   media.set_connection_timeout(5);
                   media.set_read_timeout(10);
                   httplib::Headers headers;
                   if (req.has_header("X-Stream-Key")) {
                       headers.emplace("X-Stream-Key", req.get_header_value("X-Stream-Key"));
                   }
                   httplib::Result r = media.Get(req.path, headers);
                   if (!r) {
                       res.status = 502;
                       res.set_content("{\"error\":\"media server unavailable\"}", "application/json");
                       return;
                   }
                   res.status = r->status;
                   res.set_content(r->body, r->get_header_value("Content-Type"));
               });
}

void DevCloudServer::InstallFileRoutes(http::GuardedHttpServer& server) {
    server.Get(R"(/files/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches[1];
        std::shared_ptr<const UploadedFile> file =
            UploadStore::IsFileId(id) ? m_handlers->Uploads().Find(id) : nullptr;
        if (file == nullptr) {
            res.status = 404;
            res.set_content("not found\n", "text/plain; charset=utf-8");
            return;
        }
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_content(file->bytes, file->contentType.c_str());
    });
}

void DevCloudServer::InstallDownloadRoutes(http::GuardedHttpServer& server) {
    server.Get(R"(/downloads/([A-Za-z0-9._-]{1,100}))", [this](const httplib::Request& req, httplib::Response& res) {
        std::optional<std::string> body = m_updates->Download(req.matches[1]);
        if (!body) {
            res.status = 404;
            res.set_content("not found\n", "text/plain; charset=utf-8");
            return;
        }
        res.set_header("Cache-Control", "no-store");
        res.set_content(*body, "application/octet-stream");
    });
}

void DevCloudServer::InstallWebRoutes(http::GuardedHttpServer& server) {
    server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        if (std::optional<CraftedContent::Body> crafted = m_crafted.Find(req.path)) {
            res.set_header("Cache-Control", "no-store");
            res.set_content(crafted->bytes, crafted->contentType.c_str());
            return;
        }
        const std::string file = m_webRoot.FileFor(req.path);
        std::ifstream in(file, std::ios::binary);
        if (file.empty() || !in) {
            res.status = 404;
            res.set_content("not found\n", "text/plain; charset=utf-8");
            return;
        }
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        res.set_header("Cache-Control", "no-store");
        res.set_content(body, WebRoot::MimeTypeOf(file).c_str());
    });
}

bool DevCloudServer::Start(std::string* error) {
    ApiRouter::Logger logger;
    if (m_settings.verbose) {
        logger = [](const std::string& line) {
            std::lock_guard<std::mutex> l(g_logLock);
            std::cerr << "devcloud: " << line << std::endl;
        };
    }
    m_http = std::make_unique<http::GuardedHttpServer>(m_settings.guard);
    if (m_settings.httpsPort >= 0) {
        SSL_CTX* tls = http::GuardedHttpServer::NewTlsContext(m_settings.certFile, m_settings.keyFile, error);
        if (tls == nullptr) {
            return false;
        }
        m_https = std::make_unique<http::GuardedHttpServer>(m_settings.guard, tls);
    }
    if (!Bind(*m_http, m_settings.httpPort, &m_httpPort, error)) {
        return false;
    }
    if (m_https && !Bind(*m_https, m_settings.httpsPort, &m_httpsPort, error)) {
        return false;
    }

    m_handlers = std::make_unique<ApiHandlers>(
        m_fixture, m_sessions, ServiceAddress{m_settings.host, m_httpPort}, m_settings.imageCodeAfter);
    m_verifier = std::make_unique<RequestVerifier>(m_fixture, m_sessions, m_replay, m_settings.preLogin);
    m_router = std::make_unique<ApiRouter>(*m_handlers, *m_verifier, m_faults, m_journal,
                                           m_settings.maxBodyBytes, NowMs, logger);
    m_control = std::make_unique<ControlApi>(m_settings.controlToken, m_journal, m_faults, m_sessions);
    m_updates = std::make_unique<UpdateOffering>(m_fixture.latestVersion, m_settings.updatePackageFile,
                                                 m_settings.updateKeyFile);
    m_updates->SetOwnAddress(m_settings.host, m_httpsPort);
    m_handlers->SetUpdateOffering(m_updates.get());
    m_control->SetUpdateOffering(m_updates.get());
    if (!m_settings.push.host.empty()) {
        m_pushPublisher = std::make_unique<PushPublisher>(m_settings.push);
        std::string pushError;
        if (!m_pushPublisher->Start(5000, &pushError)) {
            std::cerr << "devcloud: " << pushError << std::endl;
        }
        if (!m_settings.pushApp.id.empty()) {
            PushPublisher* publisher = m_pushPublisher.get();
            m_pushUsers = std::make_unique<PushClientUsers>(
                m_settings.pushApp, m_settings.push.user,
                [publisher](const PushUserChange& change, std::string* commandError) {
                    return publisher->RunUserChange(change, kBrokerCommandWaitMs, commandError);
                });
            // The broker keeps its users in memory: a restarted one gets them all again.
            PushClientUsers* pushUsers = m_pushUsers.get();
            publisher->SetSessionListener([pushUsers] { pushUsers->BrokerSessionBegan(); });
            m_handlers->SetPushUsers(m_pushUsers.get());
            // However a session ends (sign-out, the control API, expiry), its push user goes
            // with the last session of its push id.
            PushClientUsers* users = m_pushUsers.get();
            m_sessions.SetEndListener([users](const Session& s) { users->SignedOut(s.sessionId); });
        }
    }
    m_pushControl = std::make_unique<PushControl>(m_handlers->PushStore(), m_pushPublisher.get());
    m_control->SetPushControl(m_pushControl.get());
    m_alarmPush = std::make_unique<AlarmPushControl>(
        m_fixture, *m_pushControl, MediaBaseOf(ServiceAddress{m_settings.host, m_httpPort}),
        [this] { return m_demoClock.NowMs(); },
        m_handlers->AlarmPushes(), &m_handlers->DeletedRecords());
    m_control->SetAlarmPush(m_alarmPush.get());
    m_handlers->SetDemoClock(&m_demoClock);
    m_control->SetDemoClock(&m_demoClock);
    m_control->SetTrafficSource([this] { return Traffic(); });
    m_control->SetImageCodes(&m_handlers->ImageCodes());
    m_control->SetMediaControl(m_settings.media);
    m_control->SetCraftedContent(&m_crafted);

    InstallErrorHandling(*m_http);
    InstallApiRoutes(*m_http);
    InstallControlRoutes(*m_http);
    InstallPictureRoutes(*m_http);
    InstallFileRoutes(*m_http);
    InstallWebRoutes(*m_http);
    if (m_settings.sessionIdleMs > 0) {
        m_reaper = std::thread([this] { ReapSessions(); });
    }
    m_httpThread = std::thread([this] { m_http->listen_after_bind(); });
    if (m_https) {
        InstallErrorHandling(*m_https);
        InstallApiRoutes(*m_https);
        InstallFileRoutes(*m_https);
        InstallDownloadRoutes(*m_https);
        InstallWebRoutes(*m_https);
        m_httpsThread = std::thread([this] { m_https->listen_after_bind(); });
    }
    return true;
}

void DevCloudServer::ReapSessions() {
    const int64_t every = std::max<int64_t>(100, std::min(kReapEveryMaxMs, m_settings.sessionIdleMs / 4));
    std::unique_lock<std::mutex> l(m_reaperLock);
    while (!m_reaperWake.wait_for(l, std::chrono::milliseconds(every), [this] { return m_reaperStop; })) {
        l.unlock();
        m_sessions.ExpireIdle();
        l.lock();
    }
}

void DevCloudServer::Stop() {
    // The push users go before the publisher: it must not call them any more.
    if (m_pushPublisher) {
        m_pushPublisher->SetSessionListener(nullptr);
    }
    // Hanging calls must return before the pools can be joined.
    m_faults.Shutdown();
    {
        std::lock_guard<std::mutex> l(m_reaperLock);
        m_reaperStop = true;
    }
    m_reaperWake.notify_all();
    if (m_reaper.joinable()) {
        m_reaper.join();
    }
    // A listener thread that has not entered its loop yet would miss the stop: wait for it.
    auto stop = [](http::GuardedHttpServer* server, const std::thread& thread) {
        if (server == nullptr) {
            return;
        }
        for (int i = 0; i < 5000 && thread.joinable() && !server->is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        server->Stop();
    };
    stop(m_http.get(), m_httpThread);
    stop(m_https.get(), m_httpsThread);
    if (m_httpThread.joinable()) {
        m_httpThread.join();
    }
    if (m_httpsThread.joinable()) {
        m_httpsThread.join();
    }
}

vtl::Json::Value DevCloudServer::Traffic() const {
    vtl::Json::Value v(vtl::Json::objectValue);
    for (const auto* server : {m_http.get(), m_https.get()}) {
        if (server == nullptr) {
            continue;
        }
        const char* name = server == m_http.get() ? "http" : "https";
        vtl::Json::Value s(vtl::Json::objectValue);
        s["bytesRead"] = static_cast<vtl::Json::Int64>(server->BytesRead());
        s["openConnections"] = static_cast<vtl::Json::UInt64>(server->OpenConnections());
        s["refusedConnections"] = static_cast<vtl::Json::UInt64>(server->RefusedConnections());
        s["pushedOutConnections"] = static_cast<vtl::Json::UInt64>(server->PushedOutConnections());
        s["busyBodies"] = static_cast<vtl::Json::UInt64>(server->BusyBodies());
        s["readingBodies"] = static_cast<vtl::Json::UInt64>(server->ReadingBodies());
        s["waitingBodies"] = static_cast<vtl::Json::UInt64>(server->WaitingBodies());
        v[name] = s;
    }
    return v;
}

}  // namespace devcloud
