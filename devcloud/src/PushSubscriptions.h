#pragma once
// PushSubscriptions: which push ids the clients registered for which push parameters
// (smbClient SetPushConfig / CleanPushConfig), and under which account. In memory only.
// Threads: any (one internal lock).
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <vtl/Json.h>

namespace devcloud {

class PushSubscriptions {
public:
    // The push id as the broker names the client: 1 to 128 of [A-Za-z0-9._-].
    static bool IsValidPushId(const std::string& pushId);

    // Adds (push id, push parameter) for the account; false when it was there already.
    bool Set(const std::string& account, const std::string& pushId, const std::string& pushParam);
    // Removes it; false when it was not there.
    bool Clean(const std::string& pushId, const std::string& pushParam);
    // Removes what other accounts registered for the push id (it now belongs to account).
    void KeepOnlyAccount(const std::string& pushId, const std::string& account);

    // Push ids with at least one subscription of the account, sorted.
    std::vector<std::string> PushIdsOfAccount(const std::string& account) const;
    // Push ids subscribed with this push parameter, sorted.
    std::vector<std::string> PushIdsOfParam(const std::string& pushParam) const;
    // [{"account", "pushId", "pushParam"}] in sorted order.
    vtl::Json::Value ToJson() const;

private:
    struct Entry {
        std::string account;
    };
    mutable std::mutex m_lock;
    std::map<std::pair<std::string, std::string>, Entry> m_entries;  // (push id, push param) -> owner
};

}  // namespace devcloud
