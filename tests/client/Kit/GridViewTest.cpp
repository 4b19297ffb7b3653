// The card grid: adding, inserting and taking cards, where the layout puts them, the scene's
// height, the rows in view, keys, selection signals and double clicks; a list emptied and filled
// anew starts at its top, and stays where it stands when the view is hidden and shown again.
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "Common/GraphicsGridLayout.h"
#include "Common/GraphicsGridView.h"
#include "KitTestSupport.h"

namespace {

// A card of w x h at its own origin, with its key.
QGraphicsRectItem* Card(qreal w, qreal h, const QString& key = QString())
{
    auto* card = new QGraphicsRectItem(0, 0, w, h);
    card->setPen(Qt::NoPen);
    card->setBrush(Qt::darkCyan);
    card->setFlag(QGraphicsItem::ItemIsSelectable);
    card->setData(GraphicsGridView::kKeyData, key);
    return card;
}

// How a test empties a list, and fills it again.
using EmptyList = std::function<void(GraphicsGridView&)>;
using FillList = std::function<void(GraphicsGridView&, const QList<QGraphicsItem*>&)>;

// A view of 330 x 200 with its scroll bar, listing `count` cards of 100 x 60 (keys "0", "1"...).
void FillScrollable(GraphicsGridView& view, int count)
{
    view.setFrameShape(QFrame::NoFrame);
    view.resize(330, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (int i = 0; i < count; ++i)
        view.AddItem(Card(100, 60, QString::number(i)));
}

// The scroll bar's moves as an owner that pages on at the bottom sees them: each value, with
// whether it was the bar's end at that moment.
struct BarMoves {
    explicit BarMoves(QScrollBar* bar)
    {
        QObject::connect(bar, &QScrollBar::valueChanged, bar,
                         [this, bar](int value) { moves << qMakePair(value, value == bar->maximum()); });
    }
    bool AnyAtEnd() const
    {
        for (const auto& move : moves)
            if (move.second)
                return true;
        return false;
    }
    QList<QPair<int, bool>> moves;
};

// A view whose viewport is exactly `width` x `height`.
void SizeViewport(GraphicsGridView& view, int width, int height)
{
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(width, height);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.viewport()->size(), QSize(width, height));
}

}  // namespace

Q_DECLARE_METATYPE(EmptyList)
Q_DECLARE_METATYPE(FillList)

class GridViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addsInsertsAndTakes()
    {
        GraphicsGridView view;
        SizeViewport(view, 330, 400);
        GraphicsGridLayout* layout = view.Layout();
        QCOMPARE(view.AddItem(nullptr), -1);
        QGraphicsRectItem* a = Card(100, 60, QStringLiteral("a"));
        QCOMPARE(view.AddItem(a), 0);
        QCOMPARE(a->scene(), view.scene());
        a->setPos(77, 77);
        QCOMPARE(view.AddItem(a), 0);  // already there: no new layout
        QCOMPARE(a->pos(), QPointF(77, 77));
        QGraphicsRectItem* b = Card(100, 60, QStringLiteral("b"));
        QCOMPARE(view.InsertItem(5, b), 0);  // the index is not used: first
        QCOMPARE(b->pos(), QPointF(1, 1));
        QCOMPARE(layout->IndexOf(a), 1);
        QCOMPARE(layout->TakeAt(2), nullptr);
        QCOMPARE(layout->TakeAt(-1), nullptr);
        QCOMPARE(layout->Count(), 2);
        QGraphicsItem* taken = layout->TakeAt(0);
        QCOMPARE(taken, b);
        QCOMPARE(taken->scene(), nullptr);
        delete taken;
        QCOMPARE(layout->ItemAt(0), a);
        QCOMPARE(layout->ItemAt(1), nullptr);

        // A layout whose view has no scene adds nothing.
        QGraphicsView bare;
        bare.setScene(nullptr);
        GraphicsGridLayout orphan(&bare);
        QGraphicsRectItem* c = Card(10, 10);
        QCOMPARE(orphan.AddItem(c), -1);
        QCOMPARE(orphan.Count(), 0);
        delete c;
    }

    void laysCardsOutInRows()
    {
        GraphicsGridView view;
        SizeViewport(view, 330, 400);
        QList<QGraphicsRectItem*> cards;
        for (int i = 0; i < 5; ++i) {
            cards << Card(100, 60, QString::number(i));
            view.AddItem(cards.last());
        }
        QCOMPARE(view.Layout()->ColumnCount(), 3);  // truncate(340 / 112)
        QCOMPARE(view.Layout()->RowHeight(), 60);
        QCOMPARE(cards[0]->pos(), QPointF(1, 1));
        QCOMPARE(cards[1]->pos(), QPointF(113, 1));
        QCOMPARE(cards[2]->pos(), QPointF(225, 1));
        QCOMPARE(cards[3]->pos(), QPointF(1, 73));
        // One row lower than the viewport: the scene is exactly as tall as the viewport.
        QCOMPARE(view.scene()->sceneRect(), QRectF(0, 0, 330, 400));
        kit_test::Shot(&view, "GraphicsGridView");

        // A card wider than the viewport gets a row of its own.
        view.InsertItem(0, Card(400, 30, QStringLiteral("wide")));
        QCOMPARE(view.ItemList().first()->pos(), QPointF(1, 13));  // top + spacing: row height was 0
        QCOMPARE(cards[0]->pos(), QPointF(1, 13 + 30 + 12));

        // After the last card goes, the scene keeps its last size.
        view.Clear();
        QCOMPARE(view.ItemList().size(), 0);
        QCOMPARE(view.scene()->items().size(), 0);
    }

    void growsTheSceneAndScrollsVertically()
    {
        GraphicsGridView view;
        view.SetMargins(5, 5, 5, 5);
        view.SetVerticalSpacing(20);
        SizeViewport(view, 330, 200);
        for (int i = 0; i < 12; ++i)
            view.AddItem(Card(100, 60, QString::number(i)));
        // Margins of 5 leave room for 2 columns (x = 5, 117): 6 rows, 5 + 6 x 60 + 5 x 20 + 5.
        QCOMPARE(view.Layout()->ColumnCount(), 2);
        QCOMPARE(view.scene()->sceneRect(), QRectF(0, 0, 330, 470));
        QCOMPARE(view.Layout()->ContentsMargins(), QMargins(5, 5, 5, 5));
    }

    void findsTheRowsInView()
    {
        GraphicsGridView view;
        SizeViewport(view, 330, 200);
        for (int i = 0; i < 60; ++i)
            view.AddItem(Card(100, 60, QString::number(i)));
        // Rows of 72: rows 1 to 3 are in view at the top.
        QCOMPARE(view.VisibleItems(false).size(), 9);
        QCOMPARE(view.VisibleItems(false).first()->data(99).toString(), QStringLiteral("0"));
        // Two extra rows below; none above the first.
        QCOMPARE(view.VisibleItems(true).size(), 15);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        view.verticalScrollBar()->setValue(72 * 5);
        const QList<QGraphicsItem*> visible = view.VisibleItems(false);
        QVERIFY(!visible.isEmpty());
        for (QGraphicsItem* item : visible)
            QVERIFY(view.IsItemVisible(item) || item->data(99).toInt() >= 15);
        QVERIFY(view.IsKeyVisible(visible.first()->data(99).toString()));
        QVERIFY(!view.IsKeyVisible(QStringLiteral("0")));
        QVERIFY(!view.IsKeyVisible(QStringLiteral("nope")));
    }

    void findsNoRowsWithoutColumnsOrHeight()
    {
        GraphicsGridView narrow;
        SizeViewport(narrow, 80, 200);
        narrow.AddItem(Card(100, 60));
        QCOMPARE(narrow.Layout()->ColumnCount(), 0);
        QVERIFY(narrow.VisibleItems(true).isEmpty());

        // Flat cards without spacing: rows of no height, nothing to divide by.
        GraphicsGridView flat;
        flat.SetVerticalSpacing(0);
        SizeViewport(flat, 330, 200);
        for (int i = 0; i < 4; ++i)
            flat.AddItem(Card(100, 0));
        QCOMPARE(flat.Layout()->RowHeight(), 0);
        QVERIFY(flat.VisibleItems(false).isEmpty());
        QVERIFY(flat.VisibleItems(true).isEmpty());
    }

    void findsKeysAndSelection()
    {
        GraphicsGridView view;
        SizeViewport(view, 330, 300);
        QSignalSpy all(&view, &GraphicsGridView::SignalAllSelected);
        // An empty view: a change of selection means all (0 of 0) are selected.
        view.scene()->selectionChanged();
        QCOMPARE(all.takeLast().first().toBool(), true);
        QVERIFY(!view.IsAllSelected());
        for (const char* key : {"k1", "k2", "k3"})
            view.AddItem(Card(100, 60, QString::fromLatin1(key)));
        QCOMPARE(view.FindItem(QStringLiteral("k2")), view.ItemList()[1]);
        QCOMPARE(view.FindItem(QStringLiteral("K2")), nullptr);
        QStringList keys{QStringLiteral("stale")};
        view.GetSelectedKeys(keys);
        QVERIFY(keys.isEmpty());
        view.ItemList()[2]->setSelected(true);
        QCOMPARE(all.takeLast().first().toBool(), false);
        view.SetAllSelected(true);
        QCOMPARE(all.last().first().toBool(), true);
        QVERIFY(view.IsAllSelected());
        view.GetSelectedKeys(keys);
        keys.sort();
        QCOMPARE(keys, (QStringList{QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")}));
        // Clearing says nothing about the selection.
        all.clear();
        view.Clear();
        QCOMPARE(all.count(), 0);
        view.Clear();
        QCOMPARE(all.count(), 0);
    }

    // Ways a scrolled list is emptied and filled anew, as the program's lists do it: the new
    // list starts at its top, the bar never stands at its end on the way (an owner would take
    // that for a person scrolling to the bottom and ask for the next page), and the view shows
    // what the bar says.
    void aListFilledAnewStartsAtItsTop_data()
    {
        using Empty = EmptyList;
        using Fill = FillList;
        QTest::addColumn<Empty>("empty");
        QTest::addColumn<Fill>("fill");
        QTest::addColumn<int>("newCount");
        const Empty clearBlocked = [](GraphicsGridView& view) {
            // The owners keep their paging quiet while the old cards go.
            const QSignalBlocker quiet(view.verticalScrollBar());
            view.Clear();
        };
        const Empty takeOneByOne = [](GraphicsGridView& view) {
            while (QGraphicsItem* card = view.Layout()->TakeAt(0))
                delete card;
        };
        const Empty takeTail = [](GraphicsGridView& view) { qDeleteAll(view.Layout()->TakeTail(0)); };
        const Fill oneByOne = [](GraphicsGridView& view, const QList<QGraphicsItem*>& cards) {
            for (QGraphicsItem* card : cards)
                view.AddItem(card);
        };
        const Fill atOnce = [](GraphicsGridView& view, const QList<QGraphicsItem*>& cards) {
            view.AddItems(cards, false);
        };
        const Fill inserted = [](GraphicsGridView& view, const QList<QGraphicsItem*>& cards) {
            for (QGraphicsItem* card : cards)
                view.InsertItem(0, card);
        };
        QTest::newRow("cleared, one row added card by card") << clearBlocked << oneByOne << 3;
        QTest::newRow("cleared, a shorter page at once") << clearBlocked << atOnce << 24;
        QTest::newRow("cleared, as long again at once") << clearBlocked << atOnce << 60;
        QTest::newRow("taken card by card, inserted") << takeOneByOne << inserted << 9;
        QTest::newRow("tail taken, a shorter page at once") << takeTail << atOnce << 30;
    }

    void aListFilledAnewStartsAtItsTop()
    {
        QFETCH(EmptyList, empty);
        QFETCH(FillList, fill);
        QFETCH(int, newCount);
        GraphicsGridView view;
        FillScrollable(view, 60);
        QScrollBar* bar = view.verticalScrollBar();
        bar->setValue(bar->maximum() - 5);
        QVERIFY(bar->value() > 1000);

        empty(view);
        QCOMPARE(view.ItemList().size(), 0);
        BarMoves moves(bar);
        QList<QGraphicsItem*> cards;
        for (int i = 0; i < newCount; ++i)
            cards << Card(100, 60, QStringLiteral("new-%1").arg(i));
        fill(view, cards);
        QVERIFY2(!moves.AnyAtEnd(), "the bar stood at its end while the new list was added");
        QCOMPARE(bar->value(), 0);
        QCOMPARE(view.mapToScene(QPoint(0, 0)).y(), 0.0);
        QVERIFY(view.IsItemVisible(view.ItemList().first()));
        QCOMPARE(view.VisibleItems(false).first(), view.ItemList().first());
    }

    // Hidden and shown again (another tab, another page and back), the view stands where its
    // bar stood: at the top of a list filled anew after an older, longer list was scrolled to
    // its end, and where a person scrolled it otherwise. Showing it moves nothing.
    void hidingAndShowingKeepsThePosition()
    {
        GraphicsGridView view;
        FillScrollable(view, 60);
        QScrollBar* bar = view.verticalScrollBar();
        bar->setValue(bar->maximum());
        {
            const QSignalBlocker quiet(bar);
            view.Clear();
        }
        for (int i = 0; i < 45; ++i)
            view.AddItem(Card(100, 60, QStringLiteral("new-%1").arg(i)));
        QCOMPARE(bar->value(), 0);
        BarMoves moves(bar);
        view.hide();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(bar->value(), 0);
        QVERIFY2(moves.moves.isEmpty(), "showing the view scrolled it");

        // Scrolled by a person: the same place after hide and show.
        bar->setValue(300);
        moves.moves.clear();
        view.hide();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(bar->value(), 300);
        QVERIFY(moves.moves.isEmpty());
    }

    void reportsTheDoubleClickedCard()
    {
        GraphicsGridView view;
        SizeViewport(view, 330, 300);
        QGraphicsRectItem* card = Card(100, 60, QStringLiteral("cam-7"));
        view.AddItem(card);
        auto* child = new QGraphicsRectItem(10, 10, 20, 20, card);  // a part of the card
        child->setBrush(Qt::red);
        QSignalSpy doubled(&view, &GraphicsGridView::SignalDoubleClicked);
        const QPoint onChild = view.mapFromScene(QPointF(21, 21));
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, onChild);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, onChild);
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.first().first().toString(), QStringLiteral("cam-7"));
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
        QCOMPARE(doubled.count(), 1);
        // A press tells whether every card is selected.
        QSignalSpy all(&view, &GraphicsGridView::SignalAllSelected);
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
        QCOMPARE(all.last().first().toBool(), false);
    }
};

QTEST_MAIN(GridViewTest)
#include "GridViewTest.moc"
