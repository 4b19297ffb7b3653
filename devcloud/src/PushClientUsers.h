#pragma once
// PushClientUsers: every signed-in client gets its own user on the push broker: the user name
// is the client's push id (PushIdentity::MakePushId of the client's kind, its client id and the
// app id), the password hex(HMAC-SHA256(app secret, push id)) (PushIdentity::MakePassword), so
// that the client's push library signs in with what it computes itself. The app id and secret
// come from a private file.
// A push id belongs to the account that first signed in with it until that account's last
// session under it has ended; meanwhile a sign-in of another account with it is refused. The
// user goes when the last session of its push id ends.
// The broker is told by one worker thread of its own, through a change runner
// (PushPublisher::RunUserChange with the changes of PushBrokerUsers): sign-ins and sign-outs
// only note what the broker should hold and never wait for it. A push id whose change failed
// (broker gone, paused or refusing) is tried again after the retry time with what is wanted by
// then, so a user wanted during an outage comes once the broker is back, and one whose session
// ended meanwhile goes. The broker keeps its users in memory only: after every new session with
// it (BrokerSessionBegan) every wanted user is given again, so a restarted broker gets them all.
// Threads: any; one lock guards the state and is never held while the broker is waited for.
// The worker calls the runner.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "PushBrokerUsers.h"

namespace devcloud {

struct PushApp {
    std::string id;
    std::string secret;  // never logged
};

class PushClientUsers {
public:
    // Tells the broker of one change; false with *error when it was not done.
    using CommandRunner = std::function<bool(const PushUserChange& change, std::string* error)>;

    enum class Claim {
        Bound,    // the session is counted under the push id; its user is (being) made
        Refused,  // the push id belongs to another account's live sessions
    };

    static constexpr int kDefaultRetryMs = 1000;

    PushClientUsers(PushApp app, CommandRunner run, int retryMs = kDefaultRetryMs);
    ~PushClientUsers();  // stops the worker after the commands under way (if any)
    PushClientUsers(const PushClientUsers&) = delete;
    PushClientUsers& operator=(const PushClientUsers&) = delete;

    // The app file: the app id on its first line, the secret on its second (neither empty).
    // False with *error when it can't be read or has another form.
    static bool ReadAppFile(const std::string& path, PushApp* app, std::string* error);
    // The client kind of an X-Client-Ua header value: its first text, percent-decoded; "" when
    // it is not 1 to 15 lower-case letters and digits (the push library's client type).
    static std::string ClientKindOf(const std::string& uaHeader);

    // The push id of a client of this kind and client id; "" when they can't make one.
    std::string PushIdOf(const std::string& clientKind, const std::string& clientId) const;

    // A session of account signed in from the client with this push id. Bound: the push id is
    // the account's (now or already) and its user is wanted; Refused: another account's live
    // sessions hold it, nothing changed. Never waits for the broker.
    Claim SignedIn(const std::string& sessionId, const std::string& account, const std::string& pushId);
    // The session ended (any way); the last session of its push id frees the push id and takes
    // its user away. Unknown sessions are ignored. Never waits for the broker.
    void SignedOut(const std::string& sessionId);

    // The account that holds the push id; "" when none.
    std::string OwnerOf(const std::string& pushId) const;
    // The push ids that should have a user now.
    std::set<std::string> Users() const;
    // Waits up to timeoutMs until the broker is known to hold what is wanted for the push id
    // (its user when bound, none when not); false when that did not happen in time (tests and
    // test helpers).
    bool WaitSettled(const std::string& pushId, int timeoutMs) const;
    // A new session with the broker began (the broker may have been restarted and know none of
    // its users): every push id is brought in line again. Never waits for the broker.
    void BrokerSessionBegan();

private:
    struct Owner {
        std::string account;
        std::set<std::string> sessions;
    };

    void Run();
    void QueueLocked(const std::string& pushId);
    // True when the broker holds what is wanted for the push id (no commands needed).
    bool InLineLocked(const std::string& pushId) const;
    bool SettledLocked(const std::string& pushId) const;

    PushApp m_app;
    CommandRunner m_run;
    int m_retryMs;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_cv;
    std::map<std::string, std::string> m_pushIdOfSession;  // session id -> push id
    std::map<std::string, Owner> m_owners;                 // push id -> its account and sessions
    // What the broker may hold: Has (its user is there), Unknown (commands for it failed).
    // A push id not listed has no user there.
    enum class BrokerState { Has, Unknown };
    std::map<std::string, BrokerState> m_broker;
    std::deque<std::string> m_queue;  // push ids to bring in line with what is wanted
    std::set<std::string> m_queued;
    std::string m_busy;  // the push id the worker is telling the broker about
    uint64_t m_brokerSession = 0;  // counts BrokerSessionBegan
    bool m_stop = false;
    std::thread m_worker;
};

}  // namespace devcloud
