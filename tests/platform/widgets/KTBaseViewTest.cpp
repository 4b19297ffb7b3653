// KTBaseView: clicks on rows by button, none on empty space, after a drag or over another row,
// also through a subclass whose mouse handlers skip the base; rows painted as QTreeView does.
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTest>

#include "KTGui/KTStandardItemModel.h"
#include "KTGui/KTTreeView.h"

namespace {

// Like the device tree's view: handles presses and releases itself without the base.
class PressSkippingView : public KTGUI::KTTreeView {
public:
    using KTGUI::KTTreeView::KTTreeView;
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

// Row painting of the device tree: a background of its own, then the base's row.
template <class Base>
class BackgroundRowView : public Base {
protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override
    {
        painter->fillRect(option.rect, QColor(250, 200, 40));
        Base::drawRow(painter, option, index);
    }
};

class KTBaseViewHost : public KTGUI::KTBaseView {};
using KTRowView = BackgroundRowView<KTBaseViewHost>;
using QtRowView = BackgroundRowView<QTreeView>;

// Alpha, Beta (with child Beta-1, expanded), Gamma; empty space below.
void Fill(QStandardItemModel& model)
{
    model.appendRow(new QStandardItem(QStringLiteral("Alpha")));
    auto* beta = new QStandardItem(QStringLiteral("Beta"));
    beta->appendRow(new QStandardItem(QStringLiteral("Beta-1")));
    model.appendRow(beta);
    model.appendRow(new QStandardItem(QStringLiteral("Gamma")));
}

QModelIndex Find(const QAbstractItemModel& model, const QString& name)
{
    const QModelIndexList found = model.match(model.index(0, 0), Qt::DisplayRole, name, 1,
                                              Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

// The rows above in a shown view of the given kind, 240 x 300.
template <class View>
struct ShownTree {
    KTGUI::KTStandardItemModel model;
    View view;

    explicit ShownTree(QAbstractItemView::DragDropMode dragDrop = QAbstractItemView::NoDragDrop)
    {
        Fill(model);
        view.setModel(&model);
        view.setDragDropMode(dragDrop);
        view.expandAll();
        view.resize(240, 300);
        view.show();
    }
    bool Exposed() { return QTest::qWaitForWindowExposed(&view); }
    QModelIndex Row(const QString& name) const { return Find(model, name); }
    // The centre of the named row; empty space below the rows for "".
    QPoint At(const QString& name) const
    {
        return name.isEmpty() ? QPoint(60, view.viewport()->height() - 10)
                              : view.visualRect(Row(name)).center();
    }
};

}  // namespace

class KTBaseViewTest : public QObject {
    Q_OBJECT
private slots:
    void clicks_data();
    void clicks();
    void rowRemovedBetweenPressAndRelease();
    void dragThatComesBackIsNoClick();
    void drawRowPaintsLikeQTreeView();
};

void KTBaseViewTest::clicks_data()
{
    QTest::addColumn<bool>("skipBase");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("pressOn");    // a row name, or "" for empty space
    QTest::addColumn<QString>("releaseOn");
    QTest::addColumn<QString>("clicked");    // the row the signal names, "" for no signal

    for (bool skip : {false, true}) {
        const QByteArray view = skip ? "skipping subclass: " : "tree view: ";
        QTest::newRow(view + "left on a row") << skip << 1 << "Alpha" << "Alpha" << "Alpha";
        QTest::newRow(view + "right on a row") << skip << 2 << "Gamma" << "Gamma" << "Gamma";
        QTest::newRow(view + "left on a child") << skip << 1 << "Beta-1" << "Beta-1" << "Beta-1";
        QTest::newRow(view + "middle on a row") << skip << 4 << "Beta" << "Beta" << "Beta";
        QTest::newRow(view + "empty space") << skip << 1 << "" << "" << "";
        QTest::newRow(view + "right on empty space") << skip << 2 << "" << "" << "";
        QTest::newRow(view + "dragged to another row") << skip << 1 << "Alpha" << "Gamma" << "";
        QTest::newRow(view + "dragged to empty space") << skip << 1 << "Gamma" << "" << "";
        QTest::newRow(view + "from empty space to a row") << skip << 2 << "" << "Gamma" << "";
    }
}

void KTBaseViewTest::clicks()
{
    QFETCH(bool, skipBase);
    QFETCH(int, button);
    QFETCH(QString, pressOn);
    QFETCH(QString, releaseOn);
    QFETCH(QString, clicked);

    ShownTree<PressSkippingView> skipping;
    ShownTree<KTGUI::KTTreeView> plain;
    KTGUI::KTTreeView& view = skipBase ? skipping.view : plain.view;
    const auto at = [&](const QString& name) {
        return skipBase ? skipping.At(name) : plain.At(name);
    };
    const auto row = [&](const QString& name) {
        return skipBase ? skipping.Row(name) : plain.Row(name);
    };
    QVERIFY(skipping.Exposed() && plain.Exposed());
    QVERIFY(!view.indexAt(at(QString())).isValid());

    QSignalSpy spy(&view, &KTGUI::KTBaseView::SignalClicked);
    const auto mouseButton = static_cast<Qt::MouseButton>(button);
    QTest::mousePress(view.viewport(), mouseButton, {}, at(pressOn));
    QTest::mouseRelease(view.viewport(), mouseButton, {}, at(releaseOn));

    if (clicked.isEmpty()) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toModelIndex(), row(clicked));
        QCOMPARE(spy.at(0).at(1).toInt(), button);
    }
    if (skipBase) {
        QCOMPARE(skipping.view.presses, 1);
        QCOMPARE(skipping.view.releases, 1);
    }
}

void KTBaseViewTest::rowRemovedBetweenPressAndRelease()
{
    ShownTree<PressSkippingView> tree;
    QVERIFY(tree.Exposed());
    QSignalSpy spy(&tree.view, &KTGUI::KTBaseView::SignalClicked);
    QWidget* viewport = tree.view.viewport();
    const QPoint alpha = tree.At(QStringLiteral("Alpha"));
    QTest::mousePress(viewport, Qt::LeftButton, {}, alpha);
    tree.model.removeRow(0);
    // Beta now lies where Alpha was: releasing over it is no click on either.
    QCOMPARE(tree.view.indexAt(alpha), tree.Row(QStringLiteral("Beta")));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, alpha);
    QCOMPARE(spy.count(), 0);

