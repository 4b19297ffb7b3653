#pragma once
// The record-day bitmaps of the record manager as calendar marks: "yyyyMM" -> one character per
// day of that month, day 1 first, '1' for a day with records. Shared by the date edit, the week
// strip and the playback bar. Pure functions but Apply; GUI thread for Apply.
#include <QDate>
#include <QMap>
#include <QString>
#include <map>
#include <string>

class SingleCalendarWidget;

namespace RecordDayMarks {

// The first day of a bitmap's month: the key followed by "01", read as "yyyyMMdd" (invalid
// for a key that does not parse).
QDate MonthOf(const std::string& key);
// The month marks as the week strip keeps them: first day of the month -> day string.
QMap<QDate, QString> ToMonths(const std::map<std::string, std::string>& bitmaps);
// Whether a day is marked: its month is there, the string reaches its day, and that character
// is '1'.
bool IsMarked(const QMap<QDate, QString>& months, const QDate& day);
// SetDayMark on the calendar for every character of every month, in key order; days and months
// not in the bitmaps keep their marks.
void Apply(const std::map<std::string, std::string>& bitmaps, SingleCalendarWidget* calendar);

}  // namespace RecordDayMarks
