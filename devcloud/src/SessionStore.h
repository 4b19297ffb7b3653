#pragma once
// SessionStore: the signed-in sessions. A login makes a session with its own id, identity and
// signing key; the control API can end a session with a chosen code, which every later call on
// it receives. Logout removes it. A session works in one organisation at a time: the one whose
// departments it listed last.
// Threads: any (one internal lock).
#include <map>
#include <mutex>
#include <string>

namespace devcloud {

struct Session {
    std::string sessionId;
    std::string account;
    std::string identity;  // the authentication user the client signs with after login
    std::string key;       // the signing key of the session (the login answer's token)
    std::string uuid;
    int endedCode = 0;  // 0 while live; else the code later calls get
    std::string corpId;  // the organisation the session works in, "" before it listed departments
};

enum class SessionLookup { Live, Ended, Unknown };

class SessionStore {
public:
    Session Create(const std::string& account, const std::string& uuid);
    // Copies the session into *out when it is known (live or ended).
    SessionLookup Find(const std::string& sessionId, Session* out) const;
    // Ends a live or ended session with code; false when the id is unknown.
    bool End(const std::string& sessionId, int code);
    // Makes corpId the organisation the session works in; false when the id is unknown.
    bool SetCorp(const std::string& sessionId, const std::string& corpId);
    bool Remove(const std::string& sessionId);
    size_t Count() const;

private:
    // Calls change on the session under the lock; false when the id is unknown.
    template <typename Change>
    bool Update(const std::string& sessionId, Change change);

    mutable std::mutex m_lock;
    std::map<std::string, Session> m_sessions;
};

}  // namespace devcloud
