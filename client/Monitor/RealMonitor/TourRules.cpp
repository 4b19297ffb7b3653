/*
 * Lays one page of channel indexes over the grid's windows and picks the page to follow.
 */
#include "Monitor/RealMonitor/TourRules.h"

namespace TourRules {

Step Plan(int iChannels, int iSplit, int iPage)
{
    Step step;
    if (iSplit < 1)
        return step;
    step.windows.assign(static_cast<size_t>(iSplit), -1);
    const long long first = static_cast<long long>(iPage) * iSplit;
    for (long long i = first; i < first + iSplit; ++i) {
        if (i < iChannels)
            step.windows[static_cast<size_t>(i % iSplit)] = static_cast<int>(i);
    }
    // Ten channels, split 4, page 2: windows 8, 9, -1, -1, then page 0.
    step.iNextPage = first + iSplit < iChannels ? iPage + 1 : 0;
    return step;
}

}  // namespace TourRules
