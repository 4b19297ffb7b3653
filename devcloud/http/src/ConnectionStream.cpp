/*
 * Carries one HTTP connection over a non-blocking socket, plain or TLS, with a time limit on its
 * waits. Input goes from RawRead through Fill into one buffer that read empties; BeginHead and
 * BeginBody set the phase, which selects the deadline and the counters. Small writes gather in
 * m_out and are flushed before more input is waited for, so the peer is not left waiting for an
 * answer held here. A new TLS connection needs Handshake before its first read, and BeginBody must
 * precede ExpectBody. The optional progress record is updated along the way.
 */
#include "ConnectionStream.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace devcloud {
namespace http {

namespace {

// The address at one end of a socket (getpeername or getsockname); "" and 0 when unknown.
void AddressOf(int fd, int (*which)(int, sockaddr*, socklen_t*), std::string* ip, int* port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // Stays "" when the call fails or the socket is neither IPv4 nor IPv6.
    char text[INET6_ADDRSTRLEN] = {0};
    *port = 0;
    if (which(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        if (address.ss_family == AF_INET) {
            const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
            inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
            *port = ntohs(v4.sin_port);
        } else if (address.ss_family == AF_INET6) {
            const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
            inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
            *port = ntohs(v6.sin6_port);
        }
    }
    *ip = text;
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // A passed deadline gives 0, since poll would take a negative time as "wait for ever". The cap
    // of an hour makes even time_point::max() fit an int; it is also the longest that one wait
    // lasts.
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60 * 60 * 1000));
}

}  // namespace

ConnectionStream::ConnectionStream(int fd, SSL_CTX* tls, const StreamTimeouts& timeouts,
                                   std::atomic<long long>* bytesRead, BodyProgress* progress, SSL* secured,
                                   const std::string& preread)
    : m_fd(fd), m_timeouts(timeouts), m_bytesRead(bytesRead), m_progress(progress) {
    // Reads and writes must return at once when nothing can move; otherwise they would block past
    // the deadlines that WaitFor keeps.
    const int flags = fcntl(m_fd, F_GETFL, 0);
    if (flags >= 0)
        fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    // Bytes already taken from the socket are placed in the buffer as if read here, and are
    // counted as read. Unlike progress, bytesRead must not be null.
    m_end = std::min(preread.size(), sizeof m_buffer);
    std::memcpy(m_buffer, preread.data(), m_end);
    m_bytesRead->fetch_add(static_cast<long long>(m_end));
    // A session handed in counts as past its handshake, so Handshake skips it. It belongs to this
    // object from here on: the destructor frees it.
    if (secured) {
        m_ssl = secured;
        m_secured = true;
    } else if (tls) {
        m_ssl = SSL_new(tls);
        if (m_ssl && SSL_set_fd(m_ssl, m_fd) != 1) {
            SSL_free(m_ssl);
            m_ssl = nullptr;
        }
    }
    BeginHead();
}

ConnectionStream::~ConnectionStream() {
    // Flushed before the session is freed, since TLS output still needs it. The socket is not
    // closed here.
    Flush();
    if (m_ssl)
        SSL_free(m_ssl);
}

// Run once by the constructor and needed again before each further request: it restarts the head's
// time and size limits and lets write recognise the next status line. An answerSpanSince of 0
// means that no answer is being timed.
void ConnectionStream::BeginHead() {
    m_phase = Phase::kHead;
    m_answerStatus = 0;
    if (m_progress)
        m_progress->answerSpanSince = 0;
    m_headDeadline = Clock::now() + std::chrono::milliseconds(m_timeouts.headMs);
    m_headBytes = 0;
}

void ConnectionStream::BeginBody() {
    m_phase = Phase::kBody;
    m_bodyStart = m_progressSince = Clock::now();
    m_progressBytes = 0;
    // No overall limit until ExpectBody sets one; until then only the progress window in
    // ReadDeadline applies.
    m_bodyDeadline = Clock::time_point::max();
    m_bodyExpected = 0;
    m_bodyBytes = 0;
    if (m_progress) {
        m_progress->bytes = 0;
        m_progress->done = false;
    }
}

void ConnectionStream::ExpectBody(size_t size, bool declared) {
    // The time allowed grows with the size: 1,000,000 bytes at a minimum of 1000 per second get
    // 1000 seconds plus the grace. The max avoids a division by zero, and the cap on seconds keeps
    // the milliseconds and the clock's sum in range.
    const double seconds = static_cast<double>(size) /
                           static_cast<double>(std::max<size_t>(m_timeouts.bodyMinBytesPerSecond, 1));
    const auto allowed = std::chrono::milliseconds(m_timeouts.bodyGraceMs) +
                         std::chrono::milliseconds(static_cast<long long>(std::min(seconds, 1e9) * 1000));
    // Counted from BeginBody, not from this call.
    m_bodyDeadline = m_bodyStart + allowed;
    // With 0 the read side never reports the body as done; the first write of the answer does it
    // instead.
    m_bodyExpected = declared ? size : 0;
}

