#pragma once
// The in-process HTTP server the GuardedHttpServer tests run against, their settings and their
// client connections (plain or TLS).
// Threads: the test's thread; the server's own threads serve it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <LoopbackSocket.h>
#include <RawHttpConnection.h>

#include "GuardedHttpServer.h"
#include "RawTlsConnection.h"

namespace devcloud {
namespace http {

using rawhttp::RawHttpConnection;

// A GuardedHttpServer on a free port with a few routes:
//   GET  /hello           "hi"
//   POST /echo            echoes a body of at most kEchoLimit bytes (read whole by the library)
//   POST /stream          counts a streamed body of at most kStreamLimit bytes
//   POST /secret          needs "X-Key: k" before its body is read, then like /echo
//   POST /open            like /echo, its body untrusted (anyone may send it)
//   GET  /held            answers "held" once Release is called
// A body that finds no place is answered 503 "busy".
class GuardedServer {
public:
    static constexpr size_t kEchoLimit = 1000;
    static constexpr long long kStreamLimit = 5000;

    explicit GuardedServer(const GuardSettings& settings, SSL_CTX* tls = nullptr)
        : m_server(std::make_unique<GuardedHttpServer>(settings, tls)) {
        GuardedHttpServer& s = *m_server;
        s.set_keep_alive_timeout(1);
        s.SetBodyGate([](const httplib::Request& req, httplib::Response& res, BodyLimit* limit) {
            if (req.path == "/secret" && req.get_header_value("X-Key") != "k") {
                res.status = 401;
                res.set_content("no key", "text/plain");
                return false;
            }
            limit->maxBytes = req.path == "/stream" ? kStreamLimit : kEchoLimit;
            limit->streamed = req.path == "/stream";
            limit->untrusted = req.path == "/open";
            return true;
        });
        s.SetBusyAnswer([](const httplib::Request&, httplib::Response& res) {
            res.status = 503;
            res.set_content("busy", "text/plain");
        });
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
        s.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(m_heldLock);
            ++m_holding;
            m_heldChanged.notify_all();
            m_heldChanged.wait_for(lock, std::chrono::seconds(60), [this] { return m_released; });
            --m_holding;
            res.set_content("held", "text/plain");
        });
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "text/plain");
        };
        s.Post("/echo", echo);
        s.Post("/secret", echo);
        s.Post("/open", echo);
        s.Post("/stream", [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& content) {
            long long received = 0;
            const bool complete = content([&](const char*, size_t length) {
                received += static_cast<long long>(length);
                return received <= kStreamLimit;
            });
            if (!complete) {
                GuardedHttpServer::CloseAfterAnswer(res);
                res.status = 413;
                return;
            }
            res.set_content(std::to_string(received), "text/plain");
        });
        m_port = s.Bind("127.0.0.1", 0);
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::yield();
    }
    ~GuardedServer() {
        Release();
        m_server->Stop();
        m_thread.join();
    }

    int Port() const { return m_port; }

    // Waits until n requests wait in /held; false after 30 s.
    bool WaitUntilHolding(int n) {
        std::unique_lock<std::mutex> lock(m_heldLock);
        return m_heldChanged.wait_for(lock, std::chrono::seconds(30), [&] { return m_holding == n; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_heldLock);
        m_released = true;
        m_heldChanged.notify_all();
    }
    GuardedHttpServer& Server() { return *m_server; }

    // Waits until the server holds no connection (those closed by their clients may take a
    // moment to notice); false when one is still open after 30 s.
    bool WaitUntilNoConnection() const {
        for (int i = 0; i < 3000; ++i) {
            if (m_server->OpenConnections() == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_server->OpenConnections() == 0;
    }

    // GET /hello with a fresh client that gives up after 5 s: true when it answered "hi".
    bool Hello() const {
        httplib::Client client("127.0.0.1", m_port);
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        httplib::Result r = client.Get("/hello");
        return r && r->status == 200 && r->body == "hi";
    }

private:
    std::unique_ptr<GuardedHttpServer> m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_heldLock;
    std::condition_variable m_heldChanged;
    int m_holding = 0;
    bool m_released = false;
};

// Bodies are held to their pace only after bodyMs (the tests with these settings look at the
// progress rule and the limit, not at the pace: see PacedBodies).
inline GuardSettings Settings(size_t maxConnections, int headMs, int bodyMs) {
    GuardSettings s;
    s.maxConnections = maxConnections;
    s.timeouts.headMs = headMs;
    s.timeouts.bodyMs = bodyMs;
    s.timeouts.bodyGraceMs = bodyMs;
    return s;
}

inline std::string PostHead(const std::string& path, const std::string& length, const std::string& extra = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\n" + extra +
           (length.empty() ? std::string() : "Content-Length: " + length + "\r\n") + "\r\n";
}

// The test server's TLS context (the server frees it), or null.
inline SSL_CTX* TestTls() {
    std::string error;
    SSL_CTX* tls = GuardedHttpServer::NewTlsContext(std::string(DEVCLOUD_CERT_DIR) + "/server.pem",
                                                    std::string(DEVCLOUD_CERT_DIR) + "/server.key", &error);
    EXPECT_NE(tls, nullptr) << error;
    return tls;
}

// One client connection, plain or over TLS, for tests that run the same steps on both.
class ClientConnection {
public:
    // How far the connection goes before it is used.
    enum class Start {
        kReady,        // connected (over TLS: the handshake done)
        kInHandshake,  // over TLS: only the client's hello sent (Finish completes it)
    };
    ClientConnection(int port, bool tls, Start start = Start::kReady) {
        if (tls)
            m_tls = std::make_unique<rawhttp::RawTlsConnection>(
                port, start == Start::kInHandshake ? rawhttp::RawTlsConnection::Start::kHelloOnly
                                                   : rawhttp::RawTlsConnection::Start::kWhole);
        else
            m_plain = std::make_unique<RawHttpConnection>(port);
    }
    // Completes a TLS handshake begun with kInHandshake; false when the server ended it.
    bool Finish() { return m_tls ? m_tls->FinishHandshake() : m_plain->Connected(); }
    bool Send(const std::string& bytes) { return m_tls ? m_tls->Send(bytes) : m_plain->Send(bytes); }
    int ReadStatus() { return m_tls ? m_tls->ReadStatus() : m_plain->ReadStatus(); }
    std::string Received() const { return m_tls ? m_tls->Received() : m_plain->Received(); }
    bool ClosedByServer() { return m_tls ? m_tls->ClosedByServer() : m_plain->ClosedByServer(); }
    bool Alerted() const { return m_tls && m_tls->Alerted(); }

private:
    std::unique_ptr<RawHttpConnection> m_plain;
    std::unique_ptr<rawhttp::RawTlsConnection> m_tls;
};

// Waits up to 30 s for what `done` tells: true as soon as one read of it holds (never read
// again after that: a count may fall between two reads), else its last answer.
template <typename Done>
bool Eventually(Done done) {
    for (int wait = 0; wait < 3000; ++wait) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

}  // namespace http
}  // namespace devcloud
