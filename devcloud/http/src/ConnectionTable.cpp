/*
 * Keeps one entry per admitted connection in a map guarded by a single mutex, and picks which
 * connection loses its place when a newcomer meets a full table. An entry starts in Admit, changes
 * phase as its connection reports through SetPhase, WaitForBody and EnterBody, and goes with
 * Remove. Being pushed out frees the place at once but leaves the entry in the map, so the map can
 * hold more than the limit while the held count does not. Body and answer progress is read from
 * atomics that the connection's own thread updates. The private helpers take no lock and rely on
 * their caller holding it.
 */
#include "ConnectionTable.h"

#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>

namespace devcloud {
namespace http {

// The body limit is clamped before the untrusted limit that uses it, which holds because the
// members are declared in that order. With limit 8 and bodyLimit 20, bodies get 7 places; with
// limit 1 they get 1.
ConnectionTable::ConnectionTable(size_t limit, size_t bodyLimit, int graceMs, size_t minBytesPerSecond,
                                 size_t untrustedLimit, int headGraceMs, int minimumMs, int answerSpanMs)
    : m_limit(limit),
      m_bodyLimit(std::max<size_t>(1, std::min(bodyLimit, limit > 1 ? limit - 1 : limit))),
      m_untrustedLimit(std::min(untrustedLimit, m_bodyLimit)),
      m_graceMs(graceMs),
      m_minBytesPerSecond(minBytesPerSecond),
      m_headGraceMs(headGraceMs),
      m_minimumMs(std::min(minimumMs, headGraceMs)),
      m_answerSpanMs(answerSpanMs) {}

bool ConnectionTable::SlowAnswer(const Entry& e, Clock::time_point now, long long* since) const {
    if (m_answerSpanMs <= 0 || e.phase != Phase::kBusy || !e.progress)
        return false;
    const long long began = e.progress->answerSpanSince.load();
    if (began == 0)
        return false;
    // The span start is a raw steady clock count, so this must stay in the same unit, nanoseconds.
    // Only the span's age is tested here, not its byte count.
    const long long due = (now - std::chrono::milliseconds(m_answerSpanMs)).time_since_epoch().count();
    *since = began;
    return began <= due;
}

bool ConnectionTable::ReadingBody(const Entry& e) {
    return !e.pushedOut && e.phase == Phase::kBody && !(e.progress && e.progress->done);
}

// Example: with 1000 ms of grace and 65536 bytes per second, a body 3 s old must have brought
// 131072 bytes; one with 90000 is behind, at a rate of 30000. The rate spans the grace too.
bool ConnectionTable::BehindPace(const Entry& e, Clock::time_point now, double* rate) const {
    if (e.phase != Phase::kBody || !e.progress || e.progress->done)
        return false;
    const double seconds = std::chrono::duration<double>(now - e.since).count();
    const double beyondGrace = seconds - m_graceMs / 1000.0;
    if (beyondGrace <= 0)
        return false;
    const double bytes = static_cast<double>(e.progress->bytes.load());
    *rate = bytes / seconds;
    return bytes < beyondGrace * static_cast<double>(m_minBytesPerSecond);
}

template <typename Pick>
ConnectionTable::Entry* ConnectionTable::Oldest(Pick pick) {
    Entry* oldest = nullptr;
    for (auto& item : m_entries) {
        Entry& e = item.second;
        if (!e.pushedOut && pick(e) && (!oldest || e.since < oldest->since))
            oldest = &e;
    }
    return oldest;
}

ConnectionTable::Entry* ConnectionTable::GiveWay(bool sent) {
    const Clock::time_point now = Clock::now();
    const Clock::time_point slowHead = now - std::chrono::milliseconds(m_headGraceMs);
    // Idle connections qualify at any age and compete with slow heads by time alone, so a head
    // begun 12 s ago goes before a connection idle for 2 s.
    if (Entry* idle = Oldest([&](const Entry& e) {
            return e.phase == Phase::kIdle || (e.phase == Phase::kHead && e.since <= slowHead);
        }))
        return idle;
    Entry* slowest = nullptr;
    double slowestRate = 0;
    for (auto& item : m_entries) {
        Entry& e = item.second;
        double rate = 0;
        if (!e.pushedOut && BehindPace(e, now, &rate) && (!slowest || rate < slowestRate)) {
            slowest = &e;
            slowestRate = rate;
        }
    }
    if (slowest)
        return slowest;
    Entry* stalled = nullptr;
    long long stalledSince = 0;
    for (auto& item : m_entries) {
        Entry& e = item.second;
        long long since = 0;
        if (!e.pushedOut && SlowAnswer(e, now, &since) && (!stalled || since < stalledSince)) {
            stalled = &e;
            stalledSince = since;
        }
    }
    if (stalled)
        return stalled;
    const Clock::time_point pastMinimum = now - std::chrono::milliseconds(m_minimumMs);
    if (Entry* waiting =
            Oldest([&](const Entry& e) { return e.phase == Phase::kBodyWait && e.since <= pastMinimum; }))
        return waiting;
    if (!sent)
        return nullptr;
    // Both times matter: a connection accepted 3 s ago but placed 10 ms ago has an old since, and
    // without the placed test it could lose its place before it had a chance to use it.
    return Oldest([&](const Entry& e) {
        return e.phase == Phase::kHead && e.since <= pastMinimum && e.placed <= pastMinimum;
    });
}

uint64_t ConnectionTable::Admit(int fd, const BodyProgress* progress, Clock::time_point acceptedAt, bool sent) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_closed)
        return 0;
    if (m_holding >= m_limit) {
        Entry* out = GiveWay(sent);
        if (!out)
            return 0;
        PushOut(out);
    }
    Entry entry;
    entry.fd = fd;
    entry.progress = progress;
    entry.since = acceptedAt;
    entry.placed = Clock::now();
    // Ids start at 1, which leaves 0 free to mean refused.
    m_entries[++m_lastId] = entry;
    ++m_holding;
    return m_lastId;
}

