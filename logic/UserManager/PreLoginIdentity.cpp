/*
 * Holds one process-wide identity and key pair behind a mutex. SetSettings replaces both under a
 * single lock, and the getters return copies, so a later replacement cannot change a text already
 * handed out.
 */
#include "UserManager/PreLoginIdentity.h"

#include <mutex>

namespace ZRLogic {

const char PreLoginIdentity::kDefaultIdentity[] = "8SL1RmwKxzLFroXBN6wwotmCaQjs9yDm";
const char PreLoginIdentity::kDefaultKey[] = "a9nRn6m67uam6K7ckw1QNp4NC92CjlkY";

namespace {

struct Settings {
    std::mutex mutex;
    std::string strIdentity = PreLoginIdentity::kDefaultIdentity;
    std::string strKey = PreLoginIdentity::kDefaultKey;
};

Settings& TheSettings() {
    // Built on the first call, with the defaults in place, so no set-up call is needed.
    static Settings settings;
    return settings;
}

}  // namespace

void PreLoginIdentity::SetSettings(const std::string& strIdentity, const std::string& strKey) {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.strIdentity = strIdentity.empty() ? kDefaultIdentity : strIdentity;
    s.strKey = strKey.empty() ? kDefaultKey : strKey;
}

std::string PreLoginIdentity::GetIdentity() {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.strIdentity;
}

std::string PreLoginIdentity::GetKey() {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.strKey;
}

std::string PreLoginIdentity::AuthUser() {
    // Takes no lock here: GetIdentity locks the mutex, which is not recursive.
    return "default\\" + GetIdentity();
}

}  // namespace ZRLogic
