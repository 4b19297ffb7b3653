#pragma once
// PushBrokerUsers: the requests that give one push client its own user on the push broker and
// take it away again, and the reading of the broker's answer: the control requests of the
// broker's plugin (devcloud/broker/PushUserProtocol.h, one user per request). A push client's
// user may subscribe to "push/{user}" and publish to "push/{user}/ack", nothing else, and
// connect only with a client id of its own (the plugin's rules).
// Pure functions; any thread.
#include <string>

namespace devcloud {

// One change of the broker's users: the user is made (or replaced) with the password, or,
// with no password, removed.
struct PushUserChange {
    std::string user;
    std::string password;  // never logged; empty: remove the user

    bool IsRemoval() const { return password.empty(); }
    bool operator==(const PushUserChange& o) const { return user == o.user && password == o.password; }
};

// What became of one change sent to the broker.
enum class UserChangeOutcome {
    kDone,        // the broker made the change
    kRefused,     // the broker answered that it will not make it: sending it again is no use
    kFull,        // the broker has no room for another user now: asked again once room frees
    kUnanswered,  // no answer (no connection, not sent, or no answer in time): try again later
};

class PushBrokerUsers {
public:
    static PushUserChange Add(const std::string& user, const std::string& password);
    static PushUserChange Remove(const std::string& user);
    // The control request for the change, tagged; "" when the tag, user or password can't be
    // sent (of other characters or too long).
    static std::string Request(const std::string& tag, const PushUserChange& change);
    // Reads an answer "v1 <tag> ok" / "v1 <tag> refused <reason>": false when it has another
    // form; else its tag and, when refused, why in *failure ("" when done) and the broker's
    // reason word in *reason (when given; "" when done).
    static bool ReadAnswer(const std::string& payload, std::string* tag, std::string* failure,
                           std::string* reason = nullptr);
};

}  // namespace devcloud
