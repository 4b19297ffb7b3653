/*
 * Takes a request head off a socket step by step, keeping in the object whatever a call leaves
 * unfinished. Read picks the step from what is already there: plain bytes without a TLS context,
 * otherwise the first record, the handshake, then the decrypted bytes, going on to the next step
 * in the same call when one is done. Both head readers fill m_bytes and let Judge settle the
 * state. The two earlier TLS steps return kMore for done and for waiting alike, so Read tells
 * these apart by m_ssl and m_secured.
 */
#include "GuestHead.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace devcloud {
namespace http {

namespace {

constexpr size_t kRecordHeader = 5;
constexpr unsigned char kHandshakeRecord = 0x16;
// A TLS record holds at most 2^14 bytes of plain text, and some more when protected.
constexpr size_t kMaxRecord = 16384 + 2048;
constexpr char kHeadEnd[] = "\r\n\r\n";

bool WouldBlock() {
    // An interrupted call is treated like an empty socket: the connection is kept and a later Read
    // tries again.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

}  // namespace

GuestHead::GuestHead(SSL_CTX* tls, size_t maxBytes) : m_tls(tls), m_maxBytes(maxBytes) {}

GuestHead::~GuestHead() {
    // Frees the session's BIOs with it, but leaves the descriptor open, as they hold it with
    // BIO_NOCLOSE.
    if (m_ssl)
        SSL_free(m_ssl);
}

SSL* GuestHead::ReleaseSsl() {
    SSL* ssl = m_ssl;
    // Cleared so that the destructor does not free a session handed to its new owner.
    m_ssl = nullptr;
    return ssl;
}

std::string GuestHead::TakeBytes() {
    return std::move(m_bytes);
}

GuestHead::State GuestHead::Judge(bool ended) const {
    if (m_bytes.size() >= m_maxBytes || m_bytes.find(kHeadEnd) != std::string::npos)
        return State::kWhole;
    return ended ? State::kGone : State::kMore;
}

bool GuestHead::Complete() const {
    const size_t end = m_bytes.find(kHeadEnd);
    if (end == std::string::npos)
        return false;
    // Cut before the blank line, so that nothing in the body is taken for a header.
    std::string head = m_bytes.substr(0, end + 2);
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The line break in front ties the match to a line's start, so the same words inside another
    // header's value do not count.
    if (head.find("\r\ntransfer-encoding:") != std::string::npos)
        return false;
    const size_t at = head.find("\r\ncontent-length:");
    if (at == std::string::npos)
        return true;
    // 17 is the length of the text searched for, its line break and colon included.
    const char* digits = head.c_str() + at + 17;
    while (*digits == ' ' || *digits == '\t')
        ++digits;
    if (!std::isdigit(static_cast<unsigned char>(*digits)))
        return false;
    // With the blank line found at 96 and 120 bytes read, 120 - 100 = 20 body bytes are here,
    // enough for a declared 20. A number too large for the type becomes its largest value, so the
    // body counts as not yet come.
    const unsigned long long declared = std::strtoull(digits, nullptr, 10);
    return m_bytes.size() - (end + 4) >= declared;
}

GuestHead::State GuestHead::Read(int fd) {
    m_wantsWrite = false;
    if (!m_tls)
        return ReadPlain(fd);
    if (!m_ssl) {
        const State state = ReadRecord(fd);
        // A finished record goes straight to the handshake: its bytes have left the socket, which
        // may not turn readable for them again.
        if (state != State::kMore || !m_ssl)
            return state;
    }
    if (!m_secured) {
        const State state = Handshake(fd);
        if (state != State::kMore || !m_secured)
            return state;
    }
    return ReadSecured();
}

GuestHead::State GuestHead::ReadPlain(int fd) {
    char chunk[4096];
    while (m_bytes.size() < m_maxBytes) {
        const ssize_t n = recv(fd, chunk, std::min(sizeof chunk, m_maxBytes - m_bytes.size()), MSG_DONTWAIT);
        if (n > 0) {
            m_bytes.append(chunk, static_cast<size_t>(n));
            m_progress += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && WouldBlock())
            break;
        m_ended = true;
        return Judge(true);  // hung up (a head already whole is still served) or failed
    }
    return Judge(false);
}

GuestHead::State GuestHead::ReadRecord(int fd) {
    for (;;) {
        size_t need = kRecordHeader;
        if (m_record.size() >= kRecordHeader) {
            const auto* head = reinterpret_cast<const unsigned char*>(m_record.data());
            const size_t length = (static_cast<size_t>(head[3]) << 8) | head[4];
            if (head[0] != kHandshakeRecord || length == 0 || length > kMaxRecord)
                return State::kGone;  // no TLS handshake
            // Length bytes 0x02 0x00 give 512, so 517 bytes are needed. Reading no further leaves
            // what follows the record in the socket for the session.
            need = kRecordHeader + length;
        }
        if (m_record.size() >= need)
            break;
        char chunk[4096];
        const ssize_t n = recv(fd, chunk, std::min(sizeof chunk, need - m_record.size()), MSG_DONTWAIT);
        if (n > 0) {
            m_record.append(chunk, static_cast<size_t>(n));
            m_progress += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && WouldBlock())
            return State::kMore;
        return State::kGone;
    }
    // The whole first record: the session is made now, and reads it before the socket.
    m_ssl = SSL_new(m_tls);
    m_gathered = m_ssl ? BIO_new(BIO_s_mem()) : nullptr;
    BIO* socket = m_gathered ? BIO_new_socket(fd, BIO_NOCLOSE) : nullptr;
    if (!socket) {
        if (m_gathered)
            BIO_free(m_gathered);
        m_gathered = nullptr;
        return State::kGone;
    }
    BIO_write(m_gathered, m_record.data(), static_cast<int>(m_record.size()));
    // Otherwise the drained BIO would report end of file, and the handshake would fail instead of
    // asking for more.
    BIO_set_mem_eof_return(m_gathered, -1);  // empty: more is to come
    // The session owns both BIOs from here; m_gathered is only kept to recognise the first one.
    SSL_set_bio(m_ssl, m_gathered, socket);
    SSL_set_accept_state(m_ssl);
    std::string().swap(m_record);
    return State::kMore;
}

GuestHead::State GuestHead::Handshake(int fd) {
    for (;;) {
        // SSL_get_error also looks at the thread's error queue, where an entry left by another
        // session would spoil its answer.
        ERR_clear_error();
        const int result = SSL_do_handshake(m_ssl);
        if (result == 1) {
            m_secured = true;
            return State::kMore;
        }
        switch (SSL_get_error(m_ssl, result)) {
            case SSL_ERROR_WANT_READ:
                if (m_gathered && SSL_get_rbio(m_ssl) == m_gathered && BIO_ctrl_pending(m_gathered) == 0) {
                    // The first record is taken: from now on the session reads the socket.
                    BIO* socket = BIO_new_socket(fd, BIO_NOCLOSE);
                    if (!socket)
                        return State::kGone;
                    // This frees the memory BIO, so the pointer to it must go too.
                    SSL_set0_rbio(m_ssl, socket);
                    m_gathered = nullptr;
                    continue;
                }
                return State::kMore;
            case SSL_ERROR_WANT_WRITE:
                m_wantsWrite = true;
                return State::kMore;
            default:
                return State::kGone;
        }
    }
}

GuestHead::State GuestHead::ReadSecured() {
    char chunk[4096];
    // Reads until the session asks for more, since decrypted bytes it still holds would not make
    // the socket readable.
    while (m_bytes.size() < m_maxBytes) {
        ERR_clear_error();
        const int n = SSL_read(m_ssl, chunk, static_cast<int>(std::min(sizeof chunk, m_maxBytes - m_bytes.size())));
        if (n > 0) {
            m_bytes.append(chunk, static_cast<size_t>(n));
            m_progress += static_cast<size_t>(n);
            continue;
        }
        const int error = SSL_get_error(m_ssl, n);
        if (error == SSL_ERROR_WANT_READ)
            break;
        if (error == SSL_ERROR_WANT_WRITE) {
            m_wantsWrite = true;
            break;
        }
        m_ended = true;
        return Judge(true);
    }
    return Judge(false);
}

}  // namespace http
}  // namespace devcloud
