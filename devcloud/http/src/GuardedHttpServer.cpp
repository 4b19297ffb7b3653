#include "GuardedHttpServer.h"

#include "FileLimit.h"

#include <openssl/err.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace devcloud {
namespace http {

namespace {

// The TLS 1.2 suites served: ECDHE key exchange with AES-GCM or ChaCha20-Poly1305, for RSA and
// ECDSA certificates. No RSA key exchange, no CBC, no SHA-1 MACs.
const char kTls12Suites[] =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// The connection the current pool thread serves, for CloseAfterAnswer and the body gate.
struct Connection {
    bool closeAfterAnswer = false;
    uint64_t id = 0;
    ConnectionStream* stream = nullptr;
};
thread_local Connection* t_connection = nullptr;

struct CurrentConnection {
    explicit CurrentConnection(Connection* c) { t_connection = c; }
    ~CurrentConnection() { t_connection = nullptr; }
};

// The eventfd that wakes a connection waiting for its body when it gives way (-1 when none
// could be made).
class WakeFd {
public:
    WakeFd() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~WakeFd() {
        if (m_fd >= 0)
            close(m_fd);
    }
    WakeFd(const WakeFd&) = delete;
    WakeFd& operator=(const WakeFd&) = delete;
    int Fd() const { return m_fd; }

private:
    const int m_fd;
};

bool IsTokenChar(char c) {
    return c > 0x20 && c < 0x7f && std::strchr("\"(),/:;<=>?@[\\]{}", c) == nullptr;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// How the request's body is framed, from every header that bears on it.
struct Framing {
    bool clear = true;     // false: 400 and close
    bool length = false;   // a Content-Length was given
    size_t declared = 0;   // its value
    bool chunked = false;  // Transfer-Encoding: chunked
};

Framing ReadFraming(const httplib::Request& req) {
    Framing f;
    std::string lengthText;
    size_t codings = 0;
    for (const auto& header : req.headers) {
        const std::string& name = header.first;
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsTokenChar)) {
            f.clear = false;  // white space before the colon, or another byte no name holds
        } else if (strcasecmp(name.c_str(), "Content-Length") == 0) {
            // Repeated (as headers or as a list) only with one value.
            const std::string& value = header.second;
            size_t start = 0;
            for (;;) {
                const size_t comma = value.find(',', start);
                const std::string item =
                    Trimmed(value.substr(start, comma == std::string::npos ? comma : comma - start));
                if (item.empty() || item.size() > 18 ||
                    item.find_first_not_of("0123456789") != std::string::npos ||
                    (f.length && item != lengthText))
                    f.clear = false;
                f.length = true;
                lengthText = item;
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0) {
            ++codings;
            f.chunked = strcasecmp(Trimmed(header.second).c_str(), "chunked") == 0;
            if (!f.chunked)
                f.clear = false;
        }
    }
    if (codings > 1)
        f.clear = false;
    if (f.clear && f.length)
        f.declared = static_cast<size_t>(std::strtoull(lengthText.c_str(), nullptr, 10));
    return f;
}

// The methods whose body the HTTP library reads; any other would leave it to be taken for the
// next request.
bool TakesBody(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

const char kBusyAnswer[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// A 503 for a connection there is no place for, where it has sent something it can be answered
// in (plain HTTP, or a request through a TLS session made), without waiting; then closed.
void RefuseConnection(WaitingRoom::Guest& guest, bool tls) {
    const int fd = guest.fd;
    if (guest.head && guest.head->Secured()) {
        ERR_clear_error();
        SSL_write(guest.head->Ssl(), kBusyAnswer, static_cast<int>(sizeof kBusyAnswer - 1));
    } else if (!tls) {
        char byte = 0;
        if ((guest.head && guest.head->Sent()) || recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
            [[maybe_unused]] const ssize_t sent =
                send(fd, kBusyAnswer, sizeof kBusyAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }
    guest.head.reset();
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

// The listener's task queue: each accepted connection goes to the waiting room at once, on the
// listener's thread (process_and_close_socket); when the listener stops, the room and the pool
// end.
class ListenerQueue : public httplib::TaskQueue {
public:
    ListenerQueue(WaitingRoom* room, std::shared_ptr<WorkerPool> pool) : m_room(room), m_pool(std::move(pool)) {}
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {
        m_room->Stop();
        m_pool->Shutdown();
    }

private:
    WaitingRoom* m_room;
    std::shared_ptr<WorkerPool> m_pool;
};

}  // namespace

GuardedHttpServer::GuardedHttpServer(const GuardSettings& settings, SSL_CTX* tls)
    : m_settings(settings),
      m_tls(tls),
      m_table(settings.maxConnections, settings.maxBodies, settings.timeouts.bodyGraceMs,
              settings.timeouts.bodyMinBytesPerSecond, settings.maxUntrustedBodies, settings.headGraceMs,
              settings.minimumMs, settings.timeouts.answerSpanMs) {
    m_pool = std::make_shared<WorkerPool>(settings.maxConnections + settings.spareThreads);
    // The descriptors of the listener's share of the file limit not held by its places (and by
    // connections that gave way, until their threads notice) are the room's, which holds twice
    // its limit at most (its guests, and newcomers not yet looked at).
    auto roomLimit = [max = settings.maxWaiting, served = 2 * (settings.maxConnections + settings.spareThreads)] {
        const size_t share = FileLimit::ListenerShare();
        return std::max<size_t>(8, std::min(max, share > served ? (share - served) / 2 : 0));
    };
    WaitingRoom::Settings room;
    room.deadlineMs = settings.timeouts.headMs;
    room.placeWaitMs = settings.headGraceMs;
    room.youngMs = settings.minimumMs;
    room.tls = tls;
    room.maxHeadBytes = ConnectionStream::kBufferBytes;
    m_room = std::make_unique<WaitingRoom>(
        roomLimit, room, [this](WaitingRoom::Guest& guest) { return TakeIn(guest); },
        [this](WaitingRoom::Guest& guest) {
            ++m_refused;
            RefuseConnection(guest, m_tls != nullptr);
        });
    // The library's default adds SO_REUSEPORT, with which a second server of the same user
    // binds a port already listened on and the kernel splits the connections between them.
    set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    new_task_queue = [this] { return new ListenerQueue(m_room.get(), m_pool); };
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        return AdmitBody(req, res, false) ? HandlerResponse::Unhandled : HandlerResponse::Handled;
    });
    // A client that asks before sending its body is answered the same way, before sending it.
    set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
        return AdmitBody(req, res, true) ? 100 : res.status;
    });
}

GuardedHttpServer::~GuardedHttpServer() {
    m_room->Stop();
    m_pool->Shutdown();
    if (m_tls)
        SSL_CTX_free(m_tls);
}

SSL_CTX* GuardedHttpServer::NewTlsContext(const std::string& certFile, const std::string& keyFile,
                                          std::string* error) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        *error = "cannot make a TLS context";
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // TLS 1.2 only with forward-secret AEAD suites; TLS 1.3's own suites stay the library's.
    if (SSL_CTX_set_cipher_list(ctx, kTls12Suites) != 1) {
        SSL_CTX_free(ctx);
        *error = "cannot set the TLS 1.2 cipher suites";
        return nullptr;
    }
    SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1) {
        SSL_CTX_free(ctx);
        *error = "cannot load the server certificate " + certFile + " and key " + keyFile;
        return nullptr;
    }
    return ctx;
}

