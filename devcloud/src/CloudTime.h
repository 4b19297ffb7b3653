#pragma once
// Calendar arithmetic of the cloud's record and alarm data: the time texts
// "yyyyMMddTHHmmss" that the client sends and receives, read as calendar time without a
// time zone, and day numbers (days since 1970-01-01, negative before).
// Pure functions; any thread.
#include <cstdint>
#include <string>

namespace devcloud {

constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a calendar date (proleptic Gregorian).
int64_t DaysFromCivil(int year, int month, int day);
// The calendar date of a day number.
void CivilFromDays(int64_t days, int* year, int* month, int* day);
// Days of a month (1 to 12) of a year; 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// "yyyyMMddTHHmmss" (year 1 to 9999, valid date and time) to seconds since 1970-01-01
// 00:00:00; false for any other text.
bool ParseCloudTime(const std::string& text, int64_t* seconds);
// Seconds since 1970-01-01 00:00:00 as "yyyyMMddTHHmmss".
std::string FormatCloudTime(int64_t seconds);

// An instant (milliseconds since the epoch) as this machine's local clock shows it, counted as
// calendar seconds (the frame of "yyyyMMddTHHmmss" texts, which carry no zone).
int64_t LocalCalendarSeconds(int64_t epochMs);

// Floor division of seconds into a day number.
inline int64_t DayOfSeconds(int64_t seconds) {
    return seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
}

}  // namespace devcloud
