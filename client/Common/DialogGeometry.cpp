/*
 * Computes where dialogs go and how a drag moves them, from values the caller passes in. For a
 * drag, PressStartsDrag judges the press, DragVerticalRange combines the screens, and DragStep
 * uses that range for each mouse move.
 */
#include "Common/DialogGeometry.h"

#include <QStringList>
#include <algorithm>
#include <cstdlib>

namespace DialogGeometry {

QSize ParseSize(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(','), Qt::KeepEmptyParts);
    // "1000," still has two parts and gives 1000 x 0.
    if (parts.size() != 2)
        return QSize(0, 0);
    return QSize(parts[0].toInt(), parts[1].toInt());
}

QSize AdjustSize(const QSize& preferred, const QSize& minimum, const QSize& available)
{
    const auto fit = [](int want, int least, int room) {
        // Wanting 1000 with a minimum of 800 gives 900 in a room of 900, but 800 in a room of 700,
        // which then overflows.
        return want <= room ? want : std::max(room, least);
    };
    return QSize(fit(preferred.width(), minimum.width(), available.width()),
                 fit(preferred.height(), minimum.height(), available.height()));
}

QPoint CentreOnScreen(const QRect& area, const QSize& size)
{
    // Halving separately can differ by a pixel from DefaultNormalPos: area 100 and width 51 give
    // 25 here, 24 there.
    return QPoint(area.left() + area.width() / 2 - size.width() / 2,
                  area.top() + area.height() / 2 - size.height() / 2);
}

QPoint DefaultNormalPos(const QRect& available, const QSize& size)
{
    if (size.width() > available.width() || size.height() > available.height())
        return available.topLeft();
    return QPoint(available.left() + (available.width() - size.width()) / 2,
                  available.top() + (available.height() - size.height()) / 2);
}

bool PressStartsDrag(const QPoint& pos, const QSize& size, int dragAreaHeight)
{
    // A 200 x 100 window accepts x 4 to 195 and y 4 to 95.
    const QRect inner(4, 4, size.width() - 8, size.height() - 8);
    if (!inner.contains(pos))
        return false;
    return dragAreaHeight == -1 || pos.y() < dragAreaHeight;
}

VerticalRange DragVerticalRange(const QVector<QRect>& availableAreas)
{
    VerticalRange range;
    for (const QRect& area : availableAreas) {
        range.top = std::min(range.top, area.top());
        range.bottom = std::max(range.bottom, area.bottom());
    }
    return range;
}

std::optional<QPoint> DragStep(const QPoint& globalCursor, const QPoint& dragOffset,
                               const QPoint& windowPos, const VerticalRange& range)
{
    QPoint cursor = globalCursor;
    // std::clamp needs an upper bound not below the lower one, hence the max.
    cursor.setY(std::clamp(cursor.y(), range.top, std::max(range.top, range.bottom)));
    const QPoint next = cursor - dragOffset;
    // A difference of 5 stays put; 6 moves the window the whole way.
    if (std::abs(next.x() - windowPos.x()) > 5 || std::abs(next.y() - windowPos.y()) > 5)
        return next;
    return std::nullopt;
}

}  // namespace DialogGeometry
