#pragma once
// ItemNoFocusDelegate: an item delegate that never draws a focus frame (the login dialog's
// account completer list uses it). GUI thread only.
#include <QStyledItemDelegate>

class ItemNoFocusDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ItemNoFocusDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
