/*
 * Computes a channel's alarms from its record seed, a day and a slot number, storing none of them.
 * AlarmAt is the core: the lookup by id, the day test and the listing all call it and filter what
 * it returns. This works because the same inputs give the same alarm again, and because an alarm's
 * time leads back to its slot. A change to the hash, the salt or the bit shifts therefore changes
 * ids that callers may already hold.
 */
#include "AlarmGenerator.h"

#include <algorithm>
#include <limits>

#include "CloudTime.h"
#include "DecimalDigits.h"

namespace devcloud {

namespace {

// Mixed into the seed so that alarm draws differ from draws made with the bare record seed.
constexpr uint64_t kAlarmSalt = 0xA1A2A3A4ULL;
const char* const kAlarmTypes[] = {"videoMotion", "human"};
const char kTokenPrefix[] = "tok-";

// Rounds down for negative a too, with b positive: -1 over 1000 gives -1, where plain division
// would give 0 and put the second before 1970 into 1970.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

// A count out of range falls back to 0, which means the usual alarms tied to records.
AlarmGenerator::AlarmGenerator(const std::string& deviceId, int channelNo, int recordsPerDay, int alarmsPerDay)
    : m_records(deviceId, channelNo, recordsPerDay), m_alarmsPerDay(ValidAlarmsPerDay(alarmsPerDay) ? alarmsPerDay : 0) {}

bool AlarmGenerator::ValidAlarmsPerDay(int alarmsPerDay) {
    // With more alarms than seconds in a day, SlotSeconds() would be 0 and the divisions and
    // remainders by it would fail.
    return alarmsPerDay >= 0 && alarmsPerDay <= kSecondsPerDayOfAlarms;
}

bool AlarmGenerator::AlarmAt(int64_t day, int slot, GeneratedAlarm* out) const {
    if (Dense()) {
        // Also needed for valid times: 7 alarms a day make slots of 12342 seconds, which end at
        // 86394, so FindAlarm computes slot 7 for the last 6 seconds of the day.
        if (slot < 0 || slot >= Slots()) {
            return false;
        }
        const int64_t slotBegin = day * kSecondsPerDay + slot * SlotSeconds();
        const uint64_t h = GeneratorMix(m_records.Seed() ^ kAlarmSalt, static_cast<uint64_t>(slotBegin));
        const int64_t slotEnd = slotBegin + SlotSeconds();
        int64_t timeSec = slotBegin + static_cast<int64_t>((h >> 8) % static_cast<uint64_t>(SlotSeconds()));
        int recordSlot = static_cast<int>((timeSec - day * kSecondsPerDay) / m_records.SlotSeconds());
        GeneratedRecord record = m_records.RecordAt(day, recordSlot);
        if (timeSec >= record.endSec) {
            // Between two records: the alarm moves into the part of its slot a record holds, so
            // that the record its token names holds its moment (the one it fell after, else the
            // next); a slot wholly between two records keeps it where it is.
            const int64_t begin = std::max(record.beginSec, slotBegin);
            const GeneratedRecord next = m_records.RecordAt(day, recordSlot + 1);
            if (begin < record.endSec) {
                // The remainder keeps the time inside the record and the slot. With a slot from
                // 1000, a record from 900 to 1300 and a first time of 1450, the result is 1000 +
                // 450 % 300 = 1150.
                timeSec = begin + (timeSec - slotBegin) % (record.endSec - begin);
            } else if (recordSlot + 1 < m_records.SlotsPerDay() && next.beginSec < slotEnd) {
                // Same idea for the next record, cut at the slot's end: with a slot from 1000 to
                // 1600, a next record from 1500 to 2400 and a time of 1450, it is 1500 + 450 % 100
                // = 1550. Staying in the slot is what lets FindAlarm recover it.
                timeSec = next.beginSec + (timeSec - slotBegin) % (std::min(next.endSec, slotEnd) - next.beginSec);
                record = next;
            }
        }
        out->timeSec = timeSec;
        out->id = out->timeSec * 1000 + m_records.IdSuffix();
        out->recordId = record.id;
        out->type = kAlarmTypes[(h >> 20) % 2];
        out->pictures = 1 + static_cast<int>((h >> 24) % 3);
        return true;
    }
    if (!m_records.IsRecordDay(day)) {
        return false;
    }
    const GeneratedRecord record = m_records.RecordAt(day, slot);
    const uint64_t h = GeneratorMix(m_records.Seed() ^ kAlarmSalt, static_cast<uint64_t>(record.beginSec));
    // About one record in three gets no alarm.
    if (h % 3 == 0) {
        return false;
    }
    // Gives 60 to 959 seconds after the record's begin. FindAlarm derives the slot from this time,
    // so the offset must not carry it into another record slot.
    out->timeSec = record.beginSec + 60 + static_cast<int64_t>((h >> 8) % 900);
    out->id = out->timeSec * 1000 + m_records.IdSuffix();
    out->recordId = record.id;
    out->type = kAlarmTypes[(h >> 20) % 2];
    out->pictures = 1 + static_cast<int>((h >> 24) % 3);
    return true;
}

bool AlarmGenerator::FindAlarm(int64_t id, int64_t lastSec, GeneratedAlarm* out) const {
    // Keeps the negation and addition in FloorDiv from overflowing on extreme ids.
    const int64_t limit = std::numeric_limits<int64_t>::max() / 2;
    if (id < -limit || id > limit) {
        return false;
    }
    const int64_t timeSec = FloorDiv(id, 1000);
    const int64_t day = DayOfSeconds(timeSec);
    if (timeSec > lastSec) {
        return false;
    }
    const int slot = static_cast<int>((timeSec - day * kSecondsPerDay) / SlotSeconds());
    GeneratedAlarm a;
    // Comparing the whole id rejects a wrong channel suffix as well as a second in which the
    // slot's alarm does not fall.
    if (!AlarmAt(day, slot, &a) || a.id != id) {
        return false;
    }
    *out = a;
    return true;
}

bool AlarmGenerator::HasAlarms(int64_t day, int64_t lastSec,
                               const std::function<bool(int64_t id)>& skip) const {
    if (day > DayOfSeconds(lastSec) || !IsAlarmDay(day)) {
        return false;
    }
    for (int slot = 0; slot < Slots(); ++slot) {
        GeneratedAlarm a;
        // An empty skip function means that nothing is left out.
        if (AlarmAt(day, slot, &a) && a.timeSec <= lastSec && !(skip && skip(a.id))) {
            return true;
        }
    }
    return false;
}

std::vector<GeneratedAlarm> AlarmGenerator::ListDecrease(int64_t beginSec, int64_t endSec, int64_t beforeId,
                                                         int64_t lastSec, size_t max, const std::string& type,
                                                         const std::function<bool(int64_t id)>& skip) const {
    std::vector<GeneratedAlarm> out;
    endSec = std::min(endSec, lastSec);
    if (max == 0 || endSec < beginSec) {
        return out;
    }
    const bool anyType = type.empty() || type == "-1";
    const int64_t firstDay = std::max<int64_t>(0, DayOfSeconds(beginSec));
    int64_t day = DayOfSeconds(endSec);
    // Starts at the cursor's day instead of walking down from the newest: beforeId 1700000000007
    // is second 1700000000, day 19675. The id test in the loop handles the rest of that day.
    day = std::min(day, DayOfSeconds(FloorDiv(beforeId, 1000)));
    for (; day >= firstDay && out.size() < max; --day) {
        if (!IsAlarmDay(day)) {
            continue;
        }
        // One alarm per slot, taken from the last slot back, yields the newest first without
        // sorting.
        for (int slot = Slots() - 1; slot >= 0 && out.size() < max; --slot) {
            GeneratedAlarm a;
            if (!AlarmAt(day, slot, &a) || a.timeSec < beginSec || a.timeSec > endSec || a.id >= beforeId ||
                (!anyType && a.type != type) || (skip && skip(a.id))) {
                continue;
            }
            out.push_back(std::move(a));
        }
    }
    return out;
}

std::string AlarmGenerator::TokenOf(int64_t recordId) {
    return kTokenPrefix + std::to_string(recordId);
}

bool AlarmGenerator::RecordIdOfToken(const std::string& token, int64_t* recordId) {
    const std::string prefix = kTokenPrefix;
    // A token shorter than the prefix compares unequal, so the substr below cannot start past its
    // end.
    if (token.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    return ParseDecimalDigits(token.substr(prefix.size()), 18, recordId);
}

}  // namespace devcloud
