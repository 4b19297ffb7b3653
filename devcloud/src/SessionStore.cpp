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

template <typename Change>
bool SessionStore::Update(const std::string& sessionId, Change change) {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end()) {
        return false;
    }
    change(it->second);
    return true;
}

bool SessionStore::End(const std::string& sessionId, int code) {
    return Update(sessionId, [code](Session& s) { s.endedCode = code; });
}

bool SessionStore::SetCorp(const std::string& sessionId, const std::string& corpId) {
    return Update(sessionId, [&corpId](Session& s) { s.corpId = corpId; });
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
