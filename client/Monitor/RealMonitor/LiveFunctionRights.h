#pragma once
// LiveFunctionRights: which of a live window's functions (capture, local recording, talk, the
// PTZ pad) the user is offered, from the user's rights on the window's channel and the
// channel's abilities. The bottom bar shows its four function buttons by it and the window menu
// enables its entries by it, so both offer the same. GUI thread (the rights are read from the
// device manager the application object holds).
#include "Monitor/RealMonitor/RealPlayWndInfo.h"

namespace LiveFunctionRights {

struct Offer {
    bool bCapture = false;
    bool bRecord = false;
    bool bTalk = false;
    bool bPtz = false;
};

// The user's rights on one channel, as far as the four functions need them.
struct Rights {
    bool bCapture = false;
    bool bRecording = false;
    bool bTalk = false;
    bool bPtz = false;
};

// Pure: talk and PTZ need the channel's ability besides the right. Any thread.
Offer FromRights(const Rights& rights, const RealPlayWndInfo_t& info);

// The rights on the record's channel (its 32-bit id sign-extended; none for an empty window).
Rights RightsOf(const RealPlayWndInfo_t& info);

// FromRights(RightsOf(info), info).
Offer ForWindow(const RealPlayWndInfo_t& info);

}  // namespace LiveFunctionRights
