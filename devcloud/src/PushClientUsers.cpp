/*
 * Keeps the broker's users in step with the sessions that are signed in. Sign-ins, sign-outs and
 * new broker sessions change the wanted state (m_owners) under m_lock and queue the push ids they
 * touch; one worker takes these off the queue, compares the wanted state with m_broker and sends
 * an add or a removal with the lock released. The queue holds push ids, not changes, so what is
 * sent is what is wanted when the worker gets there. The outcome then puts the push id in line,
 * among the refused, in the waiting room or under a retry time. Functions ending in Locked need
 * m_lock held by the caller.
 */
#include "PushClientUsers.h"

#include <push/PushIdentity.h>
#include <tamrix/Signature.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>

#include "PushBrokerUsers.h"
#include "PushSubscriptions.h"
#include "PushUserProtocol.h"

namespace devcloud {

using Tarvolin::SDK::PushIdentity;

PushClientUsers::PushClientUsers(PushApp app, std::string publisher, CommandRunner run, int retryMs)
    : m_app(std::move(app)),
      m_publisher(std::move(publisher)),
      m_run(std::move(run)),
      m_retryMs(retryMs > 0 ? retryMs : kDefaultRetryMs) {
    // Started in the body, not in the initializer list: by now all members have their first
    // values, and the worker reads them at once.
    m_worker = std::thread([this] { Run(); });
}

PushClientUsers::~PushClientUsers() {
    {
        // Set under the lock, so the worker can't test its wait condition, miss the change and
        // then sleep through the notify.
        std::lock_guard<std::mutex> l(m_lock);
        m_stop = true;
    }
    m_cv.notify_all();
    m_worker.join();
}

bool PushClientUsers::ReadAppFile(const std::string& path, PushApp* app, std::string* error) {
    std::ifstream in(path);
    PushApp read;
    // An empty line still counts as read, so emptiness is tested separately below. *app is
    // assigned after both tests, so a failure leaves it untouched.
    if (!in || !std::getline(in, read.id) || !std::getline(in, read.secret)) {
        *error = "cannot read the app id and secret from " + path;
        return false;
    }
    if (read.id.empty() || read.secret.empty() || !PushIdentity::IsValidAppId(read.id)) {
        *error = path + " must hold the app id (printable ASCII) and the secret on two lines";
        return false;
    }
    *app = std::move(read);
    return true;
}

std::string PushClientUsers::ClientKindOf(const std::string& uaHeader) {
    std::string kind;
    // Without a comma, find gives npos and the whole value is taken; "abc,1.2" gives "abc". The
    // check comes after the decoding, so it sees the characters that will really be used.
    if (!tamrix::PercentDecode(uaHeader.substr(0, uaHeader.find(',')), &kind) ||
        !PushIdentity::IsValidClientType(kind)) {
        return std::string();
    }
    return kind;
}

std::string PushClientUsers::PushIdOf(const std::string& clientKind, const std::string& clientId) const {
    if (!PushIdentity::IsValidClientType(clientKind) || !PushIdentity::IsValidClientId(clientId)) {
        return std::string();
    }
    const std::string pushId = PushIdentity::MakePushId(clientKind, clientId, m_app.id);
    return PushSubscriptions::IsValidPushId(pushId) ? pushId : std::string();
}

bool PushClientUsers::BrokerRefuses(const std::string& pushId) const {
    return pushusers::ReservedForPublisher(m_publisher, pushId);
}

PushClientUsers::Claim PushClientUsers::SignedIn(const std::string& sessionId, const std::string& account,
                                                 const std::string& pushId) {
    {
        std::lock_guard<std::mutex> l(m_lock);
        auto known = m_pushIdOfSession.find(sessionId);
        if (known != m_pushIdOfSession.end()) {
            // A session keeps its first push id and account: the same pair again is Bound with
            // nothing changed, any other is Refused. The push ids are compared first, so
            // m_owners[pushId] finds the session's own entry and never makes an empty one.
            return known->second == pushId && m_owners[pushId].account == account ? Claim::Bound : Claim::Refused;
        }
        auto it = m_owners.find(pushId);
        if (it != m_owners.end() && it->second.account != account) {
            return Claim::Refused;
        }
        Owner& owner = m_owners[pushId];
        owner.account = account;
        owner.sessions.insert(sessionId);
        m_pushIdOfSession[sessionId] = pushId;
        // Queued for a second session of the same push id too; if the broker already has the user,
        // Work sees that and sends nothing.
        QueueLocked(pushId);
    }
    // The worker and the callers of WaitSettled share this condition variable, so waking just one
    // could wake the wrong thread.
    m_cv.notify_all();
    return Claim::Bound;
}

void PushClientUsers::SignedOut(const std::string& sessionId) {
    {
        std::lock_guard<std::mutex> l(m_lock);
        auto it = m_pushIdOfSession.find(sessionId);
        if (it == m_pushIdOfSession.end()) {
            return;
        }
        // A copy, because the string the iterator points to goes with the erase on the next line.
        const std::string pushId = it->second;
        m_pushIdOfSession.erase(it);
        auto owner = m_owners.find(pushId);
        if (owner == m_owners.end()) {
            return;
        }
        owner->second.sessions.erase(sessionId);
        if (!owner->second.sessions.empty()) {
            return;
        }
        // Erased before queueing: with no owner left, the worker reads the push id as one to
        // remove.
        m_owners.erase(owner);
        // A user the broker refused is not there: nothing to take away.
        m_refused.erase(pushId);
        StopWaitingLocked(pushId);
        QueueLocked(pushId);
    }
    m_cv.notify_all();
}

std::string PushClientUsers::OwnerOf(const std::string& pushId) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_owners.find(pushId);
    return it == m_owners.end() ? std::string() : it->second.account;
}

