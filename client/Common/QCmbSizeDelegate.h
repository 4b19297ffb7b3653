#pragma once
// The item delegate of QSkinCombox's list: every row 20 pixels high. GUI thread only.
#include <QStyledItemDelegate>

class QCmbSizeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
