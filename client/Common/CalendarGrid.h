#pragma once
// The month grid of the calendar as a pure function: 6 rows of 7 days, Sunday first, the shown
// month preceded by the last days of the previous month (a whole row when the month begins on a
// Sunday) and followed by the first days of the next one. Any thread.
#include <QDate>
#include <QVector>
#include <array>

namespace CalendarGrid {

constexpr int kRows = 6;
constexpr int kColumns = 7;
constexpr int kCells = kRows * kColumns;

struct Cell {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The 42 cells for the shown `year` and `month`, in reading order.
std::array<Cell, kCells> Build(int year, int month);
// Index of the shown month's first day in the grid.
int FirstDayIndex(int year, int month);
// The month before (December of the year before for January) and after.
void PreviousMonth(int year, int month, int* prevYear, int* prevMonth);
void NextMonth(int year, int month, int* nextYear, int* nextMonth);
// The date and the six days before it, newest first.
QVector<QDate> SevenDaysUntil(const QDate& date);

}  // namespace CalendarGrid
