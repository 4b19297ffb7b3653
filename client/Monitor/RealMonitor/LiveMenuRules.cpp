/*
 * Builds the window menu as a list of plain entries from one window's record and the page's state.
 * Entries first derives the playing and requested flags, then either hands over to
 * ScreenModeEntries for the short menu of full screen and on-top mode or appends the long menu in
 * display order. Toggling actions take one slot each: the record's current flag picks the text and
 * the command code together, so the two cannot disagree. Nothing is kept between calls, so a menu
 * shows the state at the moment it was built.
 */
#include "Monitor/RealMonitor/LiveMenuRules.h"

#include <QCoreApplication>

namespace LiveMenuRules {

namespace {

QString Tr(const char* text)
{
    // The texts arrive as the literals that QT_TRANSLATE_NOOP marks for extraction and are
    // translated only here, so the context must be the same in both places or the lookup finds no
    // translation.
    return QCoreApplication::translate("RealMonitor", text);
}

Entry Make(const char* text, int code, bool enabled)
{
    Entry entry;
    entry.strText = Tr(text);
    entry.iCode = code;
    entry.bEnabled = enabled;
    return entry;
}

// Works on its own copy, so it can wrap a Make call directly. The first entry of either menu is
// left unwrapped, which keeps a separator off the top.
Entry GroupStart(Entry entry)
{
    entry.bGroupStart = true;
    return entry;
}

Entry Scale(const RealPlayWndInfo_t& info, bool playing)
{
    // The text names the mode a click switches to, not the present one: mode 1 offers the original
    // scale, any other value offers full screen scale.
    return info.iScaleMode == 1 ? Make(QT_TRANSLATE_NOOP("RealMonitor", "Original Scale"), kScaleOriginal, playing)
                                : Make(QT_TRANSLATE_NOOP("RealMonitor", "Full Screen Scale"), kScaleFull, playing);
}

std::vector<Entry> ScreenModeEntries(const RealPlayWndInfo_t& info, const State& state, bool playing)
{
    // A running tour replaces the whole short menu by this one entry. Entries gets here only in
    // full screen or on-top mode, so a tour flag without either mode has no effect on the menu.
    if (state.bTouring)
        return {Make(QT_TRANSLATE_NOOP("RealMonitor", "Stop Tour"), kTopOff, true)};
    std::vector<Entry> entries;
    // Full screen takes precedence: with both modes set, only its exit is offered.
    if (state.bFullScreen)
        entries.push_back(Make(QT_TRANSLATE_NOOP("RealMonitor", "Exit Full Screen"), kFullScreen, true));
    else
        entries.push_back(Make(QT_TRANSLATE_NOOP("RealMonitor", "Exit On Top"), kTopOff, true));
    Entry split = GroupStart(Make(QT_TRANSLATE_NOOP("RealMonitor", "Split Type"), kNone, true));
    split.children = {Make(QT_TRANSLATE_NOOP("RealMonitor", "1 Split"), kSplit1, true),
                      Make(QT_TRANSLATE_NOOP("RealMonitor", "4 Split"), kSplit4, true),
                      Make(QT_TRANSLATE_NOOP("RealMonitor", "9 Split"), kSplit9, true),
                      Make(QT_TRANSLATE_NOOP("RealMonitor", "16 Split"), kSplit16, true)};
    // The list stores a copy, so the children have to be filled in before this call; later changes
    // to the local entry would not reach the menu.
    entries.push_back(split);
    entries.push_back(Scale(info, playing));
    return entries;
}

}  // namespace

std::vector<Entry> Entries(const RealPlayWndInfo_t& info, const State& state)
{
    // Play state -1 is the only one that counts as playing, while every state but -4 counts as
    // requested. A window in state 2 is therefore requested but not playing: it can be closed, but
    // capture stays disabled.
    const bool playing = info.iPlayState == -1;
    const bool requested = info.iPlayState != -4;
    // Returning here means the long menu appears only when neither mode is on, so it can offer
    // "Stay On Top" without a check.
    if (state.bFullScreen || state.bTopMode)
        return ScreenModeEntries(info, state, playing);

    std::vector<Entry> entries;
    entries.push_back(Make(QT_TRANSLATE_NOOP("RealMonitor", "Stay On Top"), kTopOn, true));
    entries.push_back(GroupStart(Make(QT_TRANSLATE_NOOP("RealMonitor", "Close Video"), kClose, requested)));
    entries.push_back(Make(QT_TRANSLATE_NOOP("RealMonitor", "Close All Video"), kCloseAll, true));
    // Needs only a requested window, unlike "Device Info" below, which needs a playing one; both
    // also need a receiver.
    entries.push_back(GroupStart(Make(QT_TRANSLATE_NOOP("RealMonitor", "Alarm Record"), kAlarmRecord,
                                      requested && state.bAlarmRecordReceived)));
    entries.push_back(
        Make(QT_TRANSLATE_NOOP("RealMonitor", "Device Info"), kDeviceInfo, playing && state.bDeviceInfoReceived));
    const LiveFunctionRights::Offer& offer = state.functions;
    entries.push_back(
        GroupStart(Make(QT_TRANSLATE_NOOP("RealMonitor", "Capture"), kCapture, playing && offer.bCapture)));
    const bool record = playing && offer.bRecord;
    entries.push_back(info.bRecording ? Make(QT_TRANSLATE_NOOP("RealMonitor", "Stop Record"), kRecordStop, record)
                                      : Make(QT_TRANSLATE_NOOP("RealMonitor", "Start Record"), kRecordStart, record));
    const bool talk = playing && offer.bTalk;
    entries.push_back(info.bTalking ? Make(QT_TRANSLATE_NOOP("RealMonitor", "Stop Talk"), kTalkStop, talk)
                                    : Make(QT_TRANSLATE_NOOP("RealMonitor", "Start Talk"), kTalkStart, talk));

    Entry stream = GroupStart(Make(QT_TRANSLATE_NOOP("RealMonitor", "Stream Type"), kNone, playing));
    Entry sd = Make(QT_TRANSLATE_NOOP("RealMonitor", "SD Stream"), kStreamSd, playing);
    sd.bCheckable = true;
    // The two checks are complementary, so exactly one stream is ticked: 0 ticks HD and any other
    // value ticks SD.
    sd.bChecked = info.iStreamType != 0;
    Entry hd = Make(QT_TRANSLATE_NOOP("RealMonitor", "HD Stream"), kStreamHd, playing);
    hd.bCheckable = true;
    hd.bChecked = info.iStreamType == 0;
    stream.children = {sd, hd};
    entries.push_back(stream);

    const bool ptz = playing && offer.bPtz;
    entries.push_back(info.bPTZOpen ? Make(QT_TRANSLATE_NOOP("RealMonitor", "Close PTZ"), kPtzClose, ptz)
                                    : Make(QT_TRANSLATE_NOOP("RealMonitor", "Open PTZ"), kPtzOpen, ptz));
    // No command acts on the zoom-focus codes: the entry shows, disabled.
    const bool zoom = false;
    entries.push_back(info.bZoomSliderShown
                          ? Make(QT_TRANSLATE_NOOP("RealMonitor", "Close Zoom Focus"), kZoomFocusClose, zoom)
                          : Make(QT_TRANSLATE_NOOP("RealMonitor", "Open Zoom Focus"), kZoomFocusOpen, zoom));
    // Talk in any live window disables this entry, not only talk in the pressed one. No user right
    // is involved.
    const bool sound = playing && !state.bRealTalking;
    entries.push_back(info.bAudioOpen ? Make(QT_TRANSLATE_NOOP("RealMonitor", "Close Audio"), kSoundClose, sound)
                                      : Make(QT_TRANSLATE_NOOP("RealMonitor", "Open Audio"), kSoundOpen, sound));
    entries.push_back(Scale(info, playing));
    if (state.bNative)
        // Nothing in the program takes the buy request: the entry shows, disabled.
        entries.push_back(
            GroupStart(Make(QT_TRANSLATE_NOOP("RealMonitor", "Buy Unlimit Video Service"), kBuyUnlimited, false)));
    return entries;
}

}  // namespace LiveMenuRules