int GuardedHttpServer::Bind(const std::string& host, int port, int* error) {
    errno = 0;
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        if (error)
            *error = errno;
        return -1;
    }
    ::listen(svr_sock_.load(), SOMAXCONN);
    return bound;
}

void GuardedHttpServer::Stop() {
    m_table.Close();
    m_room->Stop();
    stop();
}

void GuardedHttpServer::CloseAfterAnswer(httplib::Response& res) {
    res.set_header("Connection", "close");
    if (t_connection)
        t_connection->closeAfterAnswer = true;
}

size_t GuardedHttpServer::DeclaredLength(const httplib::Request& req) {
    const Framing framing = ReadFraming(req);
    return framing.clear ? framing.declared : 0;
}

bool GuardedHttpServer::AdmitBody(const httplib::Request& req, httplib::Response& res, bool asked) {
    const Framing framing = ReadFraming(req);
    if (!framing.clear) {
        res.status = 400;
        CloseAfterAnswer(res);
        return false;
    }
    if (framing.chunked && framing.length)
        CloseAfterAnswer(res);  // read as chunked; what a reader of the length made of it ends here
    if (!framing.chunked && framing.declared == 0)
        return true;
    BodyLimit limit;
    if (!TakesBody(req.method)) {
        res.status = 413;
    } else if (m_gate && !m_gate(req, res, &limit)) {
        // the gate's own answer
    } else if (framing.chunked && !limit.streamed) {
        res.status = 411;
    } else if (framing.declared > limit.maxBytes) {
        res.status = 413;
    } else if (t_connection && !TakeBodyPlace(framing.declared, framing.chunked, limit.untrusted, asked)) {
        ++m_busyBodies;
        res.status = 503;
        if (m_busy)
            m_busy(req, res);
    } else {
        if (t_connection) {
            t_connection->stream->ExpectBody(framing.chunked ? limit.maxBytes : framing.declared,
                                             !framing.chunked);
            // It gave way while it waited for its body: served, and then the connection ends.
            if (m_table.GaveWay(t_connection->id))
                CloseAfterAnswer(res);
        }
        return true;
    }
    CloseAfterAnswer(res);
    return false;
}

