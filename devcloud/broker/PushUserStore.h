#pragma once
// PushUserStore: the push broker's users, kept in memory by the broker's plugin for as long as
// the broker runs (nothing is written anywhere): the publisher (devcloud's sender, its password
// hash given in the broker's configuration) and the push users the publisher adds and removes
// through control requests (PushUserProtocol.h). It decides sign-ins and access:
//   - the publisher signs in with any client id; it may publish below "push/" and on the control
//     topic, subscribe to "push/+/ack" (or one client's ack topic) and to the control answers
//     (which go to the asking connection alone anyway) and read what it subscribed;
//   - a push user signs in with its password and a client id of its own: its name, or its name,
//     "-" and more (the push library adds a random suffix so that two instances on one machine
//     do not drop each other); it may subscribe to and read "push/{user}" and publish to
//     "push/{user}/ack", nothing else; nobody can take the publisher's client ids, since no
//     push user may be named like the publisher or start with the publisher's name and "-";
//   - anyone else is refused.
// Passwords are kept as salted PBKDF2-HMAC-SHA256 hashes and compared in constant time.
// No Qt, no broker headers: the plugin (BrokerPlugin.cpp) feeds it the broker's events.
// Threads: one at a time (the broker's own thread).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace pushusers {

struct PasswordHash {
    uint32_t iterations = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;  // 32 bytes
};

enum class Access { Read, Write, Subscribe, Unsubscribe };

class PushUserStore {
public:
    // Iterations of a push user's hash: its password is a 256-bit key (an HMAC), not a person's
    // choice, so the salt is what matters; a few iterations keep a thousand sign-ins cheap.
    static constexpr uint32_t kUserIterations = 100;

    PushUserStore(std::string publisher, PasswordHash publisherHash);

    // "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" (what make-broker-config.py writes);
    // false when the text has another form.
    static bool ReadHash(const std::string& text, PasswordHash* out);
    // A new random salt and the hash of the password; false when the random source failed.
    static bool MakeHash(const std::string& password, uint32_t iterations, PasswordHash* out);
    static bool Matches(const PasswordHash& hash, const std::string& password);
    // A client id of the user's own: the name, or the name, "-" and at least one more character.
    static bool OwnClientId(const std::string& user, const std::string& clientId);

    const std::string& Publisher() const { return m_publisher; }
    // True when the user (publisher or push user) may sign in with this password and client id.
    bool SignIn(const std::string& user, const std::string& password, const std::string& clientId) const;
    bool Allowed(const std::string& user, Access access, const std::string& topic) const;

    // One control request from the signed-in user `from`. Returns the answer to send back
    // ("" when none is due: not from the publisher, or no tag could be read); a removed user's
    // name in *disconnect (else "") so that its connection can be closed.
    std::string Handle(const std::string& from, const std::string& request, std::string* disconnect);

    size_t Size() const { return m_users.size(); }

private:
    bool ValidPushUser(const std::string& user) const;

    std::string m_publisher;
    PasswordHash m_publisherHash;
    std::unordered_map<std::string, PasswordHash> m_users;  // push user -> its password hash
};

}  // namespace pushusers
