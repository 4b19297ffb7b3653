/*
 * Holds one process-wide set of four strings, built from the defaults on first use. Get and Set
 * share a lock, so a reader never sees a half-replaced set.
 */
#include "Common/DeviceSecrets.h"

#include <mutex>

const char DeviceSecrets::kDefaultSalt[] = "QUILBORN";
const char DeviceSecrets::kDefaultIv[] = "7rPp9iVlw2NyHi2s";
const char DeviceSecrets::kDefaultKeyHead[] = "Brenmoor";
const char DeviceSecrets::kDefaultKeyTail[] = "Vaskelin";

namespace {

std::mutex g_lock;

// Call only with g_lock held: the reference leads to the shared set itself.
DeviceSecrets::Values& Current()
{
    static DeviceSecrets::Values values{DeviceSecrets::kDefaultSalt, DeviceSecrets::kDefaultIv,
                                        DeviceSecrets::kDefaultKeyHead, DeviceSecrets::kDefaultKeyTail};
    return values;
}

}  // namespace

DeviceSecrets::Values DeviceSecrets::Get()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return Current();
}

void DeviceSecrets::Set(const Values& values)
{
    std::lock_guard<std::mutex> lock(g_lock);
    Values& v = Current();
    // Passing only a new strIv puts the other three back to their defaults; it does not keep their
    // current values.
    v.strSalt = values.strSalt.empty() ? kDefaultSalt : values.strSalt;
    v.strIv = values.strIv.empty() ? kDefaultIv : values.strIv;
    v.strKeyHead = values.strKeyHead.empty() ? kDefaultKeyHead : values.strKeyHead;
    v.strKeyTail = values.strKeyTail.empty() ? kDefaultKeyTail : values.strKeyTail;
}
