#pragma once
// LiveMenuRules: the entries of the live view's window menu, worked out from the pressed
// window's record and the page's modes, apart from showing them, so that they test without
// running a menu. An entry is enabled only where its action can run: capture, recording, talk
// and PTZ where the bottom bar offers them (LiveFunctionRights), the two entries that only
// announce a channel where something receives the announcement, and never the entries no
// command acts on (zoom focus, the buy entry). Pure functions; any thread (the texts are
// translated in the context "RealMonitor").
#include <QString>
#include <vector>

#include "Monitor/RealMonitor/LiveFunctionRights.h"
#include "Monitor/RealMonitor/RealPlayWndInfo.h"

namespace LiveMenuRules {

// Window commands the menu hands to RealMonitor::OnMenuCommand.
enum Command {
    kNone = 0,  // a submenu's own code: starts nothing
    kTopOn = 1,
    kTopOff = 2,  // also "Stop Tour" while a tour runs (the page then runs the tour exit)
    kClose = 3,
    kCloseAll = 4,
    kAlarmRecord = 5,
    kDeviceInfo = 6,
    kCapture = 7,
    kRecordStart = 8,
    kRecordStop = 9,
    kTalkStart = 10,
    kTalkStop = 11,
    kStreamHd = 12,
    kStreamSd = 13,
    kPtzClose = 14,
    kPtzOpen = 15,
    kZoomFocusClose = 16,
    kZoomFocusOpen = 17,
    kSoundOpen = 20,
    kSoundClose = 21,
    kSplit1 = 22,
    kSplit4 = 23,
    kSplit9 = 24,
    kSplit16 = 25,
    kScaleFull = 26,
    kScaleOriginal = 27,
    kFullScreen = 28,
    kBuyUnlimited = 29,
};

struct Entry {
    QString strText;
    int iCode = kNone;
    bool bEnabled = true;
    bool bCheckable = false;
    bool bChecked = false;
    // The first entry of a group after the first group: a separator line goes above it.
    bool bGroupStart = false;
    std::vector<Entry> children;  // not empty: a submenu
};

struct State {
    bool bFullScreen = false;
    bool bTopMode = false;
    bool bTouring = false;
    bool bNative = false;       // Settings.ini [Native] Native
    bool bRealTalking = false;  // a live window talks
    // What the bottom bar offers for the pressed window (the user's rights, the abilities).
    LiveFunctionRights::Offer functions;
    // Whether anything receives the page's announcements of "Alarm Record" and "Device Info".
    bool bAlarmRecordReceived = false;
    bool bDeviceInfoReceived = false;
};

// The entries, in order, for a window with record `info`. They come in groups: the window's
// place (stay on top, or the screen mode's exit), closing, the channel's records and details,
// what the user does with the picture (capture, record, talk), how the window shows and sounds,
// and the buy entry.
std::vector<Entry> Entries(const RealPlayWndInfo_t& info, const State& state);

}  // namespace LiveMenuRules
