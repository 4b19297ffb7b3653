#pragma once
// How device-tree rows look and what the tree's pointer rules decide, as pure functions, so that
// they test without painting: the channel glyph and colours, the department count text, where
// the unread-alarm dot goes, the row background, the drag threshold and the edge that scrolls a
// drag. Any thread.
#include <QChar>
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

namespace GroupTreeLook {

// Glyphs of the icon font.
constexpr ushort kGlyphRefresh = 0xE690;
constexpr ushort kGlyphPlaying = 0xE6A6;
constexpr ushort kGlyphOffline = 0xE6C5;
constexpr ushort kGlyphOnline = 0xE6E8;

// The channel's glyph: playing first, then offline, else online.
QChar ChannelGlyph(bool bOnline, bool bPlaying);
// The glyph's colour: white when selected, grey when offline, blue when playing, else dark.
QColor GlyphColor(bool bSelected, bool bOnline, bool bPlaying);
// The channel name's colour: white when selected, blue when playing, dark when online, else grey.
QColor ChannelTextColor(bool bSelected, bool bOnline, bool bPlaying);
// A department's name and count colours (the same whether selected or not).
QColor GroupNameColor();
QColor GroupCountColor();
// "(online/count)".
QString CountText(int iOnline, int iCount);
// The centre of the unread-alarm dot: left of a channel's glyph, inside the right end of a
// department's text.
QPoint DotCentre(bool bChannel, const QRect& iconRect, const QRect& textRect);
constexpr int kDotRadius = 3;

// The row background: selected, hovered, else plain.
QColor RowBrush(bool bSelected, bool bHovered);

// Whether the pointer moved far enough from the press to start a drag (10 px on either axis).
bool DragThresholdReached(const QPoint& press, const QPoint& now);
// The direction a drag at y scrolls the view (0 up, 1 down) or -1; the bottom margin grows by
// the horizontal scroll bar's height while it shows.
int EdgeScrollDirection(int y, int top, int bottom, int hScrollBarHeight);

}  // namespace GroupTreeLook
