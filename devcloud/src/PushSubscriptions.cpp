/*
 * Keeps every subscription in one ordered map from (push id, push parameter) to the owning
 * account, under a single lock. Lookups by push id can use the map's order, while those by account
 * or by parameter scan all entries. The pair alone is the key, so a subscription has one owner at
 * a time. Set stores the push id as given: the form check, IsValidPushId, is a separate step for
 * the caller.
 */
#include "PushSubscriptions.h"

#include <iterator>

namespace devcloud {

namespace {
constexpr size_t kMaxPushIdLength = 128;
}  // namespace

// The characters allowed leave out '/', '+' and '#', which have a meaning in MQTT topics, so a
// valid id stays one level of "push/{pushId}".
bool PushSubscriptions::IsValidPushId(const std::string& pushId) {
    if (pushId.empty() || pushId.size() > kMaxPushIdLength) {
        return false;
    }
    for (unsigned char c : pushId) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool PushSubscriptions::Set(const std::string& account, const std::string& pushId,
                            const std::string& pushParam) {
    std::lock_guard<std::mutex> l(m_lock);
    auto key = std::make_pair(pushId, pushParam);
    const bool added = m_entries.count(key) == 0;
    // Written for a known pair too: a second Set from another account takes the subscription over,
    // yet still returns false.
    m_entries[key].account = account;
    return added;
}

bool PushSubscriptions::Clean(const std::string& pushId, const std::string& pushParam) {
    std::lock_guard<std::mutex> l(m_lock);
    return m_entries.erase(std::make_pair(pushId, pushParam)) > 0;
}

void PushSubscriptions::KeepOnlyAccount(const std::string& pushId, const std::string& account) {
    std::lock_guard<std::mutex> l(m_lock);
    // The empty string sorts before any other, so this finds the push id's first entry; its
    // entries lie together, and the loop stops at the next id.
    for (auto it = m_entries.lower_bound(std::make_pair(pushId, std::string()));
         it != m_entries.end() && it->first.first == pushId;) {
        it = it->second.account == account ? std::next(it) : m_entries.erase(it);
    }
}

std::vector<std::string> PushSubscriptions::PushIdsOfAccount(const std::string& account) const {
    // The set lists a push id once, however many parameters it has, and gives the sorted order.
    std::set<std::string> ids;
    std::lock_guard<std::mutex> l(m_lock);
    for (const auto& e : m_entries) {
        if (e.second.account == account) {
            ids.insert(e.first.first);
        }
    }
    return std::vector<std::string>(ids.begin(), ids.end());
}

std::vector<std::string> PushSubscriptions::PushIdsOfParam(const std::string& pushParam) const {
    std::set<std::string> ids;
    std::lock_guard<std::mutex> l(m_lock);
    for (const auto& e : m_entries) {
        if (e.first.second == pushParam) {
            ids.insert(e.first.first);
        }
    }
    return std::vector<std::string>(ids.begin(), ids.end());
}

vtl::Json::Value PushSubscriptions::ToJson() const {
    vtl::Json::Value list(vtl::Json::arrayValue);
    std::lock_guard<std::mutex> l(m_lock);
    for (const auto& e : m_entries) {
        vtl::Json::Value v(vtl::Json::objectValue);
        v["account"] = e.second.account;
        v["pushId"] = e.first.first;
        v["pushParam"] = e.first.second;
        list.append(v);
    }
    return list;
}

}  // namespace devcloud