bool ConnectionTable::Closed() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_closed;
}

void ConnectionTable::SetPhase(uint64_t id, Phase phase) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    it->second.phase = phase;
    it->second.since = Clock::now();
    it->second.untrusted = false;  // EnterBody tells it anew for each body
    // Cleared under the lock, so once this returns no push-out can write to the descriptor and the
    // caller may close it.
    it->second.wakeFd = -1;
}

bool ConnectionTable::WaitForBody(uint64_t id, int wakeFd) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_entries.find(id);
    // A push-out that came earlier will not be signalled again, so waiting on wakeFd would miss
    // it.
    if (it == m_entries.end() || it->second.pushedOut)
        return false;
    it->second.phase = Phase::kBodyWait;
    it->second.since = Clock::now();
    it->second.untrusted = false;
    it->second.wakeFd = wakeFd;
    return true;
}

void ConnectionTable::PushOut(Entry* e) {
    e->pushedOut = true;
    // A connection waiting for its body must still answer: its socket is left whole, and its
    // wait ends at once (it answers and closes).
    if (e->phase == Phase::kBodyWait)
        eventfd_write(e->wakeFd, 1);
    else
        shutdown(e->fd, SHUT_RDWR);
    // The place is given back here, not in Remove; callers pick only entries not yet pushed out,
    // so it happens once per entry.
    --m_holding;
    ++m_pushedOut;
}

bool ConnectionTable::EnterBody(uint64_t id, bool untrusted) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_entries.find(id);
    if (it == m_entries.end() || it->second.pushedOut)
        return false;
    Entry& entry = it->second;
    // Returning early keeps since, so a repeated call cannot restart the pace measurement.
    if (entry.phase == Phase::kBody)
        return true;
    size_t reading = 0;
    size_t readingUntrusted = 0;
    for (const auto& item : m_entries) {
        const bool body = ReadingBody(item.second);
        reading += body;
        readingUntrusted += body && item.second.untrusted;
    }
    // With a body limit of 4 and an untrusted limit of 2, a third untrusted body is refused while
    // a trusted one still enters.
    if (reading >= m_bodyLimit || (untrusted && readingUntrusted >= m_untrustedLimit))
        return false;
    entry.untrusted = untrusted;
    entry.phase = Phase::kBody;
    entry.since = Clock::now();
    return true;
}

bool ConnectionTable::GaveWay(uint64_t id) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_entries.find(id);
    return it != m_entries.end() && it->second.pushedOut;
}

void ConnectionTable::Remove(uint64_t id) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    // PushOut has already lowered the count for such an entry; a second decrement could wrap the
    // unsigned value.
    if (!it->second.pushedOut)
        --m_holding;
    m_entries.erase(it);
}

void ConnectionTable::Close() {
    std::lock_guard<std::mutex> lock(m_lock);
    // Set under the same lock as the loop, so no connection can be admitted after it and miss the
    // shutdown. Entries stay counted until their Remove.
    m_closed = true;
    for (auto& item : m_entries)
        shutdown(item.second.fd, SHUT_RDWR);
}

size_t ConnectionTable::Count() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_holding;
}

size_t ConnectionTable::Busy() const {
    std::lock_guard<std::mutex> lock(m_lock);
    size_t busy = 0;
    for (const auto& item : m_entries)
        busy += !item.second.pushedOut &&
                (item.second.phase == Phase::kBusy || item.second.phase == Phase::kBody);
    return busy;
}

size_t ConnectionTable::ReadingBodies() const {
    std::lock_guard<std::mutex> lock(m_lock);
    size_t reading = 0;
    // A body marked done drops out here while its entry may still be in kBody and count in Busy.
    for (const auto& item : m_entries)
        reading += ReadingBody(item.second);
    return reading;
}

size_t ConnectionTable::WaitingBodies() const {
    std::lock_guard<std::mutex> lock(m_lock);
    size_t waiting = 0;
    for (const auto& item : m_entries)
        waiting += !item.second.pushedOut && item.second.phase == Phase::kBodyWait;
    return waiting;
}

uint64_t ConnectionTable::PushedOut() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pushedOut;
}

}  // namespace http
}  // namespace devcloud
