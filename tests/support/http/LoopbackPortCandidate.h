#pragma once
// LoopbackPortCandidate: a TCP port on 127.0.0.1 to start a test's server on when the server
// must be given its port, and keep it across its restarts (devcloud, the broker). Nothing is
// bound here, so nothing is chosen by binding and releasing: the port is picked at random
// outside the kernel's range for the ports of outgoing connections
// (/proc/sys/net/ipv4/ip_local_port_range), where no connection any program opens can take it,
// neither before the server binds it nor while the server is down for a restart. Another
// server may hold it all the same: the starter then tries another candidate.
// ClosedLoopbackPort: a port where nobody listens, for as long as the object lives.
// Header only; any thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <random>

inline int LoopbackPortCandidate() {
    int low = 32768;
    int high = 60999;
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int readLow = 0;
    int readHigh = 0;
    if (range >> readLow >> readHigh && readLow > 0 && readHigh >= readLow && readHigh <= 65535) {
        low = readLow;
        high = readHigh;
    }
    constexpr int kFirst = 10000;  // below: the ports of well-known services
    const int below = std::max(0, low - kFirst);
    const int above = std::max(0, 65535 - high);
    static std::mutex lock;
    static std::mt19937 random{std::random_device{}()};
    std::lock_guard<std::mutex> hold(lock);
    if (below + above == 0) {  // the kernel takes every port for its own: any of them
        return std::uniform_int_distribution<int>(1024, 65535)(random);
    }
    const int n = std::uniform_int_distribution<int>(0, below + above - 1)(random);
    return n < below ? kFirst + n : high + 1 + (n - below);
}

// A loopback port that refuses every connection while the object lives: a socket of its own is
// bound there (the kernel's choice) and never listens, so no other program takes the port.
class ClosedLoopbackPort {
public:
    ClosedLoopbackPort() {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(addr);
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
            m_port = ntohs(addr.sin_port);
        }
    }
    ~ClosedLoopbackPort() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
    ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;
    // 0 when no port could be had.
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};
