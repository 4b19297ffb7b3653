/*
 * Converts between calendar dates, day numbers and the fixed-width time texts. DaysFromCivil and
 * CivilFromDays are inverses, and the parser, the formatter and the local clock conversion build
 * on them. Negative values round down, not towards zero, so times before 1970 fall on the right
 * day.
 */
#include "CloudTime.h"

#include <cstdio>
#include <ctime>

namespace devcloud {

int64_t DaysFromCivil(int year, int month, int day) {
    // H. Hinnant's days_from_civil.
    const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Months count from March as 0, which puts the leap day at the end of the counted year;
    // January and February were moved to the year before for this.
    const int64_t mp = (month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era is 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468 gives
    // 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t days, int* year, int* month, int* day) {
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // Months 10 and 11 of the March-based year are January and February, which belong to the next
    // calendar year, hence the 1 added below.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    *month = static_cast<int>(m);
    *day = static_cast<int>(d);
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

int64_t LocalCalendarSeconds(int64_t epochMs) {
    // Rounds down before the epoch as well: -1500 ms becomes -2 s, where plain division would give
    // -1.
    const int64_t epochSec = epochMs >= 0 ? epochMs / 1000 : -((-epochMs + 999) / 1000);
    const std::time_t t = static_cast<std::time_t>(epochSec);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return epochSec;
    }
    return DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) * kSecondsPerDay +
           local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

bool ParseCloudTime(const std::string& text, int64_t* seconds) {
    if (text.size() != 15 || text[8] != 'T') {
        return false;
    }
    int v[15] = {0};
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 8) {
            continue;
        }
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        v[i] = text[i] - '0';
    }
    const int year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    const int month = v[4] * 10 + v[5];
    const int day = v[6] * 10 + v[7];
    const int hour = v[9] * 10 + v[10];
    const int minute = v[11] * 10 + v[12];
    const int second = v[13] * 10 + v[14];
    // The month is tested before DaysInMonth is asked for the day's limit. 20230229T000000 is
    // refused, as is a leap second written as 60.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        return false;
    }
    *seconds = DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    return true;
}

std::string FormatCloudTime(int64_t seconds) {
    const int64_t days = DayOfSeconds(seconds);
    // Since the day is rounded down, the rest lies in 0..86399 even for negative input: -1 gives
    // day -1 and rest 86399, written 19691231T235959.
    const int64_t rest = seconds - days * kSecondsPerDay;
    int year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, &year, &month, &day);
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%04d%02d%02dT%02d%02d%02d", year, month, day,
                  static_cast<int>(rest / 3600), static_cast<int>(rest % 3600 / 60),
                  static_cast<int>(rest % 60));
    return buf;
}

}  // namespace devcloud
