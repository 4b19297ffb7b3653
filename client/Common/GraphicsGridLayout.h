#pragma once
// GraphicsGridLayout: places the cards of a GraphicsGridView left to right, wrapping into rows
// that fill the viewport's width (vertical scrolling only), and tells which cards lie in the
// rows in view, from the column count and row height of the last layout (cards of one size).
// A list that was emptied (cleared, or its last card taken) and is filled anew starts at its
// top: the first layout of its cards puts the scroll bar back to its start before the scene
// takes the new list's size, so the bar is never clamped to the end of a shorter list and
// nothing that follows the bar takes that for a person's scrolling.
// The view owns it (it is the layout's parent). GUI thread only.
#include <QList>
#include <QMargins>
#include <QObject>

class QGraphicsItem;
class QGraphicsView;

class GraphicsGridLayout : public QObject {
    Q_OBJECT
public:
    // `view` is the QGraphicsView laid out, and the parent.
    explicit GraphicsGridLayout(QObject* view);

    // Appends a card (added to the view's scene, which owns it) and lays out. -1 for a null
    // card or a view without a scene; a card already listed answers its index and stays.
    virtual int AddItem(QGraphicsItem* item);
    // As AddItem, but the card goes first; `index` is not used.
    virtual int InsertItem(int index, QGraphicsItem* item);
    // Adds cards in their order at the end (front false) or before the first (front true), with
    // one layout for all of them; null cards and cards already listed are left out. The number
    // of cards added.
    int AddItems(const QList<QGraphicsItem*>& items, bool front);
    // Takes every card after the first `keep` out of the list and the scene (one layout) and
    // hands them to the caller, last first.
    QList<QGraphicsItem*> TakeTail(int keep);
    virtual QGraphicsItem* ItemAt(int index) const;
    // Takes the card out of the list and the scene and hands it to the caller; null when the
    // index is out of range.
    virtual QGraphicsItem* TakeAt(int index);
    virtual int IndexOf(QGraphicsItem* item) const;
    virtual int Count() const;
    virtual QList<QGraphicsItem*> ItemList() const;
    virtual void Relayout();
    // Layouts done so far (each costs one pass over every card).
    int RelayoutCount() const { return m_iRelayouts; }

    void SetHorizontalSpacing(int spacing) { m_iHorizontalSpacing = spacing; }
    int HorizontalSpacing() const { return m_iHorizontalSpacing; }
    void SetVerticalSpacing(int spacing) { m_iVerticalSpacing = spacing; }
    int VerticalSpacing() const { return m_iVerticalSpacing; }
    void SetContentsMargins(int left, int top, int right, int bottom);
    void SetContentsMargins(const QMargins& margins);
    void GetContentsMargins(int* left, int* top, int* right, int* bottom) const;
    QMargins ContentsMargins() const;

    // The cards of the rows in view (with two more rows on either side for `extraRows`).
    // Empty when nothing can be worked out: no cards, no columns, or rows of no height.
    QList<QGraphicsItem*> VisibleItems(bool extraRows) const;

    int ColumnCount() const { return m_iColumnCount; }
    int RowHeight() const { return m_iRowHeight; }

private:
    int Add(QGraphicsItem* item, bool front);
    // After a take: an emptied list's next cards start at the top.
    void NoteTaken();

    QGraphicsView* m_pView = nullptr;
    QList<QGraphicsItem*> m_items;
    int m_iHorizontalSpacing = 10;
    int m_iVerticalSpacing = 10;
    int m_iLeft = 1;
    int m_iTop = 1;
    int m_iRight = 1;
    int m_iBottom = 1;
    int m_iColumnCount = 0;
    int m_iRowHeight = 0;
    int m_iRelayouts = 0;
    // The list was emptied since its last layout: the next layout starts from the top.
    bool m_bEmptied = false;
};
