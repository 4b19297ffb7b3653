/*
 * Turns month bitmaps into calendar marks along two paths, both dating a month through MonthOf.
 * One keeps the day strings in a map that is asked about single days, the other writes each day
 * straight to a calendar widget. Day n is always character n - 1.
 */
#include "Monitor/Playback/RecordDayMarks.h"

#include <algorithm>

#include "Common/SingleCalendarWidget.h"

namespace RecordDayMarks {

QDate MonthOf(const std::string& key)
{
    return QDate::fromString(QString::fromStdString(key) + QStringLiteral("01"), QStringLiteral("yyyyMMdd"));
}

QMap<QDate, QString> ToMonths(const std::map<std::string, std::string>& bitmaps)
{
    QMap<QDate, QString> months;
    // Keys that do not parse share the invalid date as their entry, which IsMarked never looks up.
    for (const auto& entry : bitmaps)
        months.insert(MonthOf(entry.first), QString::fromStdString(entry.second));
    return months;
}

bool IsMarked(const QMap<QDate, QString>& months, const QDate& day)
{
    if (!day.isValid())
        return false;
    const auto it = months.constFind(QDate(day.year(), day.month(), 1));
    // The length test comes before at(), which needs a valid position.
    return it != months.constEnd() && it.value().size() >= day.day() && it.value().at(day.day() - 1) == QLatin1Char('1');
}

void Apply(const std::map<std::string, std::string>& bitmaps, SingleCalendarWidget* calendar)
{
    if (!calendar)
        return;
    for (const auto& entry : bitmaps) {
        const QDate first = MonthOf(entry.first);
        if (!first.isValid())
            continue;
        // One mark a day of the month: a longer bitmap marks nothing more.
        const size_t days = std::min(entry.second.size(), static_cast<size_t>(first.daysInMonth()));
        for (size_t i = 0; i < days; ++i)
            calendar->SetDayMark(first.year(), first.month(), static_cast<int>(i) + 1, entry.second[i] == '1');
    }
}

}  // namespace RecordDayMarks
