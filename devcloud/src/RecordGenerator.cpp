/*
 * Computes a channel's records from a hash of its device id and channel number instead of looking
 * them up. The constructor fixes the seed, id suffix and slot length; the other members only read
 * these. RecordAt turns a day and slot into a record, and FindRecord, RecordHolding and
 * ListDecrease call it once IsRecordDay has accepted the day. RecordAt does not test the day
 * itself, so a caller must.
 */
#include "RecordGenerator.h"

#include <algorithm>
#include <limits>

#include "CloudTime.h"

namespace devcloud {

namespace {

uint64_t Fnv1a(const std::string& text) {
    uint64_t h = 1469598103934665603ULL;
    // Bytes are taken as unsigned, so a character above 127 gives the same seed whether or not
    // char is signed.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

const char* const kRecordTypes[] = {"1", "2", "3", "1001", "1004", "2000"};

// Floor division for the id -> begin time step (ids of times before 1970 are negative).
int64_t FloorDiv(int64_t a, int64_t b) {
    // Plain division rounds towards zero: -1500 / 1000 is -1. Here (1500 + 999) / 1000 is 2,
    // negated -2, which leaves the remainder 500 that FindRecord compares with the suffix.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

uint64_t GeneratorMix(uint64_t seed, uint64_t value) {
    uint64_t z = seed + 0x9E3779B97F4A7C15ULL * (value + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The "/" keeps device "A1" channel 1 apart from device "A" channel 11. m_suffix is computed from
// m_seed, so m_seed must stay declared first. An invalid count leaves the 48-slot defaults in
// place.
RecordGenerator::RecordGenerator(const std::string& deviceId, int channelNo, int recordsPerDay)
    : m_seed(Fnv1a(deviceId + "/" + std::to_string(channelNo))),
      m_suffix(static_cast<int64_t>(m_seed % 1000)) {
    if (recordsPerDay != 0 && ValidRecordsPerDay(recordsPerDay)) {
        m_slotsPerDay = recordsPerDay;
        m_slotSeconds = kSecondsPerDay / recordsPerDay;
    }
}

bool RecordGenerator::ValidRecordsPerDay(int recordsPerDay) {
    return recordsPerDay == 0 ||
           (recordsPerDay > 0 && recordsPerDay <= kMaxSlotsPerDay && kSecondsPerDay % recordsPerDay == 0);
}

bool RecordGenerator::IsRecordDay(int64_t day) const {
    return day >= 0 && GeneratorMix(m_seed, static_cast<uint64_t>(day)) % 4 != 0;
}

GeneratedRecord RecordGenerator::RecordAt(int64_t day, int slot) const {
    GeneratedRecord r;
    r.slot = slot;
    r.beginSec = day * kSecondsPerDay + slot * m_slotSeconds;
    r.endSec = r.beginSec + std::min(kRecordSeconds, m_slotSeconds);
    r.id = r.beginSec * 1000 + m_suffix;
    // The altered seed separates this draw from the one in IsRecordDay. The 6 must match the
    // length of kRecordTypes, here and in GapRecordFrom.
    r.type = kRecordTypes[GeneratorMix(m_seed ^ 0x5EC0ULL, static_cast<uint64_t>(r.beginSec)) % 6];
    return r;
}

bool RecordGenerator::FindRecord(int64_t id, int64_t lastSec, GeneratedRecord* out) const {
    // Half the range leaves room for the sums in FloorDiv and for begin * 1000 near the ends of
    // int64_t.
    const int64_t limit = std::numeric_limits<int64_t>::max() / 2;
    if (id < -limit || id > limit) {
        return false;
    }
    const int64_t begin = FloorDiv(id, 1000);
    if (id - begin * 1000 != m_suffix) {
        return false;
    }
    const int64_t day = DayOfSeconds(begin);
    const int64_t inDay = begin - day * kSecondsPerDay;
    if (inDay % m_slotSeconds != 0 || begin > lastSec || !IsRecordDay(day)) {
        return false;
    }
    *out = RecordAt(day, static_cast<int>(inDay / m_slotSeconds));
    return true;
}

bool RecordGenerator::RecordHolding(int64_t sec, GeneratedRecord* out) const {
    const int64_t day = DayOfSeconds(sec);
    if (!IsRecordDay(day)) {
        return false;
    }
    const GeneratedRecord r = RecordAt(day, static_cast<int>((sec - day * kSecondsPerDay) / m_slotSeconds));
    if (sec < r.beginSec || sec > r.endSec) {
        return false;
    }
    *out = r;
    return true;
}

GeneratedRecord RecordGenerator::GapRecordFrom(int64_t sec) const {
    GeneratedRecord r;
    r.beginSec = sec;
    r.endSec = sec + kRecordSeconds;
    // The next slot starts up to the end: the first on a record day ends the gap.
    const int64_t day = DayOfSeconds(sec);
    // The next slot may start at midnight of the following day, so its own day is tested. With
    // 1800-second slots and sec 1500 seconds into a record day, the provisional end at 2700 is cut
    // to 1800.
    const int64_t inDay = sec - day * kSecondsPerDay;
    for (int64_t next = day * kSecondsPerDay + (inDay / m_slotSeconds + 1) * m_slotSeconds; next < r.endSec;
         next += m_slotSeconds) {
        if (IsRecordDay(DayOfSeconds(next))) {
            r.endSec = next;
            break;
        }
    }
    r.slot = static_cast<int>(inDay / m_slotSeconds);
    r.id = r.beginSec * 1000 + m_suffix;
    r.type = kRecordTypes[GeneratorMix(m_seed ^ 0x5EC0ULL, static_cast<uint64_t>(r.beginSec)) % 6];
    return r;
}

std::vector<GeneratedRecord> RecordGenerator::ListDecrease(
    int64_t beginSec, int64_t endSec, int64_t beforeId, int64_t lastSec, size_t max,
    const std::function<bool(int64_t id)>& skip) const {
    std::vector<GeneratedRecord> out;
    endSec = std::min(endSec, lastSec);
    if (max == 0 || endSec < beginSec) {
        return out;
    }
    const int64_t firstDay = std::max<int64_t>(0, DayOfSeconds(beginSec));
    int64_t day = DayOfSeconds(endSec);
    // Days after the one beforeId falls in hold no smaller id, so the walk can start there.
    day = std::min(day, DayOfSeconds(FloorDiv(beforeId, 1000)));
    for (; day >= firstDay && out.size() < max; --day) {
        if (!IsRecordDay(day)) {
            continue;
        }
        for (int slot = m_slotsPerDay - 1; slot >= 0 && out.size() < max; --slot) {
            GeneratedRecord r = RecordAt(day, slot);
            // Records passed over here do not count towards max; skip is asked last, about records
            // that meet the other limits.
            if (r.beginSec < beginSec || r.beginSec > endSec || r.id >= beforeId || (skip && skip(r.id))) {
                continue;
            }
            out.push_back(std::move(r));
        }
    }
    return out;
}

}  // namespace devcloud
