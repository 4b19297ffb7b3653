#pragma once
// What the application core and the dialog kit ask of the live-view page (RealMonitor
// implements it): stop a running tour before a forced logout, open channels for the SOS
// and call dialogs. GUI thread only.
#include <cstdint>

class ILiveView {
public:
    virtual ~ILiveView() = default;

    // True while a tour runs.
    virtual bool IsTourMode() const = 0;
    // While a tour runs, asks the user whether to leave it and, unless refused, stops it; then
    // leaves full-screen or top mode.
    virtual void ExitTourMode() = 0;
    // Stops a running tour without asking (a forced logout, a page reset, an organisation
    // change): the step timer stops, the list is cleared, the cells' close buttons come back
    // and stay-on-top mode is left. Nothing when no tour runs.
    virtual void StopTour() = 0;
    // Opens the channel live in the window `iWndIndex` (0-24), closing the window that already
    // shows it; nothing for an index outside 0-24 or the id -1. With `bSelectNext` the grid
    // then selects the next window.
    virtual void PlayChannelInWnd(int64_t iChnlUID, int iWndIndex, bool bSelectNext) = 0;
    // Closes every window, opens the channel in window 0 and starts two-way talk as soon as it
    // plays.
    virtual void PlayAndTalk(int64_t iChnlUID) = 0;
};
