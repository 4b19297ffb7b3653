#pragma once
// GroupTreeItemDelegate: paints the content of department and channel rows (the row background
// is the view's): a channel's state glyph and name, a department's name with the channel count of
// the tree's mode, and in the alarm tree a red dot for unread alarms. Its editor path renames a
// row: the new name is written only when the user changed it. GUI thread only.
#include <QStyledItemDelegate>

class GroupTreeItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GroupTreeItemDelegate(int iTreeMode, QObject* parent);
    ~GroupTreeItemDelegate() override;

    int TreeMode() const { return m_iTreeMode; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

signals:
    void SignalEditFinished(QModelIndex iIndex, QString strNewText, QString strOldText) const;

private:
    int m_iTreeMode;
};
