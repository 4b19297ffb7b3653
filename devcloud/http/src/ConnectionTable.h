#pragma once
// ConnectionTable: the open connections of one server and what each is doing, for the
// connection limit and for stopping. At the limit a new connection takes the place of another,
// in this order:
//   1. the one that has waited longest without a request under way: idle between requests, or
//      in its TLS handshake or request head for longer than headGraceMs (a slow head);
//   2. the slowest body that has fallen behind its pace (more than graceMs since it began, and
//      less than minBytesPerSecond for the time beyond);
//   3. the answer that has moved least for the longest, of those that moved less than their
//      span's bytes (StreamTimeouts::answerSpanBytes) in answerSpanMs: a download read slower
//      than that pace gives its place to a new request (its socket is shut, the answer ends);
//   3a. the one that has waited longest without a place for a small body (kBodyWait): it is
//      woken at once (its wake descriptor, WaitForBody) and answers busy in full, or serves its
//      body if that has come whole meanwhile, and then closes (GaveWay); its socket is left
//      whole for that answer (over TLS a shut reading side would end the session with an alert).
//   4. the one that has waited longest without a place for a small body, for minimumMs or
//      more (never a younger one);
//   5. for a newcomer that has sent something itself: the one that has been in its TLS
//      handshake or request head longest, of those that have had their place for minimumMs or
//      more: prompt clients finish both well within that minimum, so a newcomer pushes out
//      only those that are slow to send.
// A handshake or head counts its time from the connection's accept. A connection that sends
// nothing never pushes out a young head, and a newcomer never waits on a thread: when nothing
// can give way, Admit says so at once and the caller keeps the newcomer (without a thread) and
// asks again (see GuardedHttpServer's waiting room).
// Bodies may hold only part of the places: at most bodyLimit connections read a body at once
// (EnterBody); beyond that a body is refused, so that slow bodies always leave places for
// heads, handlers and answers. Bodies of callers nobody has checked yet (untrusted: anyone can
// send them) hold at most untrustedLimit of those, so that they always leave body places for
// the others.
// Threads: any (one internal lock).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

#include "ConnectionStream.h"

namespace devcloud {
namespace http {

class ConnectionTable {
public:
    enum class Phase {
        kIdle,  // between requests
        kHead,  // reading a request head (or the TLS handshake before the first)
        kBusy,  // running the handler, writing the answer (or a request without a body)
        kBody,  // reading a body (its BodyProgress tells how far it is)
        kBodyWait,  // a head read, its small body awaited without a place (WaitForBody)
    };

    // bodyLimit: at most this many connections read a body at once (kept below limit, and at
    // least 1); untrustedLimit: at most this many of them untrusted ones (kept within bodyLimit);
    // headGraceMs: how long a handshake or head is under way before it is a slow one;
    // minimumMs: how long a head or a wait for a body is left alone before it may give way
    // (kept within headGraceMs).
    using Clock = std::chrono::steady_clock;
    // answerSpanMs: an answer that has sent less than its span's bytes for this long is a slow
    // one (0: answers never are).
    ConnectionTable(size_t limit, size_t bodyLimit, int graceMs, size_t minBytesPerSecond,
                    size_t untrustedLimit = static_cast<size_t>(-1), int headGraceMs = 0, int minimumMs = 0,
                    int answerSpanMs = 0);

    // Takes in the connection on socket fd (in kHead, under way since acceptedAt) and returns
    // its id, making room by pushing out another in the order above (its socket shut down, or,
    // in kBodyWait, its wake descriptor written); 0 when no place is free and none can give way
    // now (or the table is closed). Never waits. sent: the newcomer has sent something (a young
    // head past minimumMs gives way only to such a one). progress: where the connection tells
    // how far its body is (kept until Remove); may be null.
    uint64_t Admit(int fd, const BodyProgress* progress, Clock::time_point acceptedAt, bool sent);
    bool Closed() const;
    // Sets the connection's phase (and forgets its wake descriptor, see WaitForBody).
    void SetPhase(uint64_t id, Phase phase);
    // Moves the connection to kBodyWait; wakeFd (an eventfd the caller owns) is written when
    // it gives way. The caller leaves kBodyWait by SetPhase before it closes wakeFd. False when
    // the connection has given way already (it must not wait).
    bool WaitForBody(uint64_t id, int wakeFd);
    // Moves the connection to kBody unless bodyLimit connections are reading a body already
    // (those whose BodyProgress says done do not count), or, for an untrusted body,
    // untrustedLimit untrusted ones. False when there is no room: the connection stays in its
    // phase and must not read its body. True at once for a connection in kBody.
    bool EnterBody(uint64_t id, bool untrusted = false);
    // Whether the connection gave way to a newcomer (its place is no longer its own): after
    // its current answer it must close.
    bool GaveWay(uint64_t id) const;
    // Forgets the connection; call before its socket is closed.
    void Remove(uint64_t id);
    // Shuts down every connection's socket and refuses new ones from now on.
    void Close();

    size_t Count() const;
    // Connections in kBusy or kBody.
    size_t Busy() const;
    // Connections reading a body that is not whole yet.
    size_t ReadingBodies() const;
    // Connections in kBodyWait.
    size_t WaitingBodies() const;
    // Connections pushed out to make room so far.
    uint64_t PushedOut() const;

private:
    struct Entry {
        int fd = -1;
        Phase phase = Phase::kHead;
        Clock::time_point since;
        Clock::time_point placed;  // when it was taken in
        bool pushedOut = false;  // shut down to make room; gone once its thread notices
        const BodyProgress* progress = nullptr;
        bool untrusted = false;  // in kBody: a body of a caller nobody has checked yet
        int wakeFd = -1;         // in kBodyWait: written when it gives way
    };

    // In kBusy with an answer that has stalled at now: *since receives when its span began.
    bool SlowAnswer(const Entry& e, Clock::time_point now, long long* since) const;
    // In kBody and behind its pace at now: *rate receives its bytes per second so far.
    bool BehindPace(const Entry& e, Clock::time_point now, double* rate) const;
    // The entry to push out for a newcomer (sent: it has sent something), or null.
    Entry* GiveWay(bool sent);
    // The oldest entry not pushed out for which pick says yes, or null.
    template <typename Pick>
    Entry* Oldest(Pick pick);
    // Shuts the entry's socket down (in kBodyWait: wakes it instead, as it answers first) and
    // stops counting it (it is gone once its thread notices, or has answered).
    void PushOut(Entry* e);
    // In kBody with a body not whole yet.
    static bool ReadingBody(const Entry& e);

    const size_t m_limit;
    const size_t m_bodyLimit;
    const size_t m_untrustedLimit;
    const int m_graceMs;
    const size_t m_minBytesPerSecond;
    const int m_headGraceMs;
    const int m_minimumMs;
    const int m_answerSpanMs;
    mutable std::mutex m_lock;
    std::map<uint64_t, Entry> m_entries;
    size_t m_holding = 0;  // entries not pushed out
    uint64_t m_lastId = 0;
    uint64_t m_pushedOut = 0;
    bool m_closed = false;
};

}  // namespace http
}  // namespace devcloud
