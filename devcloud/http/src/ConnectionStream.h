#pragma once
// ConnectionStream: one accepted connection (plain TCP or TLS) as cpp-httplib's Stream, with
// the read rules that keep slow clients from holding a server thread:
//   - the request head (and, on TLS, the handshake before the first one) must arrive whole
//     within the head time-out, and may not exceed maxHeadBytes;
//   - a body must bring bodyBytes (or its rest) within each body time-out;
//   - a body the server takes (ExpectBody) must arrive whole within bodyGraceMs plus its size
//     at bodyMinBytesPerSecond, however it trickles in;
//   - every write must make progress within the write time-out.
// Small writes are gathered and go out together (an answer's head and body in one send):
// Flush sends them, and so does every read that needs the socket, WaitForRequest, Drain and
// the destructor.
// The socket is made non-blocking and stays owned by the caller.
// Threads: the connection's own thread only (the byte counter and the BodyProgress are shared
// and atomic).
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <httplib.h>

namespace devcloud {
namespace http {

struct StreamTimeouts {
    int headMs = 10000;
    int bodyMs = 10000;
    size_t bodyBytes = 1024;
    int writeMs = 10000;
    size_t maxHeadBytes = 64 * 1024;
    // The least pace of a body after its first bodyGraceMs: a body of n bytes has
    // bodyGraceMs + n / bodyMinBytesPerSecond seconds in all.
    int bodyGraceMs = 1000;
    size_t bodyMinBytesPerSecond = 64 * 1024;
    // The least pace of an answer once it has begun: it moves answerSpanBytes within each
    // answerSpanMs (a download read slower than that gives its place to a newcomer).
    int answerSpanMs = 2000;
    size_t answerSpanBytes = 16 * 1024;
};

// How far the body of the connection's current request has come, for other threads (the
// connection limit) to see.
struct BodyProgress {
    std::atomic<uint64_t> bytes{0};  // body bytes handed to the request parser so far
    std::atomic<bool> done{false};   // whole, or the answer has begun
    // The answer: when its current span began (steady clock, ns; 0 before an answer begins)
    // and the bytes sent in that span.
    std::atomic<long long> answerSpanSince{0};
    std::atomic<uint64_t> answerSpanBytes{0};
};

class ConnectionStream : public httplib::Stream {
public:
    // tls: the server's context, or null for plain TCP. bytesRead: counts every byte taken from
    // the socket.
    // progress: where the body of each request is told (reset at BeginBody); may be null.
    // secured: a TLS session on fd whose handshake is done (the stream owns it; tls is then
    // not used); preread: bytes already read of the first request (at most kBufferBytes).
    ConnectionStream(int fd, SSL_CTX* tls, const StreamTimeouts& timeouts, std::atomic<long long>* bytesRead,
                     BodyProgress* progress = nullptr, SSL* secured = nullptr,
                     const std::string& preread = std::string());
    ~ConnectionStream() override;
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    // A request head starts now: its time-out and size count from here.
    void BeginHead();
    // The head is complete; a body (if any) follows.
    void BeginBody();
    // The request's body will be read: `size` bytes (its declared length, or at most that for
    // a body without one). Starts its total deadline and marks it done once `size` bytes are
    // through when declared is set.
    void ExpectBody(size_t size, bool declared);
    // The TLS handshake, under the head's time-out; true at once without TLS or when it was
    // done before (secured).
    bool Handshake();
    // Bytes read from the socket and not handed out yet.
    size_t Buffered() const { return m_end - m_begin; }
    // The most bytes the stream can hold unread (AwaitBuffered).
    static constexpr size_t kBufferBytes = 16 * 1024;
    // Reads until at least `bytes` (at most kBufferBytes) are buffered, waiting up to ms for
    // them, without handing any out; false when they did not come (time-out, close or error).
    // wakeFd (an eventfd, or -1): once it is written the wait ends, after one more read of
    // what has arrived by then.
    bool AwaitBuffered(size_t bytes, int ms, int wakeFd = -1);
    // The status of the answer written to the current request (from the head the HTTP library
    // writes; interim 1xx answers are skipped), 0 before one is written.
    int AnswerStatus() const { return m_answerStatus; }
    // A read has failed (time-out, head too long, error): whatever was read of the request,
    // the rest of the connection cannot be told apart from it, so it must close.
    bool ReadFailed() const { return m_readFailed; }
    // Waits up to ms for the next request's first bytes (and reads them); false on time-out,
    // close or error.
    bool WaitForRequest(int ms);
    // Sends what the writes gathered; false when the socket failed or a send made no progress
    // within the write time-out (what was gathered is dropped).
    bool Flush();
    // After an answer that leaves a body unread: ends the sending side, then reads and drops
    // what the client still sends (at most `bytes`, for at most ms), so that the client reads
    // the answer instead of a reset.
    void Drain(size_t bytes, int ms);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_fd; }

private:
    using Clock = std::chrono::steady_clock;
    enum class Phase { kHead, kBody };
    enum class Wait { kNone, kRead, kWrite, kFailed, kClosed };

    // One non-blocking read or write on the socket (through TLS when on); *wait says what
    // to wait for when nothing moved.
    ssize_t RawRead(char* ptr, size_t size, Wait* wait);
    ssize_t RawWrite(const char* ptr, size_t size, Wait* wait);
    // What to wait for after an SSL call that returned result.
    Wait SslWait(int result) const;
    // Waits for the socket until the deadline; false when it passed, the socket failed, or
    // there is nothing to wait for (kFailed, kClosed). With wakeFd (not -1), also false once
    // that is readable, with *woken set.
    bool WaitFor(Wait wait, Clock::time_point deadline, int wakeFd = -1, bool* woken = nullptr) const;
    // Reads more into the buffer under the phase's deadline: bytes read, 0 at the end, -1 on
    // time-out or error.
    ssize_t Fill();
    Clock::time_point ReadDeadline() const;
    // One write that made progress within the write time-out: bytes written, -1 on failure.
    ssize_t SendSome(const char* ptr, size_t size);
    // Answer bytes up to this many are gathered before they are sent.
    static constexpr size_t kGatherBytes = 16 * 1024;

    const int m_fd;
    SSL* m_ssl = nullptr;
    bool m_secured = false;  // the handshake is done
    const StreamTimeouts m_timeouts;
    std::atomic<long long>* m_bytesRead;
    Phase m_phase = Phase::kHead;
    Clock::time_point m_headDeadline;
    Clock::time_point m_progressSince;  // body: when the current span began
    size_t m_progressBytes = 0;         // body: bytes in the current span
    size_t m_headBytes = 0;             // head: bytes handed out so far
    Clock::time_point m_bodyStart;      // body: when its head was complete
    Clock::time_point m_bodyDeadline;   // body: when it must be whole
    size_t m_bodyExpected = 0;          // body: its declared length (0: none declared)
    uint64_t m_bodyBytes = 0;           // body: bytes handed out so far
    BodyProgress* m_progress;
    bool m_readFailed = false;
    int m_answerStatus = 0;
    char m_buffer[kBufferBytes];
    size_t m_begin = 0;
    size_t m_end = 0;
    std::string m_out;  // gathered answer bytes
    // The two ends' addresses, asked once (every request reads them).
    mutable std::optional<std::pair<std::string, int>> m_remote;
    mutable std::optional<std::pair<std::string, int>> m_local;
};

}  // namespace http
}  // namespace devcloud
