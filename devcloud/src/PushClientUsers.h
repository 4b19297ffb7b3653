#pragma once
// PushClientUsers: every signed-in client gets its own user on the push broker before its
// sign-in is answered, as the cloud gives it: the user name is the client's push id
// (PushIdentity::MakePushId of the client's kind, its client id and the app id), the password
// hex(HMAC-SHA256(app secret, push id)) (PushIdentity::MakePassword), so that the client's push
// library signs in with what it computes itself. The user goes when the last session signed
// in under that push id signs out. The app id and secret come from a private file.
// The broker is told through a command runner (PushPublisher::RunBrokerCommands with the
// commands of PushBrokerUsers).
// Threads: any; one lock serialises the changes (a sign-in waits for the broker's answer).
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <vtl/Json.h>

namespace devcloud {

struct PushApp {
    std::string id;
    std::string secret;  // never logged
};

class PushClientUsers {
public:
    // Runs the broker commands; false with *error when they were not done.
    using CommandRunner = std::function<bool(const vtl::Json::Value& commands, std::string* error)>;

    PushClientUsers(PushApp app, CommandRunner run) : m_app(std::move(app)), m_run(std::move(run)) {}

    // The app file: the app id on its first line, the secret on its second (neither empty).
    // False with *error when it can't be read or has another form.
    static bool ReadAppFile(const std::string& path, PushApp* app, std::string* error);
    // The client kind of an X-Client-Ua header value: its first text, percent-decoded; "" when
    // it is not 1 to 15 lower-case letters and digits (the push library's client type).
    static std::string ClientKindOf(const std::string& uaHeader);

    // A session signed in from this client: its push id's user exists once this returns true.
    // False with *error when the kind or client id can't make a push id or the broker did not
    // take the user (the session then has no user to remove later).
    bool SignedIn(const std::string& sessionId, const std::string& clientKind, const std::string& clientId,
                  std::string* error);
    // The session signed out; the last session of its push id takes the user away. False with
    // *error when the broker did not remove it.
    bool SignedOut(const std::string& sessionId, std::string* error);
    // The push ids that have a user now (tests).
    std::set<std::string> Users() const;

private:
    PushApp m_app;
    CommandRunner m_run;
    mutable std::mutex m_lock;
    std::map<std::string, std::string> m_pushIdOfSession;  // session id -> push id
    std::map<std::string, int> m_sessionsOfPushId;         // push id -> live sessions
};

}  // namespace devcloud