ConnectionStream::Clock::time_point ConnectionStream::ReadDeadline() const {
    if (m_phase == Phase::kHead)
        return m_headDeadline;
    // Whichever ends first: the window since enough bytes last arrived, or the limit for the whole
    // body.
    return std::min(m_progressSince + std::chrono::milliseconds(m_timeouts.bodyMs), m_bodyDeadline);
}

bool ConnectionStream::Handshake() {
    if (!m_ssl || m_secured)
        return true;
    for (;;) {
        ERR_clear_error();
        const int result = SSL_accept(m_ssl);
        if (result == 1)
            return true;
        // The handshake uses the head's deadline, so it shares that time with the first request's
        // head. A closed or failed session makes WaitFor return false at once.
        if (!WaitFor(SslWait(result), m_headDeadline))
            return false;
    }
}

ConnectionStream::Wait ConnectionStream::SslWait(int result) const {
    switch (SSL_get_error(m_ssl, result)) {
        case SSL_ERROR_WANT_READ:
            return Wait::kRead;
        // TLS may need to write during a read, or read during a write, so callers wait for what is
        // reported here and not for their own direction.
        case SSL_ERROR_WANT_WRITE:
            return Wait::kWrite;
        case SSL_ERROR_ZERO_RETURN:
            return Wait::kClosed;
        default:
            return Wait::kFailed;
    }
}

