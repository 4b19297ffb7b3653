#pragma once
// The tree view the program's trees derive from. GUI thread only.
//
// Clicks: SignalClicked(index, button) is emitted when a mouse button is released over the
// valid item that the press of the same button hit. Presses and releases are watched in
// viewportEvent, before they reach the mouse handlers, so the signal comes whatever a subclass's
// mousePressEvent or mouseReleaseEvent does (they need not call the base). A press on empty
// space, a release over another item or over empty space, and a press that turned into a drag
// (a drag entered the viewport) emit nothing. A double click counts as a press, so the release
// that follows it is a click too.
#include <QPersistentModelIndex>
#include <QTreeView>

namespace KTGUI {

class KTBaseView : public QTreeView {
    Q_OBJECT
public:
    explicit KTBaseView(QWidget* parent = nullptr);
    ~KTBaseView() override;

signals:
    // `button` is the Qt::MouseButton value (1 left, 2 right, 4 middle). Subclasses may emit it
    // too (for example for a click they recognise themselves).
    void SignalClicked(const QModelIndex& index, int button);

protected:
    bool viewportEvent(QEvent* event) override;
    // Paints the row as QTreeView does: branch marks, then the item through the item delegate,
    // over whatever the subclass painted before.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    QPersistentModelIndex m_pressIndex;
    Qt::MouseButton m_pressButton = Qt::NoButton;
};

}  // namespace KTGUI
