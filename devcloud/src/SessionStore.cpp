#include "SessionStore.h"

#include "Random.h"

namespace devcloud {

Session SessionStore::Create(const std::string& account, const std::string& uuid) {
    Session s;
    s.sessionId = RandomHex(16);
    s.account = account;
    s.uuid = uuid;
    s.identity = "uuid\\" + uuid;
    s.key = RandomAlnum(32);
    std::lock_guard<std::mutex> l(m_lock);
    m_sessions[s.sessionId] = s;
    return s;
}

SessionLookup SessionStore::Find(const std::string& sessionId, Session* out) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end()) {
        return SessionLookup::Unknown;
    }
    *out = it->second;
    return it->second.endedCode == 0 ? SessionLookup::Live : SessionLookup::Ended;
}

bool SessionStore::End(const std::string& sessionId, int code) {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end()) {
        return false;
    }
    it->second.endedCode = code;
    return true;
}

bool SessionStore::SetCorp(const std::string& sessionId, const std::string& corpId) {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end()) {
        return false;
    }
    it->second.corpId = corpId;
    return true;
}

bool SessionStore::Remove(const std::string& sessionId) {
    std::lock_guard<std::mutex> l(m_lock);
    return m_sessions.erase(sessionId) > 0;
}

size_t SessionStore::Count() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_sessions.size();
}

}  // namespace devcloud
