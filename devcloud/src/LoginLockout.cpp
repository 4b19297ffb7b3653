/*
 * Counts wrong passwords per client and account and tells when a count has reached the threshold.
 * WrongPassword raises a count, Locked only reads it, and SignedIn and ImageCodePassed erase
 * entries; a pair without an entry counts as zero. The methods take the account first, but the key
 * puts the client id first.
 */
#include "LoginLockout.h"

#include <algorithm>

namespace devcloud {

bool LoginLockout::WrongPassword(const std::string& account, const std::string& clientId) {
    if (m_threshold <= 0) {
        return false;
    }
    std::lock_guard<std::mutex> l(m_lock);
    const Key key{clientId, account};
    auto it = m_counts.find(key);
    if (it == m_counts.end()) {
        if (m_counts.size() >= m_capacity && !m_counts.empty()) {
            // The serial is set when a pair is first counted and later wrong passwords leave it
            // alone, so the earliest pair goes even if it is still in use.
            m_counts.erase(std::min_element(
                m_counts.begin(), m_counts.end(),
                [](const auto& a, const auto& b) { return a.second.serial < b.second.serial; }));
        }
        it = m_counts.emplace(key, Count{0, m_nextSerial++}).first;
    }
    // Capped: a client that keeps trying cannot overflow the count.
    it->second.wrong = std::min(it->second.wrong + 1, m_threshold);
    // With a threshold of 3, the first two calls return false, the third and later ones true.
    return it->second.wrong >= m_threshold;
}

bool LoginLockout::Locked(const std::string& account, const std::string& clientId) const {
    if (m_threshold <= 0) {
        return false;
    }
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_counts.find(Key{clientId, account});
    return it != m_counts.end() && it->second.wrong >= m_threshold;
}

void LoginLockout::SignedIn(const std::string& account, const std::string& clientId) {
    std::lock_guard<std::mutex> l(m_lock);
    m_counts.erase(Key{clientId, account});
}

void LoginLockout::ImageCodePassed(const std::string& clientId) {
    std::lock_guard<std::mutex> l(m_lock);
    // Keys are ordered by client id first: the client's pairs are one range.
    auto first = m_counts.lower_bound(Key{clientId, std::string()});
    auto last = first;
    // The empty account sorts before any other, so the walk starts at the client's first pair.
    while (last != m_counts.end() && last->first.first == clientId) {
        ++last;
    }
    m_counts.erase(first, last);
}

}  // namespace devcloud
