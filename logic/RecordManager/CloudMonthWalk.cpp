/*
 * Steps through calendar months one call at a time, keeping the position between calls: November
 * 2023 to February 2024 gives 2023/11, 2023/12, 2024/1 and 2024/2.
 */
#include "RecordManager/CloudMonthWalk.h"

namespace ZRLogic {

namespace {
constexpr int kMonthsPerYear = 12;
}

CloudMonthWalk::CloudMonthWalk(int iBeginYear, int iBeginMonth, int iEndYear, int iEndMonth)
    : m_iYear(iBeginYear),
      m_iMonth(1),
      m_iBeginYear(iBeginYear),
      m_iBeginMonth(iBeginMonth),
      m_iEndYear(iEndYear),
      m_iEndMonth(iEndMonth) {}

bool CloudMonthWalk::Next(int* pYear, int* pMonth) {
    while (m_iYear <= m_iEndYear) {
        if (m_iMonth > kMonthsPerYear) {
            ++m_iYear;
            m_iMonth = 1;
            continue;
        }
        const int iMonth = m_iMonth++;
        if (m_iYear == m_iBeginYear && iMonth < m_iBeginMonth)
            continue;
        if (m_iYear == m_iEndYear && iMonth > m_iEndMonth) {
            // A year beyond the end makes later calls return false as well.
            m_iYear = static_cast<int64_t>(m_iEndYear) + 1;  // past the end month: done
            return false;
        }
        if (pYear)
            *pYear = static_cast<int>(m_iYear);
        if (pMonth)
            *pMonth = iMonth;
        return true;
    }
    return false;
}

void CloudMonthWalk::SkipRestOfYear() {
    // Month 13 makes Next roll over to January of the following year, or finish after the end
    // year.
    m_iMonth = kMonthsPerYear + 1;
}

}  // namespace ZRLogic
