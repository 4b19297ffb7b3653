/*
 * Keeps the inherited row width and fixes the height at 20 pixels.
 */
#include "Common/QCmbSizeDelegate.h"

QSize QCmbSizeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 20);
}
