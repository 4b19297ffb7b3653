#pragma once
// RawHttpConnection: one TCP connection to a loopback HTTP server, for tests that send exactly
// the bytes they choose: a request head a byte at a time, a body that stops half-way, an upload
// far larger than the server takes. Nothing here waits a fixed time: every wait ends when the
// server acts, with a generous bound against a server that never does.
// Threads: one connection per thread.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "LoopbackSocket.h"

namespace rawhttp {

class RawHttpConnection {
public:
    explicit RawHttpConnection(int port) : m_socket(port) {}

    bool Connected() const { return m_socket.Connected(); }

    // Sends all bytes; false when the server closed the connection first.
    bool Send(const std::string& bytes) { return m_socket.SendAll(bytes); }

    // Sends head, then up to bodyBytes body bytes as fast as the connection takes them, and
    // stops sending as soon as the server answers. Returns the answer's status (0: none, or the
    // connection broke); *sent receives the body bytes the connection took.
    int Upload(const std::string& head, size_t bodyBytes, size_t* sent) {
        *sent = 0;
        if (!Send(head))
            return 0;
        static const std::string kChunk(64 * 1024, 'u');
        while (*sent < bodyBytes) {
            pollfd p{m_socket.Fd(), static_cast<short>(POLLIN | POLLOUT), 0};
            if (poll(&p, 1, 30000) <= 0)
                return 0;
            if (p.revents & (POLLIN | POLLHUP | POLLERR))
                return ReadStatus();
            const size_t n = std::min(kChunk.size(), bodyBytes - *sent);
            const ssize_t written = send(m_socket.Fd(), kChunk.data(), n, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return ReadStatus();
            if (written > 0)
                *sent += static_cast<size_t>(written);
        }
        return ReadStatus();
    }

    // Reads an answer's head and returns its status; 0 when none arrives within 30 s or the
    // connection ends first. The rest of the answer (head and body) stays in Received().
    int ReadStatus() {
        while (m_received.find("\r\n\r\n") == std::string::npos &&
               m_socket.ReadSome(&m_received, 30000) == LoopbackSocket::Read::kData) {
        }
        if (m_received.compare(0, 9, "HTTP/1.1 ") != 0)
            return 0;
        return std::atoi(m_received.c_str() + 9);
    }

    // Waits until the server ends the connection (end of stream or reset), reading whatever
    // it still sends; false when it is still open after 60 s.
    bool ClosedByServer() {
        for (;;) {
            const LoopbackSocket::Read read = m_socket.ReadSome(&m_received, 60000);
            if (read != LoopbackSocket::Read::kData)
                return read == LoopbackSocket::Read::kClosed;
        }
    }

    const std::string& Received() const { return m_received; }

    // Whether the server has sent something or ended the connection by now (nothing is read).
    bool HeardFromServer() const {
        if (!m_received.empty() || !m_socket.Connected())
            return true;
        pollfd p{m_socket.Fd(), POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }

private:
    LoopbackSocket m_socket;
    std::string m_received;
};

// One upload that the server is expected to refuse: a fresh connection sends head and up to
// bodyBytes of body, reads the answer and waits until the server has closed the connection.
struct Refusal {
    int status = 0;   // the answer's status (0: none)
    size_t sent = 0;  // body bytes the connection took
    bool closedByServer = false;
};

inline Refusal UploadOnce(int port, const std::string& head, size_t bodyBytes) {
    RawHttpConnection connection(port);
    Refusal r;
    r.status = connection.Upload(head, bodyBytes, &r.sent);
    r.closedByServer = connection.ClosedByServer();
    return r;
}

}  // namespace rawhttp