std::set<std::string> PushClientUsers::Users() const {
    std::lock_guard<std::mutex> l(m_lock);
    std::set<std::string> users;
    for (const auto& entry : m_owners) {
        users.insert(entry.first);
    }
    return users;
}

bool PushClientUsers::WaitSettled(const std::string& pushId, int timeoutMs) const {
    std::unique_lock<std::mutex> l(m_lock);
    return m_cv.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return SettledLocked(pushId); });
}

void PushClientUsers::BrokerSessionBegan() {
    {
        std::lock_guard<std::mutex> l(m_lock);
        ++m_brokerSession;
        // The broker is there now: what waited for it is tried at once.
        m_retryAt.clear();
        // What the broker held may be gone with it: nothing is known to be there any more.
        for (auto& entry : m_broker) {
            entry.second = BrokerState::Unknown;
            // Relies on the retry times cleared above, since QueueLocked passes over a push id
            // that still has one. Entries without an owner are removals still owed, and are sent
            // again too.
            QueueLocked(entry.first);
        }
        for (const auto& entry : m_owners) {
            if (m_refused.count(entry.first) > 0) {
                continue;
            }
            // Also covers bound push ids with no entry in m_broker, such as those waiting for
            // room.
            m_broker[entry.first] = BrokerState::Unknown;
            QueueLocked(entry.first);
        }
    }
    m_cv.notify_all();
}

void PushClientUsers::QueueLocked(const std::string& pushId) {
    // m_queued mirrors m_queue and keeps a push id from standing in it twice: a sign-in, sign-out
    // and sign-in before the worker gets there leave one entry.
    if (m_retryAt.count(pushId) == 0 && m_queued.insert(pushId).second) {
        m_queue.push_back(pushId);
    }
}

void PushClientUsers::QueueWaitingLocked() {
    while (!m_waitingRoom.empty() && m_owners.count(m_waitingRoom.front()) == 0) {
        m_waiting.erase(m_waitingRoom.front());
        m_waitingRoom.pop_front();
    }
    // The front is queued but keeps its place until its add is done. With a, b, c waiting and a no
    // longer bound, a is dropped and b queued; if the broker is still full, b stays first.
    if (!m_waitingRoom.empty()) {
        QueueLocked(m_waitingRoom.front());
    }
}

void PushClientUsers::StopWaitingLocked(const std::string& pushId) {
    // m_waiting holds the same push ids as m_waitingRoom, so a successful erase here means that
    // find has a match to erase.
    if (m_waiting.erase(pushId) > 0) {
        m_waitingRoom.erase(std::find(m_waitingRoom.begin(), m_waitingRoom.end(), pushId));
    }
    if (m_waitingRoom.empty()) {
        m_roomProbeAt = Clock::time_point::max();
        m_fullLogged = false;
    }
}

PushClientUsers::Clock::time_point PushClientUsers::QueueDueLocked() {
    const Clock::time_point now = Clock::now();
    Clock::time_point next = Clock::time_point::max();
    // Room may have been freed by others: the longest waiting is asked for again now and then.
    if (!m_waitingRoom.empty()) {
        if (m_roomProbeAt <= now) {
            QueueWaitingLocked();
            m_roomProbeAt = now + std::chrono::milliseconds(m_retryMs);
        }
        next = m_roomProbeAt;
    }
    for (auto it = m_retryAt.begin(); it != m_retryAt.end();) {
        if (it->second <= now) {
            // Copied and erased before queueing: the erase destroys the key, and QueueLocked would
            // ignore a push id that still has a retry time.
            const std::string pushId = it->first;
            it = m_retryAt.erase(it);
            QueueLocked(pushId);
        } else {
            next = std::min(next, it->second);
            ++it;
        }
    }
    return next;
}

