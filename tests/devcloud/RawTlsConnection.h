#pragma once
// RawTlsConnection: one TLS connection to a loopback HTTPS server, for tests that send exactly
// the bytes they choose (a head and its body in writes of their own) and read the answers of a
// kept-alive connection one by one. It tells an answer apart from a connection that ended
// without one and from one the server ended with a fatal TLS alert. The server's certificate
// is not checked: these tests look at what the server does with the bytes, not who it is.
// Nothing here waits a fixed time: every read ends when the server acts, or after a generous
// bound against a server that never does.
// Threads: one connection per thread.
#include <openssl/err.h>
#include <fcntl.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "LoopbackSocket.h"

namespace rawhttp {

class RawTlsConnection {
public:
    // One answer read from the connection.
    struct Answer {
        int status = 0;     // 0: none came
        std::string head;   // through the empty line
        std::string body;   // Content-Length bytes
        bool close = false;  // the answer says "Connection: close"
    };

    // How far the constructor takes the handshake.
    enum class Start {
        kWhole,      // completes it
        kHelloOnly,  // sends the client's hello only: the connection stays in its handshake
                     // until FinishHandshake
    };

    // Connects and completes the handshake (false in Connected() when either failed), or with
    // kHelloOnly only begins it.
    explicit RawTlsConnection(int port, Start start = Start::kWhole)
        : m_socket(port), m_ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free) {
        if (!m_socket.Connected() || !m_ctx)
            return;
        // Blocking reads and writes inside the TLS library end after 30 s at most.
        const timeval limit{30, 0};
        setsockopt(m_socket.Fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(m_socket.Fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        SSL_CTX_set_min_proto_version(m_ctx.get(), TLS1_2_VERSION);
        m_ssl.reset(SSL_new(m_ctx.get()));
        if (!m_ssl || SSL_set_fd(m_ssl.get(), m_socket.Fd()) != 1)
            return;
        SSL_set_app_data(m_ssl.get(), this);
        SSL_set_info_callback(m_ssl.get(), &RawTlsConnection::OnInfo);
        if (start == Start::kHelloOnly) {
            // One step without waiting: the hello goes out, the server's answer is left unread.
            const int flags = fcntl(m_socket.Fd(), F_GETFL, 0);
            fcntl(m_socket.Fd(), F_SETFL, flags | O_NONBLOCK);
            const int result = SSL_connect(m_ssl.get());
            m_begun = result == 1 || SSL_get_error(m_ssl.get(), result) == SSL_ERROR_WANT_READ;
            ERR_clear_error();
            fcntl(m_socket.Fd(), F_SETFL, flags);
            return;
        }
        m_connected = Run([this] { return SSL_connect(m_ssl.get()); }) == 1;
    }

    // Completes a handshake begun with kHelloOnly; false when it failed (the server ended the
    // connection meanwhile).
    bool FinishHandshake() {
        if (m_begun && !m_connected)
            m_connected = Run([this] { return SSL_connect(m_ssl.get()); }) == 1;
        return m_connected;
    }
    RawTlsConnection(const RawTlsConnection&) = delete;
    RawTlsConnection& operator=(const RawTlsConnection&) = delete;

    bool Connected() const { return m_connected; }
    // The server sent a fatal alert (it ended the session with an error).
    bool Alerted() const { return m_alerted; }

    // Sends all bytes as one or more TLS records; false when the connection failed first.
    bool Send(const std::string& bytes) {
        if (!m_connected || bytes.empty())
            return m_connected;
        return Run([&] { return SSL_write(m_ssl.get(), bytes.data(), static_cast<int>(bytes.size())); }) ==
               static_cast<int>(bytes.size());
    }

    // Reads the next answer (head and its Content-Length body); status 0 when the connection
    // ended (or nothing came within 30 s) before the answer was whole.
    Answer ReadAnswer() {
        Answer answer;
        size_t headEnd = std::string::npos;
        while ((headEnd = m_received.find("\r\n\r\n")) == std::string::npos) {
            if (ReadMore() != Read::kData)
                return answer;
        }
        const std::string head = m_received.substr(0, headEnd + 4);
        if (head.compare(0, 9, "HTTP/1.1 ") != 0)
            return answer;
        size_t length = 0;
        const size_t at = FindHeader(head, "content-length:");
        if (at != std::string::npos)
            length = static_cast<size_t>(std::strtoull(head.c_str() + at, nullptr, 10));
        while (m_received.size() < head.size() + length) {
            if (ReadMore() != Read::kData)
                return answer;
        }
        answer.status = std::atoi(head.c_str() + 9);
        answer.head = head;
        answer.body = m_received.substr(head.size(), length);
        const size_t connection = FindHeader(head, "connection:");
        answer.close = connection != std::string::npos && head.compare(connection, 6, " close") == 0;
        m_answered += m_received.substr(0, head.size() + length);
        m_received.erase(0, head.size() + length);
        return answer;
    }

    // Like RawHttpConnection: the status of the next answer (read whole), 0 when none came.
    int ReadStatus() { return ReadAnswer().status; }
    // The answers read so far, and what came after them.
    std::string Received() const { return m_answered + m_received; }

    // Waits until the server ends the connection (close_notify, end of stream or reset); false
    // when it is still open after 60 s or sends more bytes first.
    bool ClosedByServer() { return m_received.empty() && ReadMore(60000) == Read::kClosed; }

    // Whether the server has sent something or ended the connection by now (nothing is read).
    bool HeardFromServer() const {
        if (!m_connected || !m_received.empty() || SSL_pending(m_ssl.get()) > 0)
            return true;
        pollfd p{m_socket.Fd(), POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }

private:
    // Runs an SSL call, waiting up to timeoutMs for the socket whenever it asks to; its result.
    template <typename Call>
    int Run(Call call, int timeoutMs = 30000) {
        for (;;) {
            const int result = call();
            if (result > 0)
                return result;
            const int error = SSL_get_error(m_ssl.get(), result);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                ERR_clear_error();
                return result;
            }
            pollfd p{m_socket.Fd(), static_cast<short>(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
            if (poll(&p, 1, timeoutMs) <= 0)
                return -1;
        }
    }

    enum class Read { kData, kClosed, kTimedOut };
    // Appends what the next read brings: kData, kClosed (the end of the connection, a reset or
    // an alert) or kTimedOut (nothing within timeoutMs).
    Read ReadMore(int timeoutMs = 30000) {
        if (!m_connected)
            return Read::kClosed;
        if (SSL_pending(m_ssl.get()) == 0) {
            pollfd p{m_socket.Fd(), POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0)
                return Read::kTimedOut;
        }
        char buffer[16384];
        const int n = Run([&] { return SSL_read(m_ssl.get(), buffer, sizeof buffer); }, timeoutMs);
        if (n <= 0)
            return Read::kClosed;
        m_received.append(buffer, static_cast<size_t>(n));
        return Read::kData;
    }

    // Where the value of a header (name in lower case, with its colon) begins in head; npos.
    static size_t FindHeader(const std::string& head, const std::string& name) {
        std::string lower = head;
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        const size_t at = lower.find("\r\n" + name);
        return at == std::string::npos ? at : at + 2 + name.size();
    }

    static void OnInfo(const SSL* ssl, int where, int value) {
        // An alert received (not one this end sends on its own error), and a fatal one.
        if ((where & SSL_CB_ALERT) != 0 && (where & SSL_CB_READ) != 0 && (value >> 8) == SSL3_AL_FATAL)
            static_cast<RawTlsConnection*>(SSL_get_app_data(ssl))->m_alerted = true;
    }

    LoopbackSocket m_socket;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> m_ctx;
    std::unique_ptr<SSL, decltype(&SSL_free)> m_ssl{nullptr, SSL_free};
    bool m_connected = false;
    bool m_begun = false;  // kHelloOnly: the hello went out
    bool m_alerted = false;
    std::string m_answered;  // the answers read
    std::string m_received;  // what came after them
};

}  // namespace rawhttp
