/*
 * Decides whether a pass-through request may go out, using two process-wide lists that share one
 * mutex. An API name must first be well formed and then, like the protocol, match a list entry
 * exactly, including case. Replacing the lists affects later checks only.
 */
#include "UserManager/TransmitPolicy.h"

#include <algorithm>
#include <mutex>

namespace ZRLogic {

namespace {

struct Lists {
    std::mutex mutex;
    std::vector<std::string> vecProtocols = TransmitPolicy::DefaultProtocols();
    std::vector<std::string> vecApiNames = TransmitPolicy::DefaultApiNames();
};

Lists& TheLists() {
    static Lists lists;
    return lists;
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '/';
}

bool IsWellFormedName(const std::string& strName) {
    if (strName.empty() || strName.size() > 128)
        return false;
    // Needed besides the character test, which accepts dots and slashes singly: "a/../b" has only
    // permitted characters but is refused here.
    if (strName.find("..") != std::string::npos || strName.front() == '/')
        return false;
    return std::all_of(strName.begin(), strName.end(), IsNameChar);
}

bool Contains(const std::vector<std::string>& vec, const std::string& str) {
    return std::find(vec.begin(), vec.end(), str) != vec.end();
}

}  // namespace

std::vector<std::string> TransmitPolicy::DefaultProtocols() {
    return {"http", "https"};
}

std::vector<std::string> TransmitPolicy::DefaultApiNames() {
    return {"device.config.get", "device.config.set", "device.ability.get", "corp.user.info",
            "corp.notice.list"};
}

// A non-empty list replaces the defaults instead of adding to them; both lists change under one
// lock, so a check never sees a half-made change.
void TransmitPolicy::SetAllowed(const std::vector<std::string>& vecProtocols,
                                const std::vector<std::string>& vecApiNames) {
    Lists& l = TheLists();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.vecProtocols = vecProtocols.empty() ? DefaultProtocols() : vecProtocols;
    l.vecApiNames = vecApiNames.empty() ? DefaultApiNames() : vecApiNames;
}

bool TransmitPolicy::IsAllowed(const std::string& strProtocol, const std::string& strApiName) {
    // Applies to configured names too: a listed name containing a space is still refused.
    if (!IsWellFormedName(strApiName))
        return false;
    Lists& l = TheLists();
    std::lock_guard<std::mutex> lock(l.mutex);
    return Contains(l.vecProtocols, strProtocol) && Contains(l.vecApiNames, strApiName);
}

int TransmitPolicy::ClampTimeout(int iTimeout) {
    // For example, 0 and -5 become 1, 30 stays 30, and 90 becomes 60.
    return std::min(std::max(iTimeout, kMinTimeout), kMaxTimeout);
}

}  // namespace ZRLogic
