// The rounded mask drawn corner by corner covers exactly the pixels the same antialiased rounded
// rectangle covers when drawn into a bitmap of the whole size (the way the main window's mask was
// made before), over sizes from small to a large screen's and the radii the program uses.
#include <QBitmap>
#include <QPainter>
#include <QRegion>
#include <QTest>

#include "MainFrame/RoundedMask.h"

namespace {

// The whole-size drawing, step by step as the main window made its mask.
QRegion DrawnOverTheWholeSize(const QSize& size, int xRadius, int yRadius) {
    QBitmap bitmap(size);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    painter.drawRect(bitmap.rect());
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(0, 0, size.width(), size.height(), xRadius, yRadius, Qt::AbsoluteSize);
    painter.end();
    return QRegion(bitmap);
}

}  // namespace

class RoundedMaskTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameAsDrawnWhole_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("radius");
        for (int radius : {0, 4, 10, 11}) {
            for (const QSize& size :
                 {QSize(1, 1), QSize(12, 9), QSize(25, 25), QSize(27, 40), QSize(300, 220), QSize(1023, 584),
                  QSize(1024, 585), QSize(1281, 731), QSize(2133, 1218), QSize(3199, 1799)})
                QTest::addRow("%dx%d r%d", size.width(), size.height(), radius) << size << radius;
        }
    }
    void sameAsDrawnWhole() {
        QFETCH(QSize, size);
        QFETCH(int, radius);
        const QRegion expected = DrawnOverTheWholeSize(size, radius, radius);
        const QRegion mask = RoundedMask::For(size, radius, radius);
        QCOMPARE(mask, expected);
        if (radius > 0 && size.width() > 2 * radius && size.height() > 2 * radius) {
            // The corners are cut, the middle of each edge is not.
            QVERIFY(!mask.contains(QPoint(0, 0)));
            QVERIFY(!mask.contains(QPoint(size.width() - 1, size.height() - 1)));
            QVERIFY(mask.contains(QPoint(size.width() / 2, 0)));
            QVERIFY(mask.contains(QPoint(0, size.height() / 2)));
        }
    }

    void unequalRadii() {
        const QSize size(640, 480);
        QCOMPARE(RoundedMask::For(size, 10, 4), DrawnOverTheWholeSize(size, 10, 4));
        QCOMPARE(RoundedMask::For(size, 3, 12), DrawnOverTheWholeSize(size, 3, 12));
    }

    void emptySizeGivesNoMask() { QVERIFY(RoundedMask::For(QSize(0, 10), 10, 10).isEmpty()); }
};

QTEST_MAIN(RoundedMaskTest)
#include "RoundedMaskTest.moc"
