#include "RtspRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "RtspServerFraming.h"
#include "StreamGuard.h"

namespace zrsdk {

namespace {

void SetNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

// Each side's writes go at once: FFmpeg's requests and the server's replies and interleaved
// packets are small, and Nagle's wait for the other side's delayed ACK would hold them back by
// tens of milliseconds (the first picture with them).
void SendAtOnce(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

std::string RtspRelay::Refused() const {
    std::lock_guard<std::mutex> lock(m_refusedMutex);
    return m_strRefused;
}

size_t RtspRelay::ServerAllowance(size_t room) const {
    if (!Refused().empty())
        return 0;
    const int64_t left = m_llAtPacket.load() + StreamGuard::kMaxBytesWithoutPicture + 1 - FromServer();
    return left <= 0 ? 0 : static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(room)));
}

RtspRelay::~RtspRelay() {
    m_bEnd = true;
    if (m_thread.joinable())
        m_thread.join();
    CloseFd(m_iListen);
}

int RtspRelay::Start(const std::string& host, int port) {
    m_iListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_iListen < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(m_iListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_iListen, 1) != 0 ||
        ::getsockname(m_iListen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        CloseFd(m_iListen);
        return -1;
    }
    SetNonBlocking(m_iListen);
    m_thread = std::thread([this, host, port] { Run(host, port); });
    return ntohs(address.sin_port);
}

void RtspRelay::Run(std::string host, int port) {
    int client = AcceptClient();
    int server = client >= 0 ? ConnectServer(host, port) : -1;
    if (client >= 0 && server >= 0)
        Copy(client, server);
    CloseFd(server);
    CloseFd(client);
}

int RtspRelay::AcceptClient() {
    pollfd entry{m_iListen, POLLIN, 0};
    // FFmpeg connects at once; a play that gave up before that stops the wait.
    while (!Stopping()) {
        if (::poll(&entry, 1, kStopLookMs) > 0) {
            const int client = ::accept4(m_iListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client >= 0) {
                SendAtOnce(client);
                return client;
            }
            if (errno != EAGAIN && errno != EINTR)
                return -1;
        }
    }
    return -1;
}

int RtspRelay::ConnectServer(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return -1;
    int server = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectMs);
    for (addrinfo* at = found; at && server < 0 && !Stopping(); at = at->ai_next) {
        int fd = ::socket(at->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            continue;
        // What the server may send ahead of the relay waits in this socket: its receive buffer
        // is fixed (before the connection, so the window is sized from it) instead of growing
        // with the kernel's tuning to tens of megabytes, which no count of the relay would see.
        const int receive = static_cast<int>(kServerReceiveBytes);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive, sizeof(receive));
        if (::connect(fd, at->ai_addr, at->ai_addrlen) != 0 && errno != EINPROGRESS) {
            CloseFd(fd);
            continue;
        }
        pollfd entry{fd, POLLOUT, 0};
        bool connected = false;
        while (!Stopping() && std::chrono::steady_clock::now() < deadline) {
            if (::poll(&entry, 1, kStopLookMs) > 0) {
                int error = 0;
                socklen_t size = sizeof(error);
                connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
                break;
            }
        }
        if (connected) {
            SendAtOnce(fd);
            server = fd;
        } else {
            CloseFd(fd);
        }
    }
    ::freeaddrinfo(found);
    return server;
}

void RtspRelay::Copy(int client, int server) {
    std::vector<char> toServer;
    std::vector<char> toClient;
    toServer.reserve(kBufferBytes);
    toClient.reserve(kBufferBytes);
    RtspServerFraming framing;
    char chunk[16 * 1024];
    // Reads FFmpeg's requests into toServer while it has room; false when FFmpeg closed or failed.
    auto fillFromClient = [&] {
        while (toServer.size() < kBufferBytes) {
            const ssize_t n = ::recv(client, chunk, std::min(sizeof(chunk), kBufferBytes - toServer.size()), 0);
            if (n > 0) {
                toServer.insert(toServer.end(), chunk, chunk + n);
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EINTR);
        }
        return true;
    };
    // Reads the server into toClient as far as its allowance goes; false when the server closed or
    // failed.
    auto fillFromServer = [&] {
        size_t allowed;
        while ((allowed = ServerAllowance(kBufferBytes - toClient.size())) > 0) {
            const ssize_t n = ::recv(server, chunk, std::min(sizeof(chunk), allowed), 0);
            if (n > 0) {
                m_llFromServer.fetch_add(n);
                const std::string why = framing.Take(chunk, static_cast<size_t>(n));
                if (!why.empty()) {
                    std::lock_guard<std::mutex> lock(m_refusedMutex);
                    m_strRefused = why;
                    return true;
                }
                toClient.insert(toClient.end(), chunk, chunk + n);
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EINTR);
        }
        return true;
    };
    // Writes what `buffer` holds to `to`; false when `to` failed.
    auto drain = [](int to, std::vector<char>& buffer) {
        while (!buffer.empty()) {
            const ssize_t n = ::send(to, buffer.data(), buffer.size(), MSG_NOSIGNAL);
            if (n > 0) {
                buffer.erase(buffer.begin(), buffer.begin() + n);
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EINTR);
        }
        return true;
    };
    while (!Stopping()) {
        const bool readServer = ServerAllowance(kBufferBytes - toClient.size()) > 0;
        // The server is left out of the wait while there is nothing to do with it (nothing to
        // send, no read allowed), so that its hanging up does not wake the relay without end.
        pollfd entries[2] = {
            {client,
             static_cast<short>((toServer.size() < kBufferBytes ? POLLIN : 0) |
                                (toClient.empty() ? 0 : POLLOUT)),
             0},
            {readServer || !toServer.empty() ? server : -1,
             static_cast<short>((readServer ? POLLIN : 0) | (toServer.empty() ? 0 : POLLOUT)), 0},
        };
        if (::poll(entries, 2, kStopLookMs) <= 0)
            continue;
        if ((entries[0].revents & (POLLIN | POLLHUP | POLLERR)) && !fillFromClient())
            return;
        if ((entries[1].revents & (POLLIN | POLLHUP | POLLERR)) && !fillFromServer()) {
            drain(client, toClient);  // what the server said before it closed, as far as it goes at once
            return;
        }
        if (!drain(server, toServer) || !drain(client, toClient))
            return;
    }
}

}  // namespace zrsdk
