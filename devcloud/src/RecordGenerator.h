#pragma once
// RecordGenerator: the cloud records of one channel, made up deterministically from the
// device serial and channel number, so that every fixture channel (generated organisations
// included) has records without storing any. A channel records on about three days of four;
// on such a day it has one 20-minute record every 30 minutes (48 records, the first at
// 00:00:00). A record id is its begin time in seconds times 1000 plus a per-channel number
// (0-999), so ids of one channel grow with time and the newest record has the largest id.
// Days before 1970 have no records, nor has the time after "now" (the latest second a record
// may begin, given by the caller): a day's list grows as the day goes on.
// A denser channel (the fixture's "cloudRecordsPerDay") divides its day into that many equal
// slots of at least 20 minutes, one record at the start of each, as long as the slot but at
// most 20 minutes.
// A pure value type; any thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace devcloud {

// One 64-bit mixing step (splitmix64 finaliser over seed and value).
uint64_t GeneratorMix(uint64_t seed, uint64_t value);

struct GeneratedRecord {
    int64_t id = 0;
    int64_t beginSec = 0;  // seconds since 1970-01-01, calendar time
    int64_t endSec = 0;
    int slot = 0;      // 0-47 within its day
    std::string type;  // "1", "2", "3", "1001", "1004" or "2000"
};

class RecordGenerator {
public:
    static constexpr int kSlotsPerDay = 48;
    static constexpr int64_t kSlotSeconds = 1800;
    static constexpr int64_t kRecordSeconds = 1200;
    // The most records a day may have (slots of 20 minutes).
    static constexpr int kMaxSlotsPerDay = 72;

    // recordsPerDay: 0 for the usual kSlotsPerDay; else 1 to kMaxSlotsPerDay, dividing a day.
    RecordGenerator(const std::string& deviceId, int channelNo, int recordsPerDay = 0);
    // Whether a fixture may ask for this many records per day (0 included).
    static bool ValidRecordsPerDay(int recordsPerDay);

    uint64_t Seed() const { return m_seed; }
    int64_t IdSuffix() const { return m_suffix; }
    int SlotsPerDay() const { return m_slotsPerDay; }
    int64_t SlotSeconds() const { return m_slotSeconds; }

    bool IsRecordDay(int64_t day) const;
    // The record of a slot of a record day.
    GeneratedRecord RecordAt(int64_t day, int slot) const;
    // The record with this id, when the channel has it and it began by lastSec.
    bool FindRecord(int64_t id, int64_t lastSec, GeneratedRecord* out) const;
    // The record whose span [beginSec, endSec] holds sec, when the channel has one.
    bool RecordHolding(int64_t sec, GeneratedRecord* out) const;
    // A record beyond the made-up ones that begins at sec, in the gap it lies in: it ends
    // kRecordSeconds later or where the channel's next record begins, whichever comes first.
    // Its id and type follow the same rules; slot is that of its begin. For a moment no
    // record holds (RecordHolding false); any thread.
    GeneratedRecord GapRecordFrom(int64_t sec) const;

    // Records whose begin lies in [beginSec, endSec] and is not after lastSec, with an id
    // below beforeId, newest first, at most max of them, leaving out those skip() names.
    std::vector<GeneratedRecord> ListDecrease(int64_t beginSec, int64_t endSec, int64_t beforeId,
                                              int64_t lastSec, size_t max,
                                              const std::function<bool(int64_t id)>& skip) const;

private:
    uint64_t m_seed;
    int64_t m_suffix;
    int m_slotsPerDay = kSlotsPerDay;
    int64_t m_slotSeconds = kSlotSeconds;
};

}  // namespace devcloud