bool PushClientUsers::InLineLocked(const std::string& pushId) const {
    auto state = m_broker.find(pushId);
    // Unknown is in line for neither case: a bound push id gets its add again, an unbound one its
    // removal. A refused one counts as in line although it has no user, which is what stops
    // further requests.
    if (m_owners.count(pushId) > 0) {
        return m_refused.count(pushId) > 0 || (state != m_broker.end() && state->second == BrokerState::Has);
    }
    return state == m_broker.end();
}

bool PushClientUsers::SettledLocked(const std::string& pushId) const {
    return m_queued.count(pushId) == 0 && m_retryAt.count(pushId) == 0 && m_busy != pushId &&
           InLineLocked(pushId);
}

void PushClientUsers::Run() {
    std::unique_lock<std::mutex> l(m_lock);
    while (!m_stop) {
        const Clock::time_point next = QueueDueLocked();
        if (m_queue.empty()) {
            // Until work comes, or the earliest retry time.
            const auto ready = [this] { return m_stop || !m_queue.empty(); };
            // The largest time point means that nothing is due, so the wait has no time limit.
            if (next == Clock::time_point::max()) {
                m_cv.wait(l, ready);
            } else {
                m_cv.wait_until(l, next, ready);
            }
            continue;
        }
        const std::string pushId = m_queue.front();
        m_queue.pop_front();
        // Taken out before Work, so that a sign-in or sign-out during the broker call can queue
        // the push id again.
        m_queued.erase(pushId);
        Work(l, pushId);
        m_cv.notify_all();
    }
}

void PushClientUsers::Work(std::unique_lock<std::mutex>& l, const std::string& pushId) {
    if (InLineLocked(pushId)) {
        return;
    }
    const bool want = m_owners.count(pushId) > 0;
    m_busy = pushId;
    // Remembered to tell whether the broker session changed while the lock was released. Begun in
    // session 3 and ended in 4, an add that was done is noted as Unknown and sent again.
    const uint64_t session = m_brokerSession;
    l.unlock();
    std::string error;
    const PushUserChange change =
        want ? PushBrokerUsers::Add(pushId, PushIdentity::MakePassword(pushId, m_app.secret))
             : PushBrokerUsers::Remove(pushId);
    const UserChangeOutcome outcome = m_run(change, &error);
    l.lock();
    m_busy.clear();
    const bool failedBefore = m_failing.erase(pushId) > 0;
    switch (outcome) {
        case UserChangeOutcome::kDone:
            if (want && session != m_brokerSession) {
                // Done by a broker session that has ended since: the new one may not have it.
                m_broker[pushId] = BrokerState::Unknown;
                QueueLocked(pushId);
            } else if (want) {
                // Right even if the last session ended during the call: SignedOut has asked for
                // another look, which finds Has without an owner and sends the removal.
                m_broker[pushId] = BrokerState::Has;
            } else {
                m_broker.erase(pushId);
            }
            // A user gone leaves room; one made for a waiting push id may not have taken all.
            if (want) {
                StopWaitingLocked(pushId);
            }
            // Since each add done asks for the next one waiting, free room is filled one by one
            // until the broker answers that it is full.
            QueueWaitingLocked();
            return;
        case UserChangeOutcome::kFull:
            if (want) {
                // No room now: the push id waits for a user to go (no user of it is there).
                m_broker.erase(pushId);
                if (m_waiting.insert(pushId).second) {
                    m_waitingRoom.push_back(pushId);
                }
                // Set when no time is running, so further full answers don't keep pushing the next
                // try back.
                if (m_roomProbeAt == Clock::time_point::max()) {
                    m_roomProbeAt = Clock::now() + std::chrono::milliseconds(m_retryMs);
                }
                if (!m_fullLogged) {
                    m_fullLogged = true;
                    std::cerr << "devcloud: the push broker is full: a client's user waits for room "
                                 "(asked for again once a user goes): " << error << std::endl;
                }
                // Leaves without QueueWaitingLocked, which would queue the front again at once and
                // loop on the same answer.
                return;
            }
            [[fallthrough]];
        case UserChangeOutcome::kRefused:
            // Asking again would be refused again: an add leaves no user, a removal is forgotten.
            m_broker.erase(pushId);
            if (want) {
                m_refused.insert(pushId);
            }
            std::cerr << "devcloud: the push broker refused to " << (want ? "make" : "remove")
                      << " a client's user (not asked again): " << error << std::endl;
            return;
        case UserChangeOutcome::kUnanswered:
            break;
    }
    // Without an answer the change may or may not have been made. Unknown covers both, so a user
    // whose owner leaves meanwhile is still removed.
    m_broker[pushId] = BrokerState::Unknown;
    m_failing.insert(pushId);
    if (!failedBefore) {
        std::cerr << "devcloud: the push broker did not " << (want ? "take" : "remove")
                  << " a client's user (tried again until it answers): " << error << std::endl;
    }
    // Let the broker come back; this push id alone waits for it.
    m_retryAt[pushId] = Clock::now() + std::chrono::milliseconds(m_retryMs);
}

}  // namespace devcloud
