/*
 * Paints through the standard delegate with a copy of the option, because the focus flag cannot be
 * cleared in the const original.
 */
#include "Common/DeviceListPanel/ItemNoFocusDelegate.h"

ItemNoFocusDelegate::ItemNoFocusDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ItemNoFocusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, opt, index);
}
