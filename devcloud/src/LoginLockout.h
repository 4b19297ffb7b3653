#pragma once
// LoginLockout: after repeated wrong passwords a sign-in needs an image code first.
// Wrong passwords are counted per account and per client id (the X-Client-Id header): the wrong
// password that brings the count to the threshold, and every later sign-in of that account from
// that client id (right password or not), are answered "image code needed" until an image code
// of the sign-in scene is checked successfully from that client id, which clears the counts of
// every account of that client id. A successful sign-in clears its own count.
// A threshold of 0 turns the rule off: nothing is counted, nothing is locked.
// At most `capacity` account/client pairs are counted; beyond that the oldest pair is forgotten.
// Threads: any (one internal lock).
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace devcloud {

class LoginLockout {
public:
    explicit LoginLockout(int threshold = 0, size_t capacity = 10000)
        : m_threshold(threshold), m_capacity(capacity) {}

    int Threshold() const { return m_threshold; }
    // One more wrong password; true when it is to be answered "image code needed".
    bool WrongPassword(const std::string& account, const std::string& clientId);
    // True when a sign-in of the account from this client id needs an image code first.
    bool Locked(const std::string& account, const std::string& clientId) const;
    // A sign-in succeeded: its count starts again from zero.
    void SignedIn(const std::string& account, const std::string& clientId);
    // An image code of the sign-in scene passed from this client id: every account is unlocked.
    void ImageCodePassed(const std::string& clientId);

private:
    using Key = std::pair<std::string, std::string>;  // client id, account
    struct Count {
        int wrong = 0;
        uint64_t serial = 0;  // when the pair was first counted (for forgetting the oldest)
    };

    const int m_threshold;
    const size_t m_capacity;
    mutable std::mutex m_lock;
    std::map<Key, Count> m_counts;
    uint64_t m_nextSerial = 0;
};

}  // namespace devcloud
