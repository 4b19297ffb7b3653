#pragma once
// The painter of the calendar's day cells: marked days (days with records) in the highlight
// colour, the selected day as a filled circle with its number in white; disabled days are left to the standard delegate
// and the style sheet. GUI thread only.
#include <QStyledItemDelegate>

class CalendarItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
