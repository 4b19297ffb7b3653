#pragma once
// LoopbackSocket: a TCP connection to a port on 127.0.0.1 for tests that speak a protocol by
// hand (RawHttpConnection, the RTSP test connection): connect, send all, read what arrives.
// Threads: one socket per thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace rawhttp {

class LoopbackSocket {
public:
    explicit LoopbackSocket(int port) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~LoopbackSocket() { Close(); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    bool Connected() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    void Close() {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    // Sends all bytes; false when the peer closed the connection first.
    bool SendAll(const std::string& bytes) {
        size_t sent = 0;
        while (m_fd >= 0 && sent < bytes.size()) {
            const ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return m_fd >= 0;
    }

    enum class Read { kData, kClosed, kTimedOut };
    // Appends what arrives within timeoutMs to *into: kData, kClosed (end of stream, reset or
    // error) or kTimedOut.
    Read ReadSome(std::string* into, int timeoutMs) {
        if (m_fd < 0)
            return Read::kClosed;
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return Read::kTimedOut;
        char buffer[16384];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return Read::kClosed;
        into->append(buffer, static_cast<size_t>(n));
        return Read::kData;
    }

private:
    int m_fd;
};

}  // namespace rawhttp
