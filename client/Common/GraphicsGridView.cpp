/*
 * Shows cards in a scrolling grid and turns selection and double clicks into signals. The card
 * list and the placing are left to the layout; this class adds lookup by key and selection state,
 * and cuts the scene's selection changes off from OnSelectionChanged during Clear and destruction.
 * The scroll bar's value serves as the scene's y coordinate at the top of the viewport, which
 * holds because the layout starts the scene at 0 and the view is not scaled.
 */
#include "Common/GraphicsGridView.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QtAlgorithms>

#include "Common/GraphicsGridLayout.h"

GraphicsGridView::GraphicsGridView(QWidget* parent)
    : QGraphicsView(parent)
{
    m_pLayout = new GraphicsGridLayout(this);
    m_pLayout->SetHorizontalSpacing(12);
    m_pLayout->SetVerticalSpacing(12);
    auto* scene = new QGraphicsScene(this);
    setScene(scene);
    ConnectSelection(true);
    setRenderHint(QPainter::Antialiasing, false);
    // Painter state is not saved around each card's painting, so a card must put back what it
    // changes there.
    setOptimizationFlag(QGraphicsView::DontSavePainterState);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    // The grid is never zoomed or turned. Without an anchor it is not re-centred either when it
    // is shown again (under the pointer, or on a centre remembered from an earlier, longer list),
    // so a list stays where its scroll bar stands across hide and show.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    setDragMode(QGraphicsView::NoDrag);
}

GraphicsGridView::~GraphicsGridView()
{
    // The scene is a child and goes with the widget's children, after this object has stopped
    // being a GraphicsGridView: its last selection change must not reach this object.
    ConnectSelection(false);
}

void GraphicsGridView::ConnectSelection(bool on)
{
    // UniqueConnection keeps a repeated call from doubling the signal.
    if (on)
        connect(scene(), &QGraphicsScene::selectionChanged, this, &GraphicsGridView::OnSelectionChanged,
                Qt::UniqueConnection);
    else
        disconnect(scene(), &QGraphicsScene::selectionChanged, this, &GraphicsGridView::OnSelectionChanged);
}

void GraphicsGridView::SetMargins(int left, int top, int right, int bottom)
{
    m_pLayout->SetContentsMargins(left, top, right, bottom);
}

void GraphicsGridView::SetVerticalSpacing(int spacing)
{
    m_pLayout->SetVerticalSpacing(spacing);
}

int GraphicsGridView::AddItem(QGraphicsItem* item)
{
    return m_pLayout->AddItem(item);
}

int GraphicsGridView::InsertItem(int index, QGraphicsItem* item)
{
    return m_pLayout->InsertItem(index, item);
}

int GraphicsGridView::AddItems(const QList<QGraphicsItem*>& items, bool front)
{
    return m_pLayout->AddItems(items, front);
}

QList<QGraphicsItem*> GraphicsGridView::ItemList() const
{
    return m_pLayout->ItemList();
}

// Goes through the cards in list order, so of two cards with the same key the earlier one is
// found.
QGraphicsItem* GraphicsGridView::FindItem(const QString& key) const
{
    const QList<QGraphicsItem*> items = m_pLayout->ItemList();
    for (QGraphicsItem* item : items) {
        if (item && item->data(kKeyData).toString() == key)
            return item;
    }
    return nullptr;
}

void GraphicsGridView::GetSelectedKeys(QStringList& keys) const
{
    keys.clear();
    // The scene returns selected items in no fixed order, so the keys need not follow the order of
    // the cards.
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    for (QGraphicsItem* item : selected)
        keys.append(item->data(kKeyData).toString());
}

void GraphicsGridView::Clear()
{
    if (m_pLayout->Count() == 0)
        return;
    // Taking a selected card out of the scene changes the selection, which would otherwise emit
    // SignalAllSelected while the list is being emptied.
    ConnectSelection(false);
    // Every card at once, with one layout (not one a card).
    qDeleteAll(m_pLayout->TakeTail(0));
    ConnectSelection(true);
}

void GraphicsGridView::SetAllSelected(bool selected)
{
    const QList<QGraphicsItem*> items = m_pLayout->ItemList();
    // Each card that changes triggers OnSelectionChanged: selecting three selectable cards, none
    // selected before, emits false, false, true.
    for (QGraphicsItem* item : items)
        item->setSelected(selected);
}

bool GraphicsGridView::IsAllSelected() const
{
    const QList<QGraphicsItem*> items = m_pLayout->ItemList();
    if (items.isEmpty())
        return false;
    for (QGraphicsItem* item : items) {
        if (item && !item->isSelected())
            return false;
    }
    return true;
}

bool GraphicsGridView::IsKeyVisible(const QString& key) const
{
    QGraphicsItem* item = FindItem(key);
    return item && IsItemVisible(item);
}

bool GraphicsGridView::IsItemVisible(QGraphicsItem* item) const
{
    if (!item)
        return false;
    // Part of a card in view is enough: at scroll value 250 with a viewport 300 high, a card from
    // 221 to 321 is visible and one starting at 551 is not.
    const QRectF band(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height());
    return item->mapRectToScene(item->boundingRect()).intersects(band);
}

QList<QGraphicsItem*> GraphicsGridView::VisibleItems(bool extraRows) const
{
    return m_pLayout->VisibleItems(extraRows);
}

void GraphicsGridView::OnSelectionChanged()
{
    Q_EMIT SignalAllSelected(scene()->selectedItems().size() == m_pLayout->Count());
}

void GraphicsGridView::mousePressEvent(QMouseEvent* event)
{
    // The base call comes first because it applies the click to the selection that is read below.
    QGraphicsView::mousePressEvent(event);
    const QList<QGraphicsItem*> items = m_pLayout->ItemList();
    for (QGraphicsItem* item : items) {
        if (item && !item->isSelected()) {
            Q_EMIT SignalAllSelected(false);
            return;
        }
    }
    Q_EMIT SignalAllSelected(true);
}

void GraphicsGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QGraphicsView::mouseDoubleClickEvent(event);
    if (!m_pLayout)
        return;
    const QList<QGraphicsItem*> hits =
        scene()->items(mapToScene(event->pos()), Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
    for (QGraphicsItem* item : hits) {
        // Hits come topmost first and may include child items drawn on a card; those are not in
        // the layout's list, so the search goes on to the card itself.
        if (m_pLayout->IndexOf(item) >= 0) {
            Q_EMIT SignalDoubleClicked(item->data(kKeyData).toString());
            return;
        }
    }
}

void GraphicsGridView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // A new width can change the number of columns, so the cards are placed again.
    if (m_pLayout)
        m_pLayout->Relayout();
}
