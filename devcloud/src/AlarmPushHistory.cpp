#include "AlarmPushHistory.h"

namespace devcloud {

AlarmPushHistory::AlarmPushHistory(size_t perChannel) : m_perChannel(perChannel > 0 ? perChannel : 1) {}

std::string AlarmPushHistory::KeyOf(const std::string& deviceId, int channelNo) {
    return deviceId + "/" + std::to_string(channelNo);
}

void AlarmPushHistory::Add(const std::string& deviceId, int channelNo, const GeneratedAlarm& alarm) {
    std::lock_guard<std::mutex> l(m_lock);
    std::deque<GeneratedAlarm>& list = m_alarms[KeyOf(deviceId, channelNo)];
    list.push_back(alarm);
    while (list.size() > m_perChannel) {
        list.pop_front();
    }
}

std::vector<GeneratedAlarm> AlarmPushHistory::Of(const std::string& deviceId, int channelNo) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_alarms.find(KeyOf(deviceId, channelNo));
    if (it == m_alarms.end()) {
        return {};
    }
    return std::vector<GeneratedAlarm>(it->second.begin(), it->second.end());
}

bool AlarmPushHistory::Find(const std::string& deviceId, int channelNo, int64_t id, GeneratedAlarm* out) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_alarms.find(KeyOf(deviceId, channelNo));
    if (it == m_alarms.end()) {
        return false;
    }
    for (auto a = it->second.rbegin(); a != it->second.rend(); ++a) {
        if (a->id == id) {
            *out = *a;
            return true;
        }
    }
    return false;
}

void AlarmPushHistory::AddRecord(const std::string& deviceId, int channelNo, const GeneratedRecord& record) {
    std::lock_guard<std::mutex> l(m_lock);
    std::deque<GeneratedRecord>& list = m_records[KeyOf(deviceId, channelNo)];
    list.push_back(record);
    while (list.size() > m_perChannel) {
        list.pop_front();
    }
}

std::vector<GeneratedRecord> AlarmPushHistory::RecordsOf(const std::string& deviceId, int channelNo) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_records.find(KeyOf(deviceId, channelNo));
    if (it == m_records.end()) {
        return {};
    }
    return std::vector<GeneratedRecord>(it->second.begin(), it->second.end());
}

bool AlarmPushHistory::FindRecord(const std::string& deviceId, int channelNo, int64_t id,
                                  GeneratedRecord* out) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_records.find(KeyOf(deviceId, channelNo));
    if (it == m_records.end()) {
        return false;
    }
    for (auto r = it->second.rbegin(); r != it->second.rend(); ++r) {
        if (r->id == id) {
            *out = *r;
            return true;
        }
    }
    return false;
}

bool AlarmPushHistory::RecordHolding(const std::string& deviceId, int channelNo, int64_t sec,
                                     GeneratedRecord* out) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_records.find(KeyOf(deviceId, channelNo));
    if (it == m_records.end()) {
        return false;
    }
    for (auto r = it->second.rbegin(); r != it->second.rend(); ++r) {
        if (r->beginSec <= sec && sec <= r->endSec) {
            *out = *r;
            return true;
        }
    }
    return false;
}

}  // namespace devcloud
