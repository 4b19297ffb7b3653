#pragma once
// SessionStore: the signed-in sessions. A login makes a session with its own id, identity and
// signing key; the control API can end a session with a chosen code, which every later call on
// it receives. Logout removes it. A session works in one organisation at a time: the one whose
// departments it listed last.
// A session not used for the idle time-out expires: it is removed (later calls on it are
// answered as for an unknown session). Expired sessions go when they are looked up or at the
// next ExpireIdle, which the server calls now and then.
// Whenever a live session ends (Logout, the control API, expiry) the end listener hears of it,
// after the store's lock is released; a session removed after it had ended is reported again.
// Threads: any (one internal lock). The listener is set before the store is shared and runs on
// the thread that ended the session.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace devcloud {

struct Session {
    std::string sessionId;
    std::string account;
    std::string identity;  // the authentication user the client signs with after login
    std::string key;       // the signing key of the session (the login answer's token)
    std::string uuid;
    int endedCode = 0;  // 0 while live; else the code later calls get
    std::string corpId;  // the organisation the session works in, "" before it listed departments
    // The push id of the client that signed in ("" when devcloud can't tell it): the only one
    // the session may register push subscriptions for.
    std::string pushId;
    int64_t lastUsedMs = 0;  // the store's clock
};

enum class SessionLookup { Live, Ended, Unknown };

class SessionStore {
public:
    using Clock = std::function<int64_t()>;  // milliseconds, monotonic
    using EndListener = std::function<void(const Session&)>;

    static constexpr int64_t kDefaultIdleTimeoutMs = int64_t{24} * 3600 * 1000;

    // idleTimeoutMs <= 0: sessions never expire. now: null is the steady clock.
    explicit SessionStore(int64_t idleTimeoutMs = kDefaultIdleTimeoutMs, Clock now = nullptr);

    void SetEndListener(EndListener listener) { m_onEnd = std::move(listener); }

    Session Create(const std::string& account, const std::string& uuid, const std::string& pushId = std::string());
    // Copies the session into *out when it is known (live or ended) and counts as a use of it.
    // An expired session is removed here and is unknown.
    SessionLookup Find(const std::string& sessionId, Session* out);
    // Ends a live or ended session with code; false when the id is unknown.
    bool End(const std::string& sessionId, int code);
    // Makes corpId the organisation the session works in; false when the id is unknown.
    bool SetCorp(const std::string& sessionId, const std::string& corpId);
    bool Remove(const std::string& sessionId);
    // Removes every session idle longer than the time-out; returns how many.
    size_t ExpireIdle();
    size_t Count() const;
    int64_t IdleTimeoutMs() const { return m_idleTimeoutMs; }

private:
    // Calls change on the session under the lock; false when the id is unknown.
    template <typename Change>
    bool Update(const std::string& sessionId, Change change);
    bool Expired(const Session& s, int64_t now) const;
    void Ended(const std::vector<Session>& sessions) const;

    int64_t m_idleTimeoutMs;
    Clock m_now;
    EndListener m_onEnd;
    mutable std::mutex m_lock;
    std::map<std::string, Session> m_sessions;
};

}  // namespace devcloud
