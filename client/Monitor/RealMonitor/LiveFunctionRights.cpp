/*
 * Works out a window's offered functions in two steps: RightsOf looks up the user's rights on the
 * channel, and FromRights combines them with the window record's support flags. Keeping the lookup
 * apart leaves FromRights free of outside state.
 */
#include "Monitor/RealMonitor/LiveFunctionRights.h"

#include <cstdint>

#include "Common/QCommon.h"

namespace LiveFunctionRights {

Offer FromRights(const Rights& rights, const RealPlayWndInfo_t& info)
{
    Offer offer;
    offer.bCapture = rights.bCapture;
    offer.bRecord = rights.bRecording;
    offer.bTalk = rights.bTalk && info.bSupportTalk;
    offer.bPtz = rights.bPtz && info.bSupportPTZ;
    return offer;
}

Rights RightsOf(const RealPlayWndInfo_t& info)
{
    Rights rights;
    // Without a channel nothing is looked up and the rights keep their false defaults, so
    // ForWindow offers nothing.
    if (info.iChannelId == -1)
        return rights;
    const int64_t channel = static_cast<int64_t>(info.iChannelId);
    rights.bCapture = QCommon::HasRight(channel, QCommon::kRightCapture);
    rights.bRecording = QCommon::HasRight(channel, QCommon::kRightRecording);
    rights.bTalk = QCommon::HasRight(channel, QCommon::kRightTalk);
    rights.bPtz = QCommon::HasRight(channel, QCommon::kRightPtz);
    return rights;
}

Offer ForWindow(const RealPlayWndInfo_t& info)
{
    return FromRights(RightsOf(info), info);
}

}  // namespace LiveFunctionRights