bool ConnectionStream::WaitFor(Wait wait, Clock::time_point deadline, int wakeFd, bool* woken) const {
    if (wait != Wait::kRead && wait != Wait::kWrite)
        return false;
    for (;;) {
        pollfd p[2] = {{m_fd, static_cast<short>(wait == Wait::kRead ? POLLIN : POLLOUT), 0}, {wakeFd, POLLIN, 0}};
        // Worked out anew in each round, so an interrupted poll does not lengthen the wait.
        const int ms = MillisecondsUntil(deadline);
        const int ready = poll(p, wakeFd >= 0 ? 2 : 1, ms);
        // The wake-up wins even when the socket is ready too. Without a wakeFd only the first
        // entry is polled and this revents stays 0.
        if (ready > 0 && p[1].revents != 0) {
            if (woken)
                *woken = true;
            return false;
        }
        // An error or hang-up counts as ready, so that the caller's next read or write reports it.
        // POLLNVAL means the descriptor is not open, and trying again would be no use.
        if (ready > 0)
            return (p[0].revents & POLLNVAL) == 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

ssize_t ConnectionStream::RawRead(char* ptr, size_t size, Wait* wait) {
    *wait = Wait::kNone;
    if (m_ssl) {
        ERR_clear_error();  // SSL_get_error reads the thread's queue: an old error would be taken for this call's
        // SSL_read takes an int, so larger sizes are cut to 1 << 30.
        const int n = SSL_read(m_ssl, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
        if (n > 0)
            return n;
        *wait = SslWait(n);
        return -1;
    }
    const ssize_t n = recv(m_fd, ptr, size, 0);
    if (n > 0)
        return n;
    *wait = n == 0                                                    ? Wait::kClosed
            : (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? Wait::kRead
                                                                      : Wait::kFailed;
    return -1;
}

ssize_t ConnectionStream::RawWrite(const char* ptr, size_t size, Wait* wait) {
    *wait = Wait::kNone;
    if (m_ssl) {
        ERR_clear_error();
        // After an unfinished write OpenSSL expects the same call again; SendSome repeats it with
        // the same ptr and size.
        const int n = SSL_write(m_ssl, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
        if (n > 0)
            return n;
        *wait = SslWait(n);
        return -1;
    }
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // by default ends the process.
    const ssize_t n = send(m_fd, ptr, size, MSG_NOSIGNAL);
    if (n >= 0)
        return n;
    *wait = (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? Wait::kWrite : Wait::kFailed;
    return -1;
}

ssize_t ConnectionStream::Fill() {
    // The peer may wait for what was gathered before it sends more.
    if (!Flush()) {
        m_readFailed = true;
        return -1;
    }
    const Clock::time_point deadline = ReadDeadline();
    for (;;) {
        Wait wait = Wait::kNone;
        // Overwrites the buffer from its start, so Fill may run only when everything in it has
        // been consumed, as read makes sure.
        const ssize_t n = RawRead(m_buffer, sizeof m_buffer, &wait);
        if (n > 0) {
            m_bytesRead->fetch_add(n);
            m_begin = 0;
            m_end = static_cast<size_t>(n);
            if (m_phase == Phase::kBody) {
                m_progressBytes += static_cast<size_t>(n);
                // The window restarts only after a full bodyBytes, so a trickle does not extend
                // the deadline. With bodyBytes 1000 and reads of 400, the third read (1200)
                // restarts it and the count returns to 0.
                if (m_progressBytes >= m_timeouts.bodyBytes) {
                    m_progressSince = Clock::now();
                    m_progressBytes = 0;
                }
            }
            return n;
        }
        // An orderly close returns 0 and leaves m_readFailed alone; a timeout or an error sets it
        // and returns -1.
        if (wait == Wait::kClosed)
            return 0;
        if (!WaitFor(wait, deadline)) {
            m_readFailed = true;
            return -1;
        }
    }
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (m_begin == m_end) {
        const ssize_t filled = Fill();
        if (filled <= 0)
            return filled;
    }
    size_t n = std::min(size, m_end - m_begin);
    if (m_phase == Phase::kHead) {
        if (m_headBytes >= m_timeouts.maxHeadBytes) {
            m_readFailed = true;
            return -1;
        }
        // The head may use exactly maxHeadBytes: with a limit of 8192 and 8000 taken, 500 buffered
        // bytes yield 192, and the next read fails.
        n = std::min(n, m_timeouts.maxHeadBytes - m_headBytes);
        m_headBytes += n;
    } else {
        m_bodyBytes += n;
        if (m_progress) {
            m_progress->bytes = m_bodyBytes;
            // Reported as soon as the declared size has been handed out, without waiting for
            // another read.
            if (m_bodyExpected > 0 && m_bodyBytes >= m_bodyExpected)
                m_progress->done = true;
        }
    }
    std::memcpy(ptr, m_buffer + m_begin, n);
    m_begin += n;
    return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    // Answering: the body is over, or what is left of it is not waited for. ("100 Continue"
    // asks for the body instead.)
    static const char kContinue[] = "HTTP/1.1 100";
    if (m_progress && m_phase == Phase::kBody &&
        !(size >= sizeof kContinue - 1 && std::memcmp(ptr, kContinue, sizeof kContinue - 1) == 0))
        m_progress->done = true;
    // The first write of an answer is its status line (with the head): "HTTP/1.1 NNN ".
    static const char kStatusLine[] = "HTTP/1.1 ";
    const size_t prefix = sizeof kStatusLine - 1;
    // Tested only until a final status is known, so later body data that happens to begin like a
    // status line is not taken for one.
    if (m_answerStatus == 0 && size >= prefix + 3 && std::memcmp(ptr, kStatusLine, prefix) == 0 &&
        std::isdigit(static_cast<unsigned char>(ptr[prefix])) &&
        std::isdigit(static_cast<unsigned char>(ptr[prefix + 1])) &&
        std::isdigit(static_cast<unsigned char>(ptr[prefix + 2]))) {
        const int status = (ptr[prefix] - '0') * 100 + (ptr[prefix + 1] - '0') * 10 + (ptr[prefix + 2] - '0');
        // An interim answer (1xx) leaves m_answerStatus at 0, so the final status line that
        // follows is still recognised.
        if (status >= 200) {
            m_answerStatus = status;
            if (m_progress) {
                m_progress->answerSpanBytes = 0;
                m_progress->answerSpanSince = Clock::now().time_since_epoch().count();
            }
        }
    }
    // What was gathered earlier must leave before this piece if the two do not fit together, or
    // the bytes would go out of order.
    if (m_out.size() + size > kGatherBytes && !Flush())
        return -1;
    // Reported as written though only gathered; a failure to send it shows in a later write, Flush
    // or read.
    if (size <= kGatherBytes) {
        m_out.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    // May send less than size; the caller has to go on with the rest.
    return SendSome(ptr, size);
}

ssize_t ConnectionStream::SendSome(const char* ptr, size_t size) {
    // The time applies to one partial write, not to the whole answer: Flush gets a new deadline
    // for each further call.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeouts.writeMs);
    for (;;) {
        Wait wait = Wait::kNone;
        const ssize_t n = RawWrite(ptr, size, &wait);
        if (n >= 0) {
            // answerSpanSince is tested first, so bytes sent outside a timed answer are not
            // counted. It moves on only after each answerSpanBytes sent, so a peer that reads
            // slowly shows as an old time.
            if (m_progress && m_progress->answerSpanSince.load() != 0 &&
                (m_progress->answerSpanBytes += static_cast<uint64_t>(n)) >= m_timeouts.answerSpanBytes) {
                m_progress->answerSpanBytes = 0;
                m_progress->answerSpanSince = Clock::now().time_since_epoch().count();
            }
            return n;
        }
        if (!WaitFor(wait, deadline))
            return -1;
    }
}

bool ConnectionStream::Flush() {
    size_t sent = 0;
    while (sent < m_out.size()) {
        const ssize_t n = SendSome(m_out.data() + sent, m_out.size() - sent);
        if (n < 0) {
            // The rest is dropped, so that a later Flush, such as the destructor's, does not wait
            // again on a failed connection.
            m_out.clear();
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    m_out.clear();
    return true;
}

bool ConnectionStream::is_readable() const {
    // Bytes already decrypted inside OpenSSL no longer make the socket readable, so poll alone
    // would miss them.
    if (m_begin < m_end || (m_ssl && SSL_pending(m_ssl) > 0))
        return true;
    pollfd p{m_fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

bool ConnectionStream::is_writable() const {
    pollfd p{m_fd, POLLOUT, 0};
    const int ready = poll(&p, 1, m_timeouts.writeMs);
    return ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

bool ConnectionStream::WaitForRequest(int ms) {
    // The previous answer may still be gathered here; the peer is unlikely to send its next
    // request before it has it.
    if (!Flush())
        return false;
    if (m_begin < m_end || (m_ssl && SSL_pending(m_ssl) > 0))
        return true;
    // Readable may also mean closed: a request has begun only when a byte is there. What
    // arrived is read into the buffer at once (the request's head reads it from there).
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    Wait wait = Wait::kRead;
    for (;;) {
        // After a read without data, wait holds what RawRead reported: a TLS record that carries
        // no data leads to another wait under the same deadline, a close to false.
        if (!WaitFor(wait, deadline))
            return false;
        const ssize_t n = RawRead(m_buffer, sizeof m_buffer, &wait);
        if (n > 0) {
            m_bytesRead->fetch_add(n);
            m_begin = 0;
            m_end = static_cast<size_t>(n);
            return true;
        }
    }
}

bool ConnectionStream::AwaitBuffered(size_t bytes, int ms, int wakeFd) {
    if (Buffered() >= bytes)
        return true;
    // More than the buffer holds could never be reached.
    if (bytes > sizeof m_buffer || !Flush())
        return false;
    // Moves the unread bytes to the front to make room behind them. The regions may overlap, hence
    // memmove, and m_end must be lowered while m_begin still has its old value.
    std::memmove(m_buffer, m_buffer + m_begin, Buffered());
    m_end -= m_begin;
    m_begin = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    bool woken = false;
    while (m_end < bytes) {
        Wait wait = Wait::kNone;
        const ssize_t n = RawRead(m_buffer + m_end, sizeof m_buffer - m_end, &wait);
        if (n > 0) {
            m_bytesRead->fetch_add(n);
            m_end += static_cast<size_t>(n);
            continue;
        }
        // Woken: what had arrived is read above; nothing more is waited for.
        if (woken)
            return false;
        // A wake-up makes WaitFor return false as well; the second test lets the loop read what
        // has arrived before giving up. Those bytes stay buffered for a later call.
        if (!WaitFor(wait, deadline, wakeFd, &woken) && !woken)
            return false;
    }
    return true;
}

void ConnectionStream::Drain(size_t bytes, int ms) {
    Flush();
    if (m_ssl)
        SSL_shutdown(m_ssl);
    // Ends the sending side while reading goes on. Closing a socket with unread input can make TCP
    // send a reset, which may cost the peer an answer it has not read yet.
    shutdown(m_fd, SHUT_WR);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    size_t drained = 0;
    char sink[16 * 1024];
    while (drained < bytes) {
        // Read straight from the socket even under TLS, since the bytes are thrown away; the
        // session cannot be read from after this.
        const ssize_t n = recv(m_fd, sink, std::min(sizeof sink, bytes - drained), 0);
        if (n > 0) {
            m_bytesRead->fetch_add(n);
            drained += static_cast<size_t>(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return;
        // One deadline covers the whole drain, so a peer that keeps sending is held to both the
        // time and the byte limit.
        if (!WaitFor(Wait::kRead, deadline))
            return;
    }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    // Looked up once and kept, since getpeername fails when the connection is gone. An unknown
    // address is kept as well.
    if (!m_remote) {
        m_remote.emplace();
        AddressOf(m_fd, getpeername, &m_remote->first, &m_remote->second);
    }
    ip = m_remote->first;
    port = m_remote->second;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    if (!m_local) {
        m_local.emplace();
        AddressOf(m_fd, getsockname, &m_local->first, &m_local->second);
    }
    ip = m_local->first;
    port = m_local->second;
}

}  // namespace http
}  // namespace devcloud
