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

    KTGUI::KTStandardItemModel model;
    Fill(model);
    PressSkippingView skipping;
    KTGUI::KTTreeView plain;
    KTGUI::KTTreeView& view = skipBase ? skipping : plain;
    view.setModel(&model);
    view.expandAll();
    view.resize(240, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QPoint empty(60, view.viewport()->height() - 10);
    const auto at = [&](const QString& name) {
        return name.isEmpty() ? empty : view.visualRect(Find(model, name)).center();
    };
    QVERIFY(!view.indexAt(empty).isValid());

    QSignalSpy spy(&view, &KTGUI::KTBaseView::SignalClicked);
    const auto mouseButton = static_cast<Qt::MouseButton>(button);
    QTest::mousePress(view.viewport(), mouseButton, {}, at(pressOn));
    QTest::mouseRelease(view.viewport(), mouseButton, {}, at(releaseOn));

    if (clicked.isEmpty()) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toModelIndex(), Find(model, clicked));
        QCOMPARE(spy.at(0).at(1).toInt(), button);
    }
    if (skipBase) {
        QCOMPARE(skipping.presses, 1);
        QCOMPARE(skipping.releases, 1);
    }
}

void KTBaseViewTest::rowRemovedBetweenPressAndRelease()
{
    KTGUI::KTStandardItemModel model;
    Fill(model);
    PressSkippingView view;
    view.setModel(&model);
    view.resize(240, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QSignalSpy spy(&view, &KTGUI::KTBaseView::SignalClicked);
    const QPoint alpha = view.visualRect(Find(model, QStringLiteral("Alpha"))).center();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, alpha);
    model.removeRow(0);
    // Beta now lies where Alpha was: releasing over it is no click on either.
    QCOMPARE(view.indexAt(alpha), Find(model, QStringLiteral("Beta")));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, alpha);
    QCOMPARE(spy.count(), 0);

    // The next click is counted again.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, alpha);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toModelIndex(), Find(model, QStringLiteral("Beta")));
}

void KTBaseViewTest::dragThatComesBackIsNoClick()
{
    KTGUI::KTStandardItemModel model;
    Fill(model);
    PressSkippingView view;
    view.setModel(&model);
    view.setDragDropMode(QAbstractItemView::DragDrop);  // as the device tree's channel drags
    view.resize(240, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QSignalSpy spy(&view, &KTGUI::KTBaseView::SignalClicked);
    const QPoint gamma = view.visualRect(Find(model, QStringLiteral("Gamma"))).center();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, gamma);
    // The press turned into a drag (the view started one) that went over the viewport.
    QMimeData mime;
    mime.setData(QStringLiteral("Channel-DragDrop"), QByteArray("1"));
    QDragEnterEvent enter(gamma, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, gamma);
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
