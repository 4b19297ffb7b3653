#pragma once
// LiveViewRules: the live view's tables and small readings, kept apart from the page so that
// they test without a window. Pure functions; any thread.
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

namespace LiveViewRules {

constexpr int kWindowCount = 25;

// A live window index: 0 to 24.
inline bool IsWindow(int iWindowIndex)
{
    return iWindowIndex >= 0 && iWindowIndex < kWindowCount;
}

// A record's channel id: the low 32 bits of the tree's 64-bit channel id. Handed back to the
// logic library it is sign-extended (static_cast<int64_t>).
inline int ChannelLow32(int64_t iChannelID)
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(iChannelID) & 0xffffffffu));
}

// The cell state a player result shows: 3 loading (2), 7 key or password needed (14 for a
// device-password channel, else 13), 9 device password (14), 12 long play (17); every other
// result is a broken stream (12, "click refresh").
int StateOfResult(int iResult, bool bDevicePasswordChannel);

// The split count that makes window `iWindowIndex` visible when a channel already plays there
// (0-3: 4, 4-5: 6, 6: 7, 7-8: 9, 9: 10, 10-12: 13, 13-15: 16, 16 and above: 25).
int SplitForWindow(int iWindowIndex);

// The split count for opening `iChannels` channels at once when they do not fit the cells:
// 16 for 10 or more, 9 for more than 4 unless every channel is asked for, 4 for 2 or more,
// else 1.
int SplitForChannels(int iChannels, bool bAll);

// Automatic re-opens: a window failed with `iTimesLeft` re-opens left (5 down to 1); the next
// one is due once `iGapSeconds` since its latest failure exceed 1, 5, 10, 30 or 120 s.
bool RetryDue(int iTimesLeft, long long iGapSeconds);

// The text of an offline cell: the channel's last offline time "yyyyMMddTHHmmssZ" written as
// "yyyy/MM/dd HH:mm:ss"; empty when it does not read.
QString OfflineText(const QString& strLastOffline);

// The two PTZ-limit values of an IVS payload of type 5: {"Ptz":{"PtzLimitStatus":[h, v]}}.
// False for another type, an empty or unparsable payload, or any other shape.
bool ReadPtzLimit(long lType, const QByteArray& payload, int* pHorizontal, int* pVertical);

// The PTZ pad's first place: the bottom-right corner of `area` (screen coordinates; the live
// page passes PadArea's rectangle, within the grid's shown cells); when that point lies off the
// screen's available area (`available`), that area's bottom-right corner.
QPoint PadFirstPlace(const QRect& area, const QSize& pad, const QRect& available);

// How far the PTZ pad's first place keeps clear of the edges of the cell it lands in.
constexpr int kPadMargin = 6;
// The rectangle whose bottom-right corner the PTZ pad first goes to, from `cellsGlobal`, the
// rectangle the grid's shown cells cover (screen coordinates): that rectangle kPadMargin px in
// from each side, so that the disc lies wholly inside the bottom-right cell, clear of its edges
// and selection frame; the cells' rectangle itself where the margins leave no room for `pad`.
QRect PadArea(const QRect& cellsGlobal, const QSize& pad);

// The one-letter link mark of the title bar: "P" direct, "M" relayed, "-" otherwise.
QString LinkMark(int iLinkMode);

}  // namespace LiveViewRules
