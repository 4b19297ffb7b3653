/*
 * Does the arithmetic and the stop tests of paging; it holds no state, so the caller passes in
 * counts and cursors.
 */
#include "RecordManager/CloudRecordPaging.h"

#include <algorithm>

namespace ZRLogic {

int CloudRecordPaging::PageCount(int iCount) {
    if (iCount < 1)
        return 0;
    // 65 records need 65 / 30 = 2 full pages and one more for the remaining 5.
    const int iPages = iCount / kPageSize + (iCount % kPageSize != 0 ? 1 : 0);
    return std::min(iPages, kMaxPages);
}

int CloudRecordPaging::PageSize(int iCount, int iPage) {
    if (iPage < 0 || iCount < 1)
        return 0;
    // Computed in 64 bits because the product can exceed an int for a large page number. Page 2 of
    // 65 records leaves 65 - 60 = 5.
    const long long llRest = static_cast<long long>(iCount) - static_cast<long long>(kPageSize) * iPage;
    if (llRest <= 0)
        return 0;
    return static_cast<int>(std::min<long long>(llRest, kPageSize));
}

bool CloudRecordPaging::ContinueAfterPage(int iAsked, int iGot, const std::string& strCursorSent,
                                          const std::string& strNextCursor) {
    if (iGot < kPageSize || iGot < iAsked)
        return false;  // short or empty page: the list is done
    if (strNextCursor.empty() || strNextCursor == strCursorSent)
        return false;  // the next page would be asked from the same place
    return true;
}

bool CloudRecordPaging::IsRepeatedPage(int iGot, const std::string& strCursorSent,
                                       const std::string& strPageLastId) {
    return iGot > 0 && strPageLastId == strCursorSent;
}

}  // namespace ZRLogic
