#pragma once
// Pure rules of the alarm list and its record player: alarm time texts, the search window
// around an alarm, the choice of the record that belongs to an alarm, the trimming of a device
// record to the alarm's clip, a tile's place in the list and the state of the check-all box.
// Times are seconds since 1970 (64-bit); texts are local time. Any thread.
#include <QString>
#include <Qt>
#include <cstdint>
#include <utility>
#include <vector>

namespace AlarmRecordRules {

// Seconds before and after the alarm that the search for its record covers.
constexpr int64_t kWindowBefore = 30;
constexpr int64_t kWindowAfter = 60;
// The clip length when none is given.
constexpr int64_t kDefaultLength = 60;

// "yyyyMMddTHHmmss" (the "T" optional) as local time; -1 when it does not parse.
int64_t ParseTime(const QString& text);
// The local "yyyyMMddTHHmmss" of a time.
QString FormatTime(int64_t seconds);
// The tile's time text "MM/dd hh:mm:ss"; empty for -1.
QString TileTime(int64_t seconds);

// The search window of an alarm at `alarm`: 30 s before to 60 s after, as local texts.
void QueryTimeRange(int64_t alarm, QString* begin, QString* end);

// The record that belongs to an alarm at `alarm`: the first whose [begin, end) holds it, else
// the one with the nearest begin or end (the earlier on ties); -1 for an empty list or an
// invalid (negative) time.
int ChooseRecord(int64_t alarm, const std::vector<std::pair<int64_t, int64_t>>& spans);

// Trims a device record [*begin, *end] to the clip of an alarm at `alarm` with `length`
// seconds after it: a record around the alarm keeps 10 s before and `length` after; one that
// ends at or before the alarm keeps its last 30 s before the alarm; one that begins at or
// after the alarm ends 60 s after it.
void TrimDeviceRecord(int64_t alarm, int64_t length, int64_t* begin, int64_t* end);

// The list position handed to the record player for message `index` of `count`: 1 first,
// 2 in between, 3 last (also for a list of one).
int ListPosition(int index, int count);

// The check-all box for `selected` of `total` tiles.
Qt::CheckState CheckAllState(int selected, int total);

}  // namespace AlarmRecordRules
