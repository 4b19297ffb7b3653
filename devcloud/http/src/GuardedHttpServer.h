#pragma once
// GuardedHttpServer: cpp-httplib's server (routes, handlers, keep-alive) over connections of
// its own (ConnectionStream), so that hostile or slow clients cannot hold it:
//   - at most maxConnections at once, on maxConnections + spareThreads threads made with the
//     server (WorkerPool). A place (and a thread) is only for a request whose head has come
//     whole: an accepted connection first waits in the server's waiting room (WaitingRoom),
//     whose one thread reads its TLS handshake and request head as the bytes arrive, within
//     headGraceMs from its accept. The room holds as many connections as the listener's share
//     of the file limit leaves (FileLimit; at most maxWaiting); when that runs short, the one
//     that has made the least progress for its age is closed, never one whose head is whole.
//     A whole head takes a free place, else that of an idle one or a slow head, else of a slow
//     body, else of an answer read slower than its pace (a download), else of a body awaited
//     for minimumMs or more, else of a head (of a kept-alive connection) that has had its place
//     for minimumMs or more, oldest first (ConnectionTable); refused when none came by its
//     deadline: a 503 where it can be answered (plain HTTP that sent something, or a request
//     through a TLS session made), a close otherwise. A connection that sends part of a head
//     costs its descriptor and its bytes, never a thread or a place;
//   - read time-outs for the request head and for body progress, a total deadline for a body
//     by its size (StreamTimeouts), a write time-out; at the limit a body behind its pace gives
//     way to a newcomer (ConnectionTable);
//   - framing that two readers could take differently is refused with 400 and the connection
//     closed: Content-Length values that differ or are not numbers, a header name with white
//     space (before its colon), a Transfer-Encoding other than one "chunked"; a request with
//     both a length and chunked coding is read as chunked and the connection closed after it;
//   - a body on a method that takes none (anything but POST, PUT, PATCH, DELETE) is refused
//     with 413 and the connection closed, so that it is never read as the next request;
//   - before a body is read, the body gate of the server decides (access, and how much body
//     the route takes): a refusal, a declared length over the route's limit (413) or a body
//     without a length on a route that does not stream it (411) is answered without reading
//     the body, and the connection is closed after the answer;
//   - bodies hold only part of the places: at most maxBodies connections read a body at once
//     (a body already whole in what was read with its head needs no place, nor does a small
//     one that comes whole within placelessBodyMs after its head); beyond that the request is
//     answered busy (503, or the busy answer set) before its body and the connection closed,
//     over TLS as over plain TCP (also, at once, when it gave way to a newcomer while it
//     waited);
//     bodies the gate
//     marks untrusted (of callers anyone can be) hold at most maxUntrustedBodies of those
//     places, so that they never keep the others' bodies out;
//   - a 400 or 414 answer closes the connection: after a head that was not understood, where
//     the next request would begin cannot be told, so nothing after it is served;
//   - Range headers are left to the routes (see ByteRanges): cpp-httplib never cuts answers.
// With a TLS context it serves HTTPS (the handshake counts as part of the first head).
// Its listening port is its own: the socket takes SO_REUSEADDR but never SO_REUSEPORT (the
// library's default), so a port another program listens on is an error at Bind, never shared.
// Do not replace the pre-routing or the 100-continue handlers, nor the socket options: the
// guard uses them.
// Threads: construct, set up, Stop and destroy on the owner's thread; listen_after_bind on a
// thread of its own; requests on the pool's threads; the counters from any thread.
#include <openssl/ssl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <httplib.h>

#include "ConnectionStream.h"
#include "ConnectionTable.h"
#include "WaitingRoom.h"
#include "WorkerPool.h"

namespace devcloud {
namespace http {

struct GuardSettings {
    size_t maxConnections = 32;
    size_t spareThreads = 4;  // threads beyond the limit: newcomers wait for a place there
    // Connections that may read a body at once (kept below maxConnections).
    size_t maxBodies = 16;
    // Of those, connections that may read an untrusted body (BodyLimit::untrusted) at once.
    size_t maxUntrustedBodies = 4;
    StreamTimeouts timeouts;
    // A body that finds no place and fits the connection's buffer (ConnectionStream::
    // kBufferBytes) waits there this long for its bytes: whole by then it is read without a
    // place, else it is refused as busy. Its connection gives way to a newcomer after idle
    // ones, slow heads and slow bodies, before heads still within headGraceMs; giving way
    // ends its wait at once: its body, if whole by then, is served, else refused as busy,
    // answered in full either way, and then the connection closes.
    // (A body whose client waits for "100 Continue" is refused at once.)
    int placelessBodyMs = 1000;
    // A TLS handshake or request head under way (from its accept) for this long is a slow one:
    // it gives way to any newcomer. A newcomer waits this long from its accept for a place.
    int headGraceMs = 3000;
    // A handshake or head under way for less than this never gives way, nor a body awaited
    // without a place (placelessBodyMs): a prompt client's handshake and head, and a body sent
    // just after its head, take well under this on a loaded machine. Past it they give way to
    // a newcomer that has sent something (a waiting body to any newcomer), oldest first.
    int minimumMs = 500;
    // Accepted connections waiting for a place at most (also kept within the listener's share
    // of the file limit, which is what bounds it by default); beyond that the one that has made
    // the least progress for its age is closed. (Newcomers the waiting room has not looked at
    // yet are held to as many again.)
    size_t maxWaiting = static_cast<size_t>(1) << 20;
    // After an answer that leaves a body unread: what is still read and dropped before closing.
    size_t drainBytes = 256 * 1024;
    int drainMs = 1000;
};

// How much body a route takes, decided before the body is read.
struct BodyLimit {
    size_t maxBytes = 0;    // a declared length above this is refused with 413
    bool streamed = false;  // the handler reads the body itself (a content reader), with or
                            // without a declared length, and keeps to maxBytes itself
    bool untrusted = false;  // the caller is one anyone can be (nothing checked before the
                             // body): its body takes one of the places kept for such bodies
};

// Called for every request that carries a body, before any of it is read: returns false to
// refuse it (with res.status and its body set: the answer goes out and the connection closes),
// or true with *limit set.
using BodyGate = std::function<bool(const httplib::Request& req, httplib::Response& res, BodyLimit* limit)>;

// Fills the answer to a request whose body finds no place (status and body); the connection
// closes after it.
using BusyAnswer = std::function<void(const httplib::Request& req, httplib::Response& res)>;

class GuardedHttpServer : public httplib::Server {
public:
    // tls: a context made by NewTlsContext (the server frees it), or null for plain HTTP.
    explicit GuardedHttpServer(const GuardSettings& settings = GuardSettings(), SSL_CTX* tls = nullptr);
    ~GuardedHttpServer() override;

