/*
 * Decides colours, glyphs, positions and drag limits from the arguments alone, keeping no state.
 * In the chains of tests the first match wins, so their order is the rule.
 */
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeLook.h"

#include <cstdlib>

namespace GroupTreeLook {

namespace {
constexpr int kDragDistance = 10;
constexpr int kEdge = 30;
}  // namespace

QChar ChannelGlyph(bool bOnline, bool bPlaying)
{
    if (bPlaying)
        return QChar(kGlyphPlaying);
    return QChar(bOnline ? kGlyphOnline : kGlyphOffline);
}

QColor GlyphColor(bool bSelected, bool bOnline, bool bPlaying)
{
    if (bSelected)
        return QColor(255, 255, 255);
    // Offline is tested before playing here but after it in ChannelTextColor: an offline channel
    // marked playing has a grey glyph beside a blue name.
    if (!bOnline)
        return QColor(136, 136, 136);
    if (bPlaying)
        return QColor(36, 84, 255);
    return QColor(19, 32, 62);
}

QColor ChannelTextColor(bool bSelected, bool bOnline, bool bPlaying)
{
    if (bSelected)
        return QColor(255, 255, 255);
    if (bPlaying)
        return QColor(36, 84, 255);
    if (bOnline)
        return QColor(19, 32, 62);
    return QColor(136, 136, 136);
}

QColor GroupNameColor()
{
    return QColor(19, 32, 62);
}

QColor GroupCountColor()
{
    return QColor(136, 136, 136);
}

QString CountText(int iOnline, int iCount)
{
    return QStringLiteral("(%1/%2)").arg(iOnline).arg(iCount);
}

QPoint DotCentre(bool bChannel, const QRect& iconRect, const QRect& textRect)
{
    // With a glyph at x 20 to 39 the centre is 29 and the dot sits at 11, before the glyph.
    if (bChannel)
        return iconRect.center() - QPoint(18, 0);
    return QPoint(textRect.right() - 4, textRect.top() + textRect.height() / 2);
}

QColor RowBrush(bool bSelected, bool bHovered)
{
    if (bSelected)
        return QColor(35, 84, 255, 102);
    if (bHovered)
        return QColor(221, 221, 221);
    return QColor(245, 248, 255);
}

bool DragThresholdReached(const QPoint& press, const QPoint& now)
{
    return std::abs(now.x() - press.x()) >= kDragDistance || std::abs(now.y() - press.y()) >= kDragDistance;
}

int EdgeScrollDirection(int y, int top, int bottom, int hScrollBarHeight)
{
    // Up is tested first and wins where the margins overlap. For a view from 0 to 400 with a 12
    // pixel bar, y below 30 gives 0 and y above 358 gives 1.
    if (y - top < kEdge)
        return 0;
    if (bottom - y < hScrollBarHeight + kEdge)
        return 1;
    return -1;
}

}  // namespace GroupTreeLook