bool GuardedHttpServer::TakeBodyPlace(size_t declared, bool chunked, bool untrusted, bool asked) {
    ConnectionStream& stream = *t_connection->stream;
    // A body that came whole with its head is read without waiting: it takes no place.
    if (!chunked && stream.Buffered() >= declared) {
        m_table.SetPhase(t_connection->id, ConnectionTable::Phase::kBody);
        return true;
    }
    if (m_table.EnterBody(t_connection->id, untrusted))
        return true;
    // No place: a small body sent after its head (an ordinary client's second write) waits for
    // its bytes in the connection's buffer, the connection giving way to newcomers when no
    // idle connection, slow head or slow body can. Having given way, it is woken at once: a
    // body already whole by then is served, else it is refused as busy, and either is
    // answered in full before the connection closes, so that its thread is free again.
    if (chunked || asked || declared > ConnectionStream::kBufferBytes)
        return false;
    const WakeFd wake;
    if (wake.Fd() < 0 || !m_table.WaitForBody(t_connection->id, wake.Fd()))
        return false;
    const bool whole = stream.AwaitBuffered(declared, m_settings.placelessBodyMs, wake.Fd());
    // Out of kBodyWait before the eventfd closes: the table no longer writes to it.
    m_table.SetPhase(t_connection->id, whole ? ConnectionTable::Phase::kBody : ConnectionTable::Phase::kBusy);
    return whole;
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    m_room->Enter(sock);
    return true;
}

bool GuardedHttpServer::TakeIn(WaitingRoom::Guest& guest) {
    auto progress = std::make_shared<BodyProgress>();
    // Its head is whole: its time as a head counts from now.
    const uint64_t id = m_table.Admit(guest.fd, progress.get(), WaitingRoom::Clock::now(), true);
    if (id == 0)
        return false;
    const int sock = guest.fd;
    SSL* ssl = guest.head ? guest.head->ReleaseSsl() : nullptr;
    auto bytes = std::make_shared<std::string>(guest.head ? guest.head->TakeBytes() : std::string());
    const bool posted = m_pool->Post([this, sock, id, progress, ssl, bytes] {
        Serve(sock, id, progress.get(), ssl, *bytes);
        m_table.Remove(id);
        close(sock);
        m_room->Wake();  // a place is free
    });
    if (!posted) {  // the pool has ended: the server stops
        if (ssl)
            SSL_free(ssl);
        m_table.Remove(id);
        close(sock);
    }
    return true;
}

bool GuardedHttpServer::Serve(socket_t sock, uint64_t id, BodyProgress* progress, SSL* ssl,
                              const std::string& preread) {
    ConnectionStream stream(sock, m_tls, m_settings.timeouts, &m_bytesRead, progress, ssl, preread);
    Connection connection;
    connection.id = id;
    connection.stream = &stream;
    CurrentConnection current(&connection);
    if (!stream.Handshake())
        return false;
    bool served = true;
    for (size_t left = keep_alive_max_count_; left > 0 && is_running(); --left) {
        if (left != keep_alive_max_count_) {
            m_table.SetPhase(id, ConnectionTable::Phase::kIdle);
            if (!stream.WaitForRequest(static_cast<int>(keep_alive_timeout_sec_ * 1000)))
                break;
            m_table.SetPhase(id, ConnectionTable::Phase::kHead);
            stream.BeginHead();
        }
        bool closed = false;
        served = process_request(stream, left == 1, closed, [&](httplib::Request& req) {
            req.ranges.clear();  // the routes answer ranges themselves
            m_table.SetPhase(id, ConnectionTable::Phase::kBusy);
            stream.BeginBody();
        });
        const bool sent = stream.Flush();  // the answer, head and body together
        // After a 400 or 414 the head was not understood: the next request cannot be told
        // apart from what is left of this one.
        const int status = stream.AnswerStatus();
        if (connection.closeAfterAnswer || status == 400 || status == 414) {
            // Answered: while it drains, the connection gives way to a newcomer like an idle one.
            // One that gave way already (its socket left whole for its answer) drains only what
            // has arrived: its place is another's, and its thread is wanted.
            const bool gaveWay = m_table.GaveWay(id);
            m_table.SetPhase(id, ConnectionTable::Phase::kIdle);
            stream.Drain(m_settings.drainBytes, gaveWay ? 0 : m_settings.drainMs);
            break;
        }
        if (!served || !sent || closed || stream.ReadFailed())
            break;
    }
    return served;
}

}  // namespace http
}  // namespace devcloud
