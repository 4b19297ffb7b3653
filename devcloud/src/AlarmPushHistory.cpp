/*
 * Keeps, for each channel, a bounded queue of pushed alarms and another of the records made for
 * them, in two maps that share one kind of key. Three templates serve both: one appends and trims,
 * one copies a list out, one searches from the newest item back. The public methods take m_lock
 * before calling them; the templates lock nothing themselves and must run under that lock.
 */
#include "AlarmPushHistory.h"

namespace devcloud {

namespace {

// The lists below are per channel, oldest first, each at most `perChannel` long.
template <typename T>
void Append(std::map<std::string, std::deque<T>>& lists, const std::string& key, const T& item, size_t perChannel) {
    std::deque<T>& list = lists[key];
    list.push_back(item);
    // Trimming comes after adding, and the constructor keeps the limit at 1 or more, so the new
    // item stays. With a limit of 2, adding c to a, b leaves b, c.
    while (list.size() > perChannel) {
        list.pop_front();
    }
}

// Returns a copy, so the caller can walk it after the lock is released. An unknown channel gives
// an empty list.
template <typename T>
std::vector<T> ListOf(const std::map<std::string, std::deque<T>>& lists, const std::string& key) {
    auto it = lists.find(key);
    if (it == lists.end()) {
        return {};
    }
    return std::vector<T>(it->second.begin(), it->second.end());
}

// The newest item of the channel's list that `matches`.
template <typename T, typename Match>
bool FindLatest(const std::map<std::string, std::deque<T>>& lists, const std::string& key, Match matches, T* out) {
    auto it = lists.find(key);
    if (it == lists.end()) {
        return false;
    }
    // Of several matches the one added last wins; without a match *out stays untouched.
    for (auto item = it->second.rbegin(); item != it->second.rend(); ++item) {
        if (matches(*item)) {
            *out = *item;
            return true;
        }
    }
    return false;
}

}  // namespace

AlarmPushHistory::AlarmPushHistory(size_t perChannel) : m_perChannel(perChannel > 0 ? perChannel : 1) {}

std::string AlarmPushHistory::KeyOf(const std::string& deviceId, int channelNo) {
    return deviceId + "/" + std::to_string(channelNo);
}

void AlarmPushHistory::Add(const std::string& deviceId, int channelNo, const GeneratedAlarm& alarm) {
    std::lock_guard<std::mutex> l(m_lock);
    Append(m_alarms, KeyOf(deviceId, channelNo), alarm, m_perChannel);
}

std::vector<GeneratedAlarm> AlarmPushHistory::Of(const std::string& deviceId, int channelNo) const {
    std::lock_guard<std::mutex> l(m_lock);
    return ListOf(m_alarms, KeyOf(deviceId, channelNo));
}

bool AlarmPushHistory::Find(const std::string& deviceId, int channelNo, int64_t id, GeneratedAlarm* out) const {
    std::lock_guard<std::mutex> l(m_lock);
    return FindLatest(m_alarms, KeyOf(deviceId, channelNo), [id](const GeneratedAlarm& a) { return a.id == id; }, out);
}

void AlarmPushHistory::AddRecord(const std::string& deviceId, int channelNo, const GeneratedRecord& record) {
    std::lock_guard<std::mutex> l(m_lock);
    Append(m_records, KeyOf(deviceId, channelNo), record, m_perChannel);
}

std::vector<GeneratedRecord> AlarmPushHistory::RecordsOf(const std::string& deviceId, int channelNo) const {
    std::lock_guard<std::mutex> l(m_lock);
    return ListOf(m_records, KeyOf(deviceId, channelNo));
}

bool AlarmPushHistory::FindRecord(const std::string& deviceId, int channelNo, int64_t id,
                                  GeneratedRecord* out) const {
    std::lock_guard<std::mutex> l(m_lock);
    return FindLatest(m_records, KeyOf(deviceId, channelNo), [id](const GeneratedRecord& r) { return r.id == id; },
                      out);
}

bool AlarmPushHistory::RecordHolding(const std::string& deviceId, int channelNo, int64_t sec, GeneratedRecord* out,
                                     const std::function<bool(int64_t id)>& skip) const {
    std::lock_guard<std::mutex> l(m_lock);
    return FindLatest(
        m_records, KeyOf(deviceId, channelNo),
        [sec, &skip](const GeneratedRecord& r) {
            // Both ends count: a record from 100 to 160 holds 100 and 160. A skipped record does
            // not end the search, which goes on to older ones. skip must not call back into this
            // object, as m_lock is not recursive.
            return r.beginSec <= sec && sec <= r.endSec && !(skip && skip(r.id));
        },
        out);
}

}  // namespace devcloud
