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
// only note what the broker should hold and never wait for it. A change the broker refused is
// final: a refused add leaves the push id without a user (not asked again while the push id
// stays bound), a refused removal forgets it; each refusal is logged once. An add refused
// because the broker is full is not final: the push id waits for room, the longest waiting
// first, and is asked for again when a user goes (a removal done), after every add done for a
// waiting one (there may be more room), every retry time while any waits (room freed by others)
// and on a new broker session; the first of a row of such refusals is logged. A change that was
// not answered (broker gone or paused) is tried again after the retry time with what is wanted
// by then, so a user wanted during an outage comes once the broker is back, and one whose
// session ended meanwhile goes; each push id waits for its own retry time, so one that keeps
// failing never holds back the others. The broker keeps its users in memory only: after every
// new session with it (BrokerSessionBegan) every wanted user is given again (at once, whatever
// retry time was set), so a restarted broker gets them all.
// Threads: any; one lock guards the state and is never held while the broker is waited for.
// The worker calls the runner.
#include <chrono>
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
    // Tells the broker of one change and says what became of it (*error: why, when not done).
    using CommandRunner = std::function<UserChangeOutcome(const PushUserChange& change, std::string* error)>;

    enum class Claim {
        Bound,    // the session is counted under the push id; its user is (being) made
        Refused,  // the push id belongs to another account's live sessions
    };

    static constexpr int kDefaultRetryMs = 1000;

    // publisher: the broker's publisher user, whose name and client ids no push user may have.
    PushClientUsers(PushApp app, std::string publisher, CommandRunner run, int retryMs = kDefaultRetryMs);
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
    // True when the broker refuses a user of this push id whatever devcloud does (it is named
    // like the publisher or one of its client ids, as a client of the publisher's kind is):
    // such a sign-in is refused before it binds anything.
    bool BrokerRefuses(const std::string& pushId) const;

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

    using Clock = std::chrono::steady_clock;

    void Run();
    // Tells the broker of what is wanted for the push id and notes the outcome.
    void Work(std::unique_lock<std::mutex>& l, const std::string& pushId);
    // Queues the push id unless it waits for its retry time (it is looked at then).
    void QueueLocked(const std::string& pushId);
    // Queues the push ids whose retry time has come; the earliest retry time still ahead, or
    // Clock::time_point::max() when none.
    Clock::time_point QueueDueLocked();
    // True when the broker holds what is wanted for the push id (no commands needed).
    bool InLineLocked(const std::string& pushId) const;
    bool SettledLocked(const std::string& pushId) const;
    // Queues the push id that has waited longest for room (forgetting those no longer bound).
    void QueueWaitingLocked();
    void StopWaitingLocked(const std::string& pushId);

    PushApp m_app;
    std::string m_publisher;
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
    // Bound push ids whose user the broker refused: nothing more is asked for them until they
    // are free again.
    std::set<std::string> m_refused;
    // Push ids whose last change was not answered, with when to try again.
    std::map<std::string, Clock::time_point> m_retryAt;
    // Bound push ids the broker had no room for, the longest waiting first, and when the first
    // is asked for again at the latest.
    std::deque<std::string> m_waitingRoom;
    std::set<std::string> m_waiting;
    Clock::time_point m_roomProbeAt = Clock::time_point::max();
    bool m_fullLogged = false;  // the broker's being full was logged since nobody waited
    // Push ids whose last change was not answered: a failure is logged when its row begins.
    std::set<std::string> m_failing;
    std::deque<std::string> m_queue;  // push ids to bring in line with what is wanted
    std::set<std::string> m_queued;
    std::string m_busy;  // the push id the worker is telling the broker about
    uint64_t m_brokerSession = 0;  // counts BrokerSessionBegan
    bool m_stop = false;
    std::thread m_worker;
};

}  // namespace devcloud
