/*
 * Keeps sessions in a map by id and hands out copies, so a change in the store does not show in a
 * Session already returned. Create adds an entry, Find looks one up and renews its idle time, and
 * End marks it but leaves it in the map so that later lookups can report the code. Methods that
 * end or drop sessions copy them under the lock and pass the copies to Ended after releasing it,
 * which lets the listener call the store without deadlock.
 */
#include "SessionStore.h"

#include <chrono>

#include "Random.h"

namespace devcloud {

namespace {

// A steady clock keeps changes to the system time from expiring sessions or prolonging them.
int64_t SteadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SessionStore::SessionStore(int64_t idleTimeoutMs, Clock now)
    : m_idleTimeoutMs(idleTimeoutMs), m_now(now ? std::move(now) : Clock(SteadyNowMs)) {}

bool SessionStore::Expired(const Session& s, int64_t now) const {
    // The limit itself still counts as live: with a time-out of 1000 and a last use at 5000, the
    // session lives at 6000 and is expired at 6001.
    return m_idleTimeoutMs > 0 && now - s.lastUsedMs > m_idleTimeoutMs;
}

void SessionStore::Ended(const std::vector<Session>& sessions) const {
    if (!m_onEnd) {
        return;
    }
    for (const Session& s : sessions) {
        m_onEnd(s);
    }
}

Session SessionStore::Create(const std::string& account, const std::string& uuid, const std::string& pushId) {
    Session s;
    s.sessionId = RandomHex(16);
    s.account = account;
    s.uuid = uuid;
    s.identity = "uuid\\" + uuid;
    s.key = RandomAlnum(32);
    s.pushId = pushId;
    s.lastUsedMs = m_now();
    std::lock_guard<std::mutex> l(m_lock);
    m_sessions[s.sessionId] = s;
    return s;
}

SessionLookup SessionStore::Find(const std::string& sessionId, Session* out) {
    std::vector<Session> expired;
    {
        std::lock_guard<std::mutex> l(m_lock);
        auto it = m_sessions.find(sessionId);
        if (it == m_sessions.end()) {
            return SessionLookup::Unknown;
        }
        const int64_t now = m_now();
        if (!Expired(it->second, now)) {
            // Renewed before the copy, so the caller sees the new time. Ended sessions are renewed
            // as well and keep answering with their code while they are used.
            it->second.lastUsedMs = now;
            *out = it->second;
            return it->second.endedCode == 0 ? SessionLookup::Live : SessionLookup::Ended;
        }
        expired.push_back(it->second);
        m_sessions.erase(it);
    }
    Ended(expired);
    return SessionLookup::Unknown;
}

template <typename Change>
bool SessionStore::Update(const std::string& sessionId, Change change) {
    // The change runs while the mutex is held and must not call back into the store, since the
    // mutex is not recursive. Neither idle time nor expiry is looked at here.
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end()) {
        return false;
    }
    change(it->second);
    return true;
}

bool SessionStore::End(const std::string& sessionId, int code) {
    std::vector<Session> ended;
    const bool known = Update(sessionId, [code, &ended](Session& s) {
        // The copy is taken before the code is set, so the listener sees endedCode still 0. Ending
        // a session again replaces the code without a second report.
        if (s.endedCode == 0) {
            ended.push_back(s);
        }
        s.endedCode = code;
    });
    Ended(ended);
    return known;
}

bool SessionStore::SetCorp(const std::string& sessionId, const std::string& corpId) {
    return Update(sessionId, [&corpId](Session& s) { s.corpId = corpId; });
}

bool SessionStore::Remove(const std::string& sessionId) {
    std::vector<Session> removed;
    {
        std::lock_guard<std::mutex> l(m_lock);
        auto it = m_sessions.find(sessionId);
        if (it == m_sessions.end()) {
            return false;
        }
        removed.push_back(it->second);
        m_sessions.erase(it);
    }
    Ended(removed);
    return true;
}

size_t SessionStore::ExpireIdle() {
    std::vector<Session> expired;
    {
        std::lock_guard<std::mutex> l(m_lock);
        const int64_t now = m_now();
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if (Expired(it->second, now)) {
                expired.push_back(it->second);
                it = m_sessions.erase(it);
            } else {
                ++it;
            }
        }
    }
    Ended(expired);
    return expired.size();
}

size_t SessionStore::Count() const {
    std::lock_guard<std::mutex> l(m_lock);
    // Includes ended sessions and idle ones that no lookup or ExpireIdle has removed yet.
    return m_sessions.size();
}

}  // namespace devcloud
