/*
 * Keeps an ordered list of cards and derives their positions from that order and the viewport's
 * width. Adding and taking change the list and the scene together, then run Relayout, which places
 * the cards and stores the column count and row height that VisibleItems later uses. Changing
 * spacing or margins does not run it, so new values count from the next layout.
 */
#include "Common/GraphicsGridLayout.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QScrollBar>
#include <algorithm>

GraphicsGridLayout::GraphicsGridLayout(QObject* view)
    : QObject(view)
    , m_pView(qobject_cast<QGraphicsView*>(view))
{
}

int GraphicsGridLayout::Add(QGraphicsItem* item, bool front)
{
    if (!item)
        return -1;
    const int existing = m_items.indexOf(item);
    if (existing >= 0)
        return existing;
    QGraphicsScene* scene = m_pView ? m_pView->scene() : nullptr;
    if (!scene)
        return -1;
    if (front)
        m_items.prepend(item);
    else
        m_items.append(item);
    // QGraphicsScene warns when given an item it already holds, so only a card from elsewhere is
    // added.
    if (item->scene() != scene)
        scene->addItem(item);
    Relayout();
    return m_items.indexOf(item);
}

int GraphicsGridLayout::AddItems(const QList<QGraphicsItem*>& items, bool front)
{
    QGraphicsScene* scene = m_pView ? m_pView->scene() : nullptr;
    if (!scene)
        return 0;
    QList<QGraphicsItem*> added;
    for (QGraphicsItem* item : items) {
        // The test against added catches a card that occurs twice in the same call.
        if (!item || m_items.contains(item) || added.contains(item))
            continue;
        added.append(item);
        if (item->scene() != scene)
            scene->addItem(item);
    }
    if (added.isEmpty())
        return 0;
    // The batch keeps its order in front too: [a, b] before [c] gives [a, b, c], where single
    // InsertItem calls would give [b, a, c].
    m_items = front ? added + m_items : m_items + added;
    Relayout();
    return added.size();
}

QList<QGraphicsItem*> GraphicsGridLayout::TakeTail(int keep)
{
    QList<QGraphicsItem*> taken;
    keep = std::max(keep, 0);
    while (m_items.size() > keep) {
        QGraphicsItem* item = m_items.takeLast();
        if (m_pView && m_pView->scene())
            m_pView->scene()->removeItem(item);
        taken.append(item);
    }
    if (!taken.isEmpty()) {
        // Relayout returns at once for an empty list, so a mark set here lasts until cards are
        // added again.
        NoteTaken();
        Relayout();
    }
    return taken;
}

int GraphicsGridLayout::AddItem(QGraphicsItem* item)
{
    return Add(item, false);
}

int GraphicsGridLayout::InsertItem(int /*index*/, QGraphicsItem* item)
{
    return Add(item, true);
}

QGraphicsItem* GraphicsGridLayout::ItemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QGraphicsItem* GraphicsGridLayout::TakeAt(int index)
{
    if (m_items.isEmpty() || index < 0 || index >= m_items.size())
        return nullptr;
    QGraphicsItem* item = m_items.takeAt(index);
    if (m_pView && m_pView->scene())
        m_pView->scene()->removeItem(item);
    NoteTaken();
    Relayout();
    return item;
}

void GraphicsGridLayout::NoteTaken()
{
    if (m_items.isEmpty())
        m_bEmptied = true;
}

int GraphicsGridLayout::IndexOf(QGraphicsItem* item) const
{
    return m_items.indexOf(item);
}

int GraphicsGridLayout::Count() const
{
    return m_items.size();
}

QList<QGraphicsItem*> GraphicsGridLayout::ItemList() const
{
    return m_items;
}

void GraphicsGridLayout::SetContentsMargins(int left, int top, int right, int bottom)
{
    m_iLeft = left;
    m_iTop = top;
    m_iRight = right;
    m_iBottom = bottom;
}

void GraphicsGridLayout::SetContentsMargins(const QMargins& margins)
{
    SetContentsMargins(margins.left(), margins.top(), margins.right(), margins.bottom());
}

