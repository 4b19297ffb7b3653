#pragma once
// GuestHead: what has come of an accepted connection's first request head while it waits for a
// place, read as its bytes arrive (never waiting), so that a connection that sends part of a
// head costs its descriptor and its bytes, never a thread or a place:
//   - plain TCP: the bytes up to maxBytes, whole once they hold the blank line that ends a head
//     (or fill maxBytes: the rest of such a head is read, and judged, in its place);
//   - TLS: the first record (a ClientHello) is gathered before any TLS state is made for it; the
//     handshake then runs as its bytes come, and the head is read through it as above.
// A connection whose peer hung up, or whose first bytes are no TLS handshake on a TLS port, is
// gone. Once whole, the connection's session (TLS) and the bytes read are handed to the place
// that serves it (ReleaseSsl, TakeBytes).
// Threads: one at a time (the waiting room's thread).
#include <openssl/ssl.h>

#include <cstddef>
#include <string>

namespace devcloud {
namespace http {

class GuestHead {
public:
    enum class State { kMore, kWhole, kGone };

    // tls: the server's context, or null for plain TCP.
    GuestHead(SSL_CTX* tls, size_t maxBytes);
    ~GuestHead();
    GuestHead(const GuestHead&) = delete;
    GuestHead& operator=(const GuestHead&) = delete;

    // Reads what has arrived on fd (non-blocking) and says where the head stands.
    State Read(int fd);
    // The TLS handshake waits to write (the caller waits for fd to be writable, then Reads).
    bool WantsWrite() const { return m_wantsWrite; }
    // Bytes that have come from the peer so far (handshake and head), for telling how far it is.
    size_t Progress() const { return m_progress; }
    bool Sent() const { return m_progress > 0; }
    // The peer has ended its side (or the connection failed): nothing more will come.
    bool Ended() const { return m_ended; }
    // As many bytes are read as are kept: nothing more is read here.
    bool Full() const { return m_bytes.size() >= m_maxBytes; }
    // The head is whole and so is the body it declares (none, or a Content-Length's worth read
    // with it): the request can be answered at once, without waiting on its client.
    bool Complete() const;
    // Over TLS: the handshake is done (an answer can go through the session).
    bool Secured() const { return m_secured; }
    SSL* Ssl() const { return m_ssl; }
    // Hands the session over (its handshake done); null without TLS.
    SSL* ReleaseSsl();
    // Hands the head's bytes over (and what came after them).
    std::string TakeBytes();

private:
    State ReadPlain(int fd);
    State ReadRecord(int fd);
    State Handshake(int fd);
    State ReadSecured();
    State Judge(bool ended) const;

    SSL_CTX* const m_tls;
    const size_t m_maxBytes;
    SSL* m_ssl = nullptr;
    BIO* m_gathered = nullptr;  // the first record, read by the handshake before the socket
    std::string m_record;       // the first record as it comes
    std::string m_bytes;        // the head (plain, or read through TLS)
    size_t m_progress = 0;
    bool m_secured = false;
    bool m_wantsWrite = false;
    bool m_ended = false;
};

}  // namespace http
}  // namespace devcloud