    // The TLS context of a server certificate and its key (PEM files): TLS 1.2 with forward-
    // secret AEAD suites only (ECDHE with AES-GCM or ChaCha20-Poly1305), TLS 1.3 with the
    // library's suites; null with *error.
    static SSL_CTX* NewTlsContext(const std::string& certFile, const std::string& keyFile, std::string* error);

    // Binds host:port (0: a free port) like bind_to_port, with a listen backlog wide enough for
    // bursts of connections (the library's own is 5: a sixth connection arriving before the
    // first is accepted waits a second for its SYN to be sent again). The port, or -1 with
    // *error (when not null) the errno of the failure (EADDRINUSE: another program holds it).
    int Bind(const std::string& host, int port, int* error = nullptr);

    // Before listening. Without a gate every body is refused (413).
    void SetBodyGate(BodyGate gate) { m_gate = std::move(gate); }
    // Before listening. Without one the busy answer is 503 with no body of its own.
    void SetBusyAnswer(BusyAnswer busy) { m_busy = std::move(busy); }

    // Shuts down every connection, then stops listening (listen_after_bind returns).
    void Stop();

    // From a handler: the connection closes once this answer is out (its body is left unread).
    static void CloseAfterAnswer(httplib::Response& res);

    // For body gates: the length the request declares for its body (0 when it declares none,
    // as a chunked body does). The gate is called only once the framing is known to be clear.
    static size_t DeclaredLength(const httplib::Request& req);

    long long BytesRead() const { return m_bytesRead.load(); }
    uint64_t RefusedConnections() const { return m_refused.load(); }
    // Requests answered busy because their body found no place.
    uint64_t BusyBodies() const { return m_busyBodies.load(); }
    uint64_t PushedOutConnections() const { return m_table.PushedOut(); }
    size_t OpenConnections() const { return m_table.Count(); }
    // Accepted connections waiting for a place, and how many may wait at most.
    size_t WaitingConnections() const { return m_room->Count(); }
    // Waiting connections whose request head has come whole (they wait for a place only).
    size_t WholeHeadsWaiting() const { return m_room->WholeCount(); }
    // Waiting connections closed so far to make room for newcomers.
    uint64_t WaitingMadeRoom() const { return m_room->MadeRoom(); }
    // Bytes the waiting room has read from connections so far (handshakes and heads).
    uint64_t WaitingBytesRead() const { return m_room->BytesRead(); }
    size_t WaitingLimit() const { return m_room->Capacity(); }
    // Connections reading a body, running a handler or answering.
    size_t BusyConnections() const { return m_table.Busy(); }
    // Connections reading a body that is not whole yet.
    size_t ReadingBodies() const { return m_table.ReadingBodies(); }
    // Connections waiting without a place for a small body to come whole (placelessBodyMs).
    size_t WaitingBodies() const { return m_table.WaitingBodies(); }

private:
    // On the listener's thread, for each connection accepted: into the waiting room.
    bool process_and_close_socket(socket_t sock) override;
    // On the waiting room's thread: a place for the guest (served on the pool), or false.
    bool TakeIn(WaitingRoom::Guest& guest);
    // ssl: the connection's TLS session, its handshake done (owned by the stream), or null;
    // preread: what the waiting room read of its first request.
    bool Serve(socket_t sock, uint64_t id, BodyProgress* progress, SSL* ssl, const std::string& preread);
    // True when the request may go on to its body; else res holds the refusal.
    // asked: the client waits for "100 Continue" before it sends the body.
    bool AdmitBody(const httplib::Request& req, httplib::Response& res, bool asked);
    // Puts the current connection in the body-reading phase, within the cap on bodies; false
    // when there is no place for its body and it did not come whole within placelessBodyMs.
    bool TakeBodyPlace(size_t declared, bool chunked, bool untrusted, bool asked);

    const GuardSettings m_settings;
    SSL_CTX* m_tls;
    BodyGate m_gate;
    BusyAnswer m_busy;
    ConnectionTable m_table;
    std::shared_ptr<WorkerPool> m_pool;
    std::unique_ptr<WaitingRoom> m_room;
    std::atomic<long long> m_bytesRead{0};
    std::atomic<uint64_t> m_refused{0};
    std::atomic<uint64_t> m_busyBodies{0};
};

}  // namespace http
}  // namespace devcloud
