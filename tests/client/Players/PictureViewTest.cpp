// The picture viewer's scene and view: the scene shows its pixmap as background, the view's
// zoom limits and steps, fitting, and the resize rule.
#include <QGraphicsRectItem>
#include <QResizeEvent>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "Common/PictureShowScene.h"
#include "Common/PictureShowView.h"

namespace {

// Gives the picture tests a one-colour pixmap, so that a single sampled pixel or the bare size is
// enough to check against.
QPixmap Solid(int w, int h, const QColor& colour)
{
    QPixmap pixmap(w, h);
    // A new QPixmap has undefined content until it is filled.
    pixmap.fill(colour);
    return pixmap;
}

}  // namespace

// The slots share no state: each one builds the scene and view it needs. A slot whose name ends in
// _data feeds its rows to the slot of the same name, which then runs once per row.
class PictureViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sceneShowsItsPixmap()
    {
        PictureShowScene scene;
        scene.addRect(0, 0, 5, 5);
        scene.SetPixmap(Solid(40, 20, Qt::red));
        // An empty item list means two things: the rectangle added before SetPixmap is gone, and
        // the picture itself is not an item. The red pixel read below must therefore come from the
        // scene's background painting.
        QCOMPARE(scene.items().size(), 0);
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, 40, 20));
        QImage target(40, 20, QImage::Format_ARGB32);
        // Black beforehand, so that red in the target can come only from the render call.
        target.fill(Qt::black);
        QPainter painter(&target);
        scene.render(&painter, QRectF(0, 0, 40, 20), QRectF(0, 0, 40, 20));
        painter.end();
        QCOMPARE(target.pixelColor(20, 10), QColor(Qt::red));
        // A null pixmap is valid input and takes the scene back to an empty rectangle.
        scene.SetPixmap(QPixmap());
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, 0, 0));
    }

    void fitScale_data()
    {
        QTest::addColumn<QSizeF>("scene");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<double>("scale");
        // The smaller ratio wins: 880/1800 is about 0.49 and 480/1200 is 0.4, so 0.4 shows the
        // whole picture.
        QTest::newRow("large picture") << QSizeF(1800, 1200) << QSizeF(880, 480) << 0.4;
        QTest::newRow("small picture clamped") << QSizeF(20, 10) << QSizeF(880, 480) << 3.0;
        // 480/100000 is 0.0048, far below the lower limit, so the limit 0.14 comes back.
        QTest::newRow("huge picture clamped") << QSizeF(100000, 100000) << QSizeF(880, 480) << 0.14;
        // An empty scene gives 0.0 and is not raised to the lower limit, so a caller can tell that
        // there is nothing to fit.
        QTest::newRow("empty scene") << QSizeF(0, 0) << QSizeF(880, 480) << 0.0;
    }
    void fitScale()
    {
        QFETCH(QSizeF, scene);
        QFETCH(QSizeF, view);
        QFETCH(double, scale);
        QCOMPARE(PictureShowView::FitScale(scene, view), scale);
    }

    void zoomStepsStayWithinTheLimits_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<double>("result");
        // A step is a factor of 2^0.25, about 1.189. A step that would leave the range 0.14 to 3
        // is dropped whole and the scale is not moved to the limit: 2.9 would become 3.45, so it
        // stays 2.9.
        QTest::newRow("2.9 in is refused") << 2.9 << true << 2.9;
        QTest::newRow("2.6 in would pass 3") << 2.6 << true << 2.6;
        QTest::newRow("2.5 in") << 2.5 << true << 2.5 * std::pow(2.0, 0.25);
        // 0.15 / 1.189 is about 0.126, below 0.14, so the scale stays as it was.
        QTest::newRow("0.15 out is refused") << 0.15 << false << 0.15;
        QTest::newRow("1 out") << 1.0 << false << std::pow(2.0, -0.25);
    }
    void zoomStepsStayWithinTheLimits()
    {
        QFETCH(double, start);
        QFETCH(bool, zoomIn);
        QFETCH(double, result);
        PictureShowView view;
        // The start scale is set straight on the transform. Scale() has to follow it, as no scene
        // or fitting takes part here.
        view.setTransform(QTransform::fromScale(start, start));
        if (zoomIn)
            view.ZoomIn();
        else
            view.ZoomOut();
        QVERIFY(std::abs(view.Scale() - result) < 1e-9);
    }

    void aWheelNotchIsOneStepAndNeverScrolls()
    {
        // setScene does not take ownership. Declared before the view, the scene is destroyed after
        // it.
        PictureShowScene scene;
        scene.SetPixmap(Solid(2000, 2000, Qt::blue));
        PictureShowView view;
        view.setScene(&scene);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Showing the view can fit the picture, so the transform is put back to scale 1 to make
        // the expected result exactly one step.
        view.setTransform(QTransform());
        // An angle delta of 120 is one notch of a usual wheel. The 2000 pixel scene is larger than
        // the view, so a plain QGraphicsView would scroll on this event.
        QWheelEvent wheel(QPointF(200, 150), view.mapToGlobal(QPoint(200, 150)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Wheel events of a scroll area arrive at its viewport, hence the target. sendEvent is
        // synchronous, so the event on the stack can be asked for its accepted state afterwards.
        QCoreApplication::sendEvent(view.viewport(), &wheel);
        QVERIFY(wheel.isAccepted());
        QVERIFY(std::abs(view.Scale() - std::pow(2.0, 0.25)) < 1e-9);
    }

    void resizeKeepsTheZoomInStep()
    {
        PictureShowScene scene;
        scene.SetPixmap(Solid(1600, 1200, Qt::green));
        PictureShowView view;
        view.setScene(&scene);
        // Scroll bars would take space from the viewport and upset the exact ratios 0.25 and 2.0
        // expected below.
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The first resize (no old size) fits the picture.
        QCOMPARE(view.Scale(), 0.25);
        view.setTransform(QTransform());
        view.centerOn(800, 600);
        // The centre is read back because scrolling works in whole pixels and may not land exactly
        // on 800, 600.
        const QPointF centre = view.mapToScene(view.viewport()->rect().center());
        view.resize(800, 600);
        QCoreApplication::sendPostedEvents();
        // The view doubles from 400x300 to 800x600, so the scale doubles from 1 to 2. The resize
        // rule multiplies the present zoom and does not fit again, which would have given 0.5.
        QCOMPARE(view.Scale(), 2.0);
        const QPointF after = view.mapToScene(view.viewport()->rect().center());
        // A few scene units are allowed for the rounding to whole pixels in scrolling and in the
        // viewport's centre.
        QVERIFY((after - centre).manhattanLength() < 3.0);
    }

    void escapeOutsideFullScreenChangesNothing()
    {
        QWidget parent;
        // The parent owns the view and deletes it at the end of the test.
        auto* view = new PictureShowView(&parent);
        QTest::keyClick(view, Qt::Key_Escape);
        // Escape must leave the view an embedded child of the same parent when there is no full
        // screen to leave.
        QCOMPARE(view->parentWidget(), &parent);
        QVERIFY(!view->isWindow());
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc include after
// it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PictureViewTest)
#include "PictureViewTest.moc"
