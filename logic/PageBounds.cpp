/*
 * Caps list answers at the count asked for and logs when entries are dropped.
 */
#include "PageBounds.h"

#include <algorithm>

#include "vtl/DPrintLog.h"

namespace ZRLogic {

int PageBounds::Kept(int iGot, int iAsked, const char* pszWhere) {
    if (iGot <= 0)
        return 0;
    if (iAsked <= 0 || iGot <= iAsked)
        return iGot;
    VTL_LOG("ZRLogic::PageBounds::Kept", 6, "%s: the cloud answered %d entries, %d asked; the rest dropped",
            pszWhere ? pszWhere : "", iGot, iAsked);
    return iAsked;
}

int PageBounds::KeptOfPage(int iListed, int iOffered, int iAsked, const char* pszWhere) {
    if (iListed <= 0)
        return 0;
    // With 20 listed, 50 offered and 20 asked, Kept sees 50, logs the drop and returns 20.
    return std::min(iListed, Kept(std::max(iListed, iOffered), iAsked, pszWhere));
}

}  // namespace ZRLogic
