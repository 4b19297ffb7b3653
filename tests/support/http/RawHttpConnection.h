#pragma once
// RawHttpConnection: one TCP connection to a loopback HTTP server, for tests that send exactly
// the bytes they choose: a request head a byte at a time, a body that stops half-way, an upload
// far larger than the server takes. Nothing here waits a fixed time: every wait ends when the
// server acts, with a generous bound against a server that never does.
// Threads: one connection per thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace rawhttp {

class RawHttpConnection {
public:
    explicit RawHttpConnection(int port) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~RawHttpConnection() {
        if (m_fd >= 0)
            close(m_fd);
    }
    RawHttpConnection(const RawHttpConnection&) = delete;
    RawHttpConnection& operator=(const RawHttpConnection&) = delete;

    bool Connected() const { return m_fd >= 0; }

    // Sends all bytes; false when the server closed the connection first.
    bool Send(const std::string& bytes) {
        size_t sent = 0;
        while (m_fd >= 0 && sent < bytes.size()) {
            const ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return m_fd >= 0;
    }

    // Sends head, then up to bodyBytes body bytes as fast as the connection takes them, and
    // stops sending as soon as the server answers. Returns the answer's status (0: none, or the
    // connection broke); *sent receives the body bytes the connection took.
    int Upload(const std::string& head, size_t bodyBytes, size_t* sent) {
        *sent = 0;
        if (!Send(head))
            return 0;
        static const std::string kChunk(64 * 1024, 'u');
        while (*sent < bodyBytes) {
            pollfd p{m_fd, static_cast<short>(POLLIN | POLLOUT), 0};
            if (poll(&p, 1, 30000) <= 0)
                return 0;
            if (p.revents & (POLLIN | POLLHUP | POLLERR))
                return ReadStatus();
            const size_t n = std::min(kChunk.size(), bodyBytes - *sent);
            const ssize_t written = send(m_fd, kChunk.data(), n, MSG_NOSIGNAL | MSG_DONTWAIT);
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
        while (m_received.find("\r\n\r\n") == std::string::npos) {
            if (!ReadMore(30000))
                break;
        }
        if (m_received.compare(0, 9, "HTTP/1.1 ") != 0)
            return 0;
        return std::atoi(m_received.c_str() + 9);
    }

    // Waits until the server ends the connection (end of stream or reset), reading whatever
    // it still sends; false when it is still open after 60 s.
    bool ClosedByServer() {
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 60000) <= 0)
                return false;
            char buffer[4096];
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return true;
            m_received.append(buffer, static_cast<size_t>(n));
        }
    }

    const std::string& Received() const { return m_received; }

private:
    bool ReadMore(int timeoutMs) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        m_received.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int m_fd;
    std::string m_received;
};

}  // namespace rawhttp
