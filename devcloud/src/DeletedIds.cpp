/*
 * Remembers deleted item ids in one set per channel, under a text key such as "ABC/2" for channel
 * 2 of device ABC. AddKnown fills the sets; the lookups all end in ContainsKey, which takes the
 * lock for each id.
 */
#include "DeletedIds.h"

#include "ChannelItemQueries.h"
#include "ChannelScope.h"

namespace devcloud {

std::string DeletedIds::KeyOf(const std::string& deviceId, int channelNo) {
    return deviceId + "/" + std::to_string(channelNo);
}

bool DeletedIds::ContainsKey(const std::string& key, int64_t id) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_ids.find(key);
    return it != m_ids.end() && it->second.count(id) > 0;
}

std::function<bool(int64_t id)> DeletedIds::Of(const ScopedChannel& ch) const {
    // The key is copied into the test, so ch may go away; later deletions are seen too, because
    // the set is looked up on each call.
    return [this, key = KeyOf(ch.deviceId, ch.channelNo)](int64_t id) { return ContainsKey(key, id); };
}

bool DeletedIds::Contains(const ScopedChannel& ch, int64_t id) const {
    return ContainsKey(KeyOf(ch.deviceId, ch.channelNo), id);
}

bool DeletedIds::Contains(const std::string& deviceId, int channelNo, int64_t id) const {
    return ContainsKey(KeyOf(deviceId, channelNo), id);
}

void DeletedIds::AddKnown(const ScopedChannel& ch, const vtl::Json::Value& idTexts,
                          const std::function<bool(int64_t id)>& exists) {
    std::set<int64_t> ids;
    for (const auto& v : idTexts) {
        int64_t id = 0;
        if (v.isString() && v.asString() != "-1" && ParseListCursor(v.asString(), &id) && exists(id)) {
            ids.insert(id);
        }
    }
    // Taken only now, so that exists() runs without the lock and may itself call Contains.
    std::lock_guard<std::mutex> l(m_lock);
    m_ids[KeyOf(ch.deviceId, ch.channelNo)].insert(ids.begin(), ids.end());
}

}  // namespace devcloud