void GraphicsGridLayout::GetContentsMargins(int* left, int* top, int* right, int* bottom) const
{
    if (left)
        *left = m_iLeft;
    if (top)
        *top = m_iTop;
    if (right)
        *right = m_iRight;
    if (bottom)
        *bottom = m_iBottom;
}

QMargins GraphicsGridLayout::ContentsMargins() const
{
    return QMargins(m_iLeft, m_iTop, m_iRight, m_iBottom);
}

void GraphicsGridLayout::Relayout()
{
    if (!m_pView || !m_pView->scene() || m_items.isEmpty())
        return;
    ++m_iRelayouts;
    if (m_bEmptied) {
        // A list filled anew: back to the top while the scene still has the old list's height,
        // so the bar moves only towards its start (never to the end of the new range).
        m_bEmptied = false;
        QScrollBar* bar = m_pView->verticalScrollBar();
        bar->setValue(bar->minimum());
    }
    const QRectF area = QRectF(m_pView->viewport()->rect());
    const QRectF first = m_items.first()->boundingRect();
    const int firstWidth = static_cast<int>(first.width());
    // n cards have n - 1 gaps, so one spacing is added to the width first: for a viewport 500
    // wide, margins 1, spacing 10 and cards 100 wide, (500 - 2 + 10) / 110 gives 4.
    m_iColumnCount = static_cast<int>((area.width() - m_iLeft - m_iRight + m_iHorizontalSpacing) /
                                      (firstWidth + m_iHorizontalSpacing));
    m_iRowHeight = static_cast<int>(first.height());

    qreal x = area.x() + m_iLeft;
    qreal y = area.y() + m_iTop;
    qreal rowHeight = 0;
    const qreal right = area.x() + area.width();
    for (QGraphicsItem* item : qAsConst(m_items)) {
        const QRectF bounds = item->boundingRect();
        const qreal w = bounds.width();
        const qreal h = bounds.height();
        // A card that would cross the right margin starts a new row, placed below the tallest card
        // of the row just ended.
        if (right >= x + w + m_iRight) {
            rowHeight = std::max(rowHeight, h);
        } else {
            x = area.x() + m_iLeft;
            y += rowHeight + m_iVerticalSpacing;
            rowHeight = h;
        }
        item->setPos(x, y);
        x += w + m_iHorizontalSpacing;
        item->setVisible(true);
    }
    // The width equals the viewport's, so there is nothing to scroll sideways; the height is at
    // least the viewport's, because QGraphicsView by default centres a smaller scene.
    m_pView->scene()->setSceneRect(area.x(), area.y(), area.width(),
                                   std::max(y + rowHeight + m_iBottom, area.height()));
}

QList<QGraphicsItem*> GraphicsGridLayout::VisibleItems(bool extraRows) const
{
    const int step = m_iRowHeight + m_iVerticalSpacing;
    // Flat cards without spacing give rows of no height: nothing can be said to be in view.
    if (m_items.isEmpty() || !m_pView || step <= 0 || m_iColumnCount <= 0)
        return {};
    const double h = m_iRowHeight;
    const double v = m_iVerticalSpacing;
    const double viewHeight = m_pView->viewport()->rect().height();
    const double s = m_pView->verticalScrollBar()->value();
    const double b = s > m_iTop ? m_iTop : 0;
    // Rows count from 1, and row r starts at top + (r - 1) * step. With rows 100 high, spacing 10,
    // top margin 1, scroll value 250 and a view 300 high, firstRow is 369 / 110 = 3, as row 3
    // reaches down to 321, and lastRow is 659 / 110 = 5, as row 6 would start at 551, past the
    // view's end at 550.
    int firstRow = static_cast<int>((s + 2 * v + h - b) / step);
    int lastRow = static_cast<int>((s + viewHeight + v + h - m_iTop) / step);
    if (extraRows) {
        firstRow = firstRow > 2 ? firstRow - 2 : 1;
        lastRow += 2;
    }
    // With four columns, rows 3 to 5 become indexes 8 to 19, cut to the cards there are.
    const int from = std::max(0, (firstRow - 1) * m_iColumnCount);
    const int to = std::min(static_cast<int>(m_items.size()), lastRow * m_iColumnCount);
    QList<QGraphicsItem*> visible;
    for (int i = from; i < to; ++i)
        visible.append(m_items[i]);
    return visible;
}
