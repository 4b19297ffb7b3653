#pragma once
// HeldLoopbackPort: a TCP socket on a 127.0.0.1 port of the kernel's choice, held while the
// object lives, so no other program takes the port meanwhile:
//  - Closed: bound, never listening; every connection there is refused,
//  - Listening: a server that accepts nothing,
//  - ListeningShared: the same with SO_REUSEADDR and SO_REUSEPORT, as a server that lets others
//    share its port holds it.
// ClosedLoopbackPort: a port where nobody listens, for as long as the object lives.
// Header only; any thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class HeldLoopbackPort {
public:
    enum class Mode { Closed, Listening, ListeningShared };

    explicit HeldLoopbackPort(Mode mode) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            return;
        }
        if (mode == Mode::ListeningShared) {
            const int yes = 1;
            setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            setsockopt(m_fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            (mode == Mode::Closed || listen(m_fd, 64) == 0) &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
            m_port = ntohs(addr.sin_port);
        }
    }
    ~HeldLoopbackPort() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    HeldLoopbackPort(const HeldLoopbackPort&) = delete;
    HeldLoopbackPort& operator=(const HeldLoopbackPort&) = delete;
    // 0 when no port could be had.
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

class ClosedLoopbackPort : public HeldLoopbackPort {
public:
    ClosedLoopbackPort() : HeldLoopbackPort(Mode::Closed) {}
};
