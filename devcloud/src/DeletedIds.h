#pragma once
// DeletedIds: the items (cloud records, alarm messages) deleted from each channel, by id.
// Any thread (one lock guards the sets).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <vtl/Json.h>

namespace devcloud {

struct ScopedChannel;  // ChannelScope.h

class DeletedIds {
public:
    // A test for "this item of the channel was deleted", for the generators' skip argument.
    // It reads this object, which must outlive it.
    std::function<bool(int64_t id)> Of(const ScopedChannel& ch) const;
    bool Contains(const ScopedChannel& ch, int64_t id) const;
    bool Contains(const std::string& deviceId, int channelNo, int64_t id) const;

    // Deletes the items of the channel whose decimal id texts idTexts lists and that exists()
    // confirms; "-1", anything that is not an id text and unknown ids are ignored.
    void AddKnown(const ScopedChannel& ch, const vtl::Json::Value& idTexts,
                  const std::function<bool(int64_t id)>& exists);

private:
    static std::string KeyOf(const std::string& deviceId, int channelNo);
    bool ContainsKey(const std::string& key, int64_t id) const;

    mutable std::mutex m_lock;
    std::map<std::string, std::set<int64_t>> m_ids;  // "serial/ch" -> deleted ids
};

}  // namespace devcloud
