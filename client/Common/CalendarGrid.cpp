/*
 * Computes the month grid from QDate arithmetic alone and keeps no state. Build() asks
 * FirstDayIndex() where the month starts, then fills the cells before, within and after it.
 */
#include "Common/CalendarGrid.h"

namespace CalendarGrid {

void PreviousMonth(int year, int month, int* prevYear, int* prevMonth)
{
    *prevYear = month == 1 ? year - 1 : year;
    *prevMonth = month == 1 ? 12 : month - 1;
}

void NextMonth(int year, int month, int* nextYear, int* nextMonth)
{
    *nextYear = month == 12 ? year + 1 : year;
    *nextMonth = month == 12 ? 1 : month + 1;
}

int FirstDayIndex(int year, int month)
{
    // Qt numbers Monday 1 to Sunday 7, so the remainder makes Sunday 0, which then becomes 7, the
    // start of the second row.
    const int weekday = QDate(year, month, 1).dayOfWeek() % 7;  // Sunday 0
    return weekday == 0 ? kColumns : weekday;
}

std::array<Cell, kCells> Build(int year, int month)
{
    std::array<Cell, kCells> cells{};
    int prevYear = 0;
    int prevMonth = 0;
    PreviousMonth(year, month, &prevYear, &prevMonth);
    const int prevDays = QDate(prevYear, prevMonth, 1).daysInMonth();
    const int first = FirstDayIndex(year, month);
    // February 2026 begins on a Sunday: first is 7 and January has 31 days, so cells 0 to 6 get 25
    // to 31.
    for (int i = 0; i < first; ++i)
        cells[i] = Cell{prevYear, prevMonth, prevDays - first + 1 + i};
    const int days = QDate(year, month, 1).daysInMonth();
    for (int d = 1; d <= days; ++d)
        cells[first + d - 1] = Cell{year, month, d};
    int nextYear = 0;
    int nextMonth = 0;
    NextMonth(year, month, &nextYear, &nextMonth);
    // At most 7 + 31 = 38 cells are filled by now, so the next month gets at least four.
    for (int i = first + days, d = 1; i < kCells; ++i, ++d)
        cells[i] = Cell{nextYear, nextMonth, d};
    return cells;
}

QVector<QDate> SevenDaysUntil(const QDate& date)
{
    QVector<QDate> days;
    for (int i = 0; i < 7; ++i)
        days.append(date.addDays(-i));
    return days;
}

}  // namespace CalendarGrid