    // The next click is counted again.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, alpha);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toModelIndex(), tree.Row(QStringLiteral("Beta")));
}

void KTBaseViewTest::dragThatComesBackIsNoClick()
{
    // Drops accepted, as the device tree's channel drags are.
    ShownTree<PressSkippingView> tree(QAbstractItemView::DragDrop);
    QVERIFY(tree.Exposed());
    QSignalSpy spy(&tree.view, &KTGUI::KTBaseView::SignalClicked);
    const QPoint gamma = tree.At(QStringLiteral("Gamma"));
    QTest::mousePress(tree.view.viewport(), Qt::LeftButton, {}, gamma);
    // The press turned into a drag (the view started one) that went over the viewport.
    QMimeData mime;
    mime.setData(QStringLiteral("Channel-DragDrop"), QByteArray("1"));
    QDragEnterEvent enter(gamma, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.view.viewport(), &enter);
    QTest::mouseRelease(tree.view.viewport(), Qt::LeftButton, {}, gamma);
    QCOMPARE(spy.count(), 0);
}

void KTBaseViewTest::drawRowPaintsLikeQTreeView()
{
    KTGUI::KTStandardItemModel model;
    Fill(model);
    KTRowView ours;
    QtRowView qt;
    QTreeView bare;
    for (QTreeView* view : std::initializer_list<QTreeView*>{&ours, &qt, &bare}) {
        view->setModel(&model);
        view->setHeaderHidden(true);
        view->expandAll();
        view->resize(240, 160);
    }
    const QImage oursImage = ours.grab().toImage();
    const QImage qtImage = qt.grab().toImage();
    QCOMPARE(oursImage, qtImage);
    // The background of the subclass shows around the items, which are painted over it.
    QVERIFY(oursImage != bare.grab().toImage());
    const QRect alpha = ours.visualRect(Find(model, QStringLiteral("Alpha")));
    QCOMPARE(oursImage.pixelColor(alpha.right() - 2, alpha.center().y()), QColor(250, 200, 40));
    bool textPainted = false;
    for (int x = alpha.left(); x < alpha.left() + 60 && !textPainted; ++x)
        textPainted = oursImage.pixelColor(x, alpha.center().y()) != QColor(250, 200, 40);
    QVERIFY(textPainted);
}

QTEST_MAIN(KTBaseViewTest)
#include "KTBaseViewTest.moc"
