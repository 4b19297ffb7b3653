/*
 * Paints an enabled day cell in two layers: the circle if the cell is selected, then the number
 * over it. The number's colour comes from the flag under Qt::UserRole, and selection overrides it.
 */
#include "Common/CalendarItemDelegate.h"

#include <QPainter>
#include <QPen>

void CalendarItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    if (!(option.state & QStyle::State_Enabled)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The view passes the same painter on to other cells, so pen, brush, font and antialiasing
    // must be restored at the end.
    painter->save();
    const bool marked = index.data(Qt::UserRole).toBool();
    QColor text(marked ? QStringLiteral("#ff2354ff") : QStringLiteral("#ff444444"));
    if (option.state & QStyle::State_Selected) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(QBrush(QColor(QStringLiteral("#ff4570fe"))), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(QColor(QStringLiteral("#ff2354ff")));
        const QRect& r = option.rect;
        // Centres a 26-pixel circle: in a 40 by 30 cell at the origin it starts at x 7, y 2.
        painter->drawEllipse(QRect(r.x() + (r.width() - 26) / 2, r.y() + 1 + (r.height() - 2 - 26) / 2, 26, 26));
        // White on the filled circle, marked or not (a blue number would vanish in the blue).
        text = QColor(QStringLiteral("#ffffffff"));
    }
    painter->setPen(text);
    painter->setFont(option.font);
    painter->drawText(option.rect, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    painter->restore();
}
