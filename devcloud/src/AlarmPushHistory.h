#pragma once
// AlarmPushHistory: the alarms devcloud has pushed (AlarmPushControl), per channel, so that the
// alarm APIs (AlarmApis) list and find them beside the alarms AlarmGenerator makes up. Each
// channel keeps its latest `perChannel` alarms; the oldest go first.
// Also the records made for pushed alarms whose moment no made-up record holds (AlarmPushControl),
// so that the record APIs (RecordApis) list and find them beside the made-up ones; each channel
// keeps its latest `perChannel` of those too.
// Any thread (one lock guards the lists): the control API adds, the REST API reads.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "AlarmGenerator.h"

namespace devcloud {

class AlarmPushHistory {
public:
    static constexpr size_t kDefaultPerChannel = 1000;

    explicit AlarmPushHistory(size_t perChannel = kDefaultPerChannel);

    // Remembers an alarm of the channel (its time in the calendar frame of the generated ones).
    void Add(const std::string& deviceId, int channelNo, const GeneratedAlarm& alarm);
    // The channel's remembered alarms, oldest first.
    std::vector<GeneratedAlarm> Of(const std::string& deviceId, int channelNo) const;
    // The remembered alarm of the channel with this id.
    bool Find(const std::string& deviceId, int channelNo, int64_t id, GeneratedAlarm* out) const;

    // Remembers a record made for a pushed alarm (calendar times like the made-up ones).
    void AddRecord(const std::string& deviceId, int channelNo, const GeneratedRecord& record);
    // The channel's remembered records, oldest first.
    std::vector<GeneratedRecord> RecordsOf(const std::string& deviceId, int channelNo) const;
    // The remembered record of the channel with this id.
    bool FindRecord(const std::string& deviceId, int channelNo, int64_t id, GeneratedRecord* out) const;
    // The latest remembered record of the channel whose span holds sec and that skip (when
    // given) does not name (a deleted one, say). skip is called under the history's lock.
    bool RecordHolding(const std::string& deviceId, int channelNo, int64_t sec, GeneratedRecord* out,
                       const std::function<bool(int64_t id)>& skip = nullptr) const;

private:
    static std::string KeyOf(const std::string& deviceId, int channelNo);

    const size_t m_perChannel;
    mutable std::mutex m_lock;
    std::map<std::string, std::deque<GeneratedAlarm>> m_alarms;  // "serial/ch" -> oldest first
    std::map<std::string, std::deque<GeneratedRecord>> m_records;  // "serial/ch" -> oldest first
};

}  // namespace devcloud
