/*
 * Two stateless decisions: whether play mode and a first-switch flag call for a tip, and which of
 * two named items comes first.
 */
#include "Monitor/RealMonitor/LeftBarRules.h"

namespace LeftBarRules {

bool NeedsVideoTip(int iPlayMode, bool bFirstSwitchToVideo)
{
    return (iPlayMode == 1 || iPlayMode == 2) && bFirstSwitchToVideo;
}

bool GroupOrder(const QString& strFirstName, int64_t iFirst, const QString& strSecondName, int64_t iSecond)
{
    const int order = QString::localeAwareCompare(strFirstName, strSecondName);
    if (order != 0)
        return order < 0;
    return iFirst <= iSecond;
}

}  // namespace LeftBarRules
