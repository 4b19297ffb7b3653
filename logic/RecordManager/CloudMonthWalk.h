#pragma once
// CloudMonthWalk: the months of a calendar range, in order, as the record manager asks the
// cloud for their day bitmaps. For each year Y from the begin year to the end year, months
// 1 to 12: months of the begin year before the begin month are skipped, and the walk ends at
// the first month after the end month of the end year. A range whose begin lies after its
// end yields nothing. SkipRestOfYear drops the remaining months of the current year (after a
// failed month); the following years are still walked.
// A pure value type; any thread.
#include <cstdint>

namespace ZRLogic {

class CloudMonthWalk {
public:
    CloudMonthWalk(int iBeginYear, int iBeginMonth, int iEndYear, int iEndMonth);

    // The next month of the range into *pYear and *pMonth; false when the range is done.
    bool Next(int* pYear, int* pMonth);
    // The months of the current year that Next has not given yet are skipped.
    void SkipRestOfYear();

private:
    int64_t m_iYear;  // 64 bits: walking up to the largest int year must not overflow
    int m_iMonth;     // next month to consider in m_iYear (13: the year is done)
    int m_iBeginYear;
    int m_iBeginMonth;
    int m_iEndYear;
    int m_iEndMonth;
};

}  // namespace ZRLogic
