#pragma once
// ConnectionTable: the open connections of one server and what each is doing, for the
// connection limit and for stopping. At the limit a new connection takes the place of the one
// that has waited longest without a complete request head (idle between requests, or still
// sending its head): a slow client never keeps a prompt one out. Connections reading a body
// or answering are never pushed out; when every place is held by one, the newcomer is refused.
// Threads: any (one internal lock).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace devcloud {
namespace http {

class ConnectionTable {
public:
    enum class Phase {
        kIdle,  // between requests
        kHead,  // reading a request head (or the TLS handshake before the first)
        kBusy,  // reading a body, running the handler, writing the answer
    };

    explicit ConnectionTable(size_t limit) : m_limit(limit) {}

    // Takes in the connection on socket fd (in kHead) and returns its id; 0 when it is refused
    // (every place held by a busy connection, or the table is closed). Makes room by shutting
    // down the socket of the connection that has waited longest in kIdle or kHead.
    uint64_t Admit(int fd);
    void SetPhase(uint64_t id, Phase phase);
    // Forgets the connection; call before its socket is closed.
    void Remove(uint64_t id);
    // Shuts down every connection's socket and refuses new ones from now on.
    void Close();

    size_t Count() const;
    // Connections in kBusy.
    size_t Busy() const;
    // Connections pushed out to make room so far.
    uint64_t PushedOut() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        int fd = -1;
        Phase phase = Phase::kHead;
        Clock::time_point since;
        bool pushedOut = false;  // shut down to make room; gone once its thread notices
    };

    const size_t m_limit;
    mutable std::mutex m_lock;
    std::map<uint64_t, Entry> m_entries;
    size_t m_holding = 0;  // entries not pushed out
    uint64_t m_lastId = 0;
    uint64_t m_pushedOut = 0;
    bool m_closed = false;
};

}  // namespace http
}  // namespace devcloud
