#pragma once
// AlarmGenerator: the alarm messages of one channel, made up deterministically next to its
// records (RecordGenerator): about two of three records have one alarm, raised 1 to 16
// minutes after the record began, and the alarm's token names that record. An alarm id is
// its time in seconds times 1000 plus the channel's per-channel number, so the newest alarm
// has the largest id. Each alarm has one to three pictures.
// A dense alarm channel (the fixture's "alarmsPerDay") has that many alarms on every day
// instead, one in each equal slot of whole seconds from midnight, at a second a record covers
// where the slot holds one (a slot wholly between two records keeps its second); the token
// names that record, so that on a record day it plays the alarm's moment.
// Alarms come no later than "now" (the latest second, given by the caller).
// A pure value type; any thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "RecordGenerator.h"

namespace devcloud {

struct GeneratedAlarm {
    int64_t id = 0;
    int64_t timeSec = 0;   // seconds since 1970-01-01, calendar time
    int64_t recordId = 0;  // the record the alarm lies in
    std::string type;      // "videoMotion" or "human"
    int pictures = 1;      // 1 to 3
};

class AlarmGenerator {
public:
    // recordsPerDay: that of the channel's records (RecordGenerator); alarmsPerDay: 0 for
    // the usual alarms, else that many a day.
    AlarmGenerator(const std::string& deviceId, int channelNo, int recordsPerDay = 0, int alarmsPerDay = 0);
    static bool ValidAlarmsPerDay(int alarmsPerDay);

    const RecordGenerator& Records() const { return m_records; }

    // The alarm of a slot, when that slot's record has one.
    bool AlarmAt(int64_t day, int slot, GeneratedAlarm* out) const;
    // The alarm with this id, when the channel has it and it was raised by lastSec.
    bool FindAlarm(int64_t id, int64_t lastSec, GeneratedAlarm* out) const;
    // True when the day has at least one alarm raised by lastSec that skip() does not name.
    bool HasAlarms(int64_t day, int64_t lastSec, const std::function<bool(int64_t id)>& skip) const;

    // Alarms whose time lies in [beginSec, endSec] and is not after lastSec, with an id below
    // beforeId, newest first, at most max of them, leaving out those skip() names; type
    // empty or "-1" takes every type.
    std::vector<GeneratedAlarm> ListDecrease(int64_t beginSec, int64_t endSec, int64_t beforeId,
                                             int64_t lastSec, size_t max, const std::string& type,
                                             const std::function<bool(int64_t id)>& skip) const;

    // The record token of an alarm ("tok-" and the record id) and back.
    static std::string TokenOf(int64_t recordId);
    static bool RecordIdOfToken(const std::string& token, int64_t* recordId);

private:
    bool Dense() const { return m_alarmsPerDay > 0; }
    int Slots() const { return Dense() ? m_alarmsPerDay : m_records.SlotsPerDay(); }
    int64_t SlotSeconds() const { return Dense() ? kSecondsPerDayOfAlarms / m_alarmsPerDay : m_records.SlotSeconds(); }
    bool IsAlarmDay(int64_t day) const { return Dense() || m_records.IsRecordDay(day); }
    static constexpr int64_t kSecondsPerDayOfAlarms = 86400;

    RecordGenerator m_records;
    int m_alarmsPerDay = 0;
};

}  // namespace devcloud
