// The skin fitting rules as pure functions: which rule applies, the nine-patch stretch against
// a per-pixel reference, the composed picture in the five size relations, the corner crop and
// the alpha mask.
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include "Common/SkinFitting.h"

using SkinFitting::Fit;

namespace {

// A skin whose every pixel differs, with some translucent ones, premultiplied.
QImage NoisySkin(const QSize& size, quint32 seed)
{
    QImage image(size, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = (x + y) % 5 == 0 ? 255 : static_cast<int>(random.bounded(256));
            image.setPixelColor(x, y, QColor(random.bounded(256), random.bounded(256), random.bounded(256), alpha));
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The nine-patch picture pixel by pixel, straight from its definition.
QImage ReferenceNinePatch(const QImage& skin, const QSize& target, const QPoint& centre)
{
    const int cx = centre.x();
    const int cy = centre.y();
    const int rx = target.width() - (skin.width() - cx);
    const int by = target.height() - (skin.height() - cy);
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < target.height(); ++y) {
        const int sy = y < cy ? y : (y >= by ? y - by + cy : cy - 1);
        for (int x = 0; x < target.width(); ++x) {
            const int sx = x < cx ? x : (x >= rx ? x - rx + cx : cx - 1);
            out.setPixel(x, y, skin.pixel(sx, sy));
        }
    }
    return out;
}

// A 20 x 16 skin of four quadrant colours around (10, 8), with the pixel before the centre
// marked, so every probe tells which source part it came from.
QImage QuadrantSkin()
{
    QImage image(20, 16, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 20; ++x) {
            QColor c = x < 10 ? (y < 8 ? Qt::red : Qt::green) : (y < 8 ? Qt::blue : Qt::yellow);
            if (x == 9 || y == 7)
                c = c.darker(150);
            image.setPixelColor(x, y, c);
        }
    }
    return image;
}

}  // namespace

class SkinFittingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesTheRule_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("fit");
        const QSize skin(100, 80);
        Q_UNUSED(skin);
        QTest::newRow("equal") << QSize(100, 80) << int(Fit::AsIs);
        QTest::newRow("smaller both ways") << QSize(60, 50) << int(Fit::TopLeftPart);
        QTest::newRow("narrower, same height") << QSize(60, 80) << int(Fit::TopLeftPart);
        QTest::newRow("wider but shorter") << QSize(150, 50) << int(Fit::WholeSkin);
        QTest::newRow("taller but narrower") << QSize(60, 120) << int(Fit::WholeSkin);
        QTest::newRow("equal width, taller") << QSize(100, 120) << int(Fit::NinePatch);
        QTest::newRow("larger both ways") << QSize(1920, 1080) << int(Fit::NinePatch);
    }
    void choosesTheRule()
    {
        QFETCH(QSize, window);
        QFETCH(int, fit);
        QCOMPARE(int(SkinFitting::Choose(window, QSize(100, 80))), fit);
    }

    void ninePatchMatchesItsDefinition_data()
    {
        QTest::addColumn<QSize>("skin");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<QPoint>("centre");
        QTest::newRow("larger both ways") << QSize(21, 17) << QSize(64, 50) << QPoint(10, 8);
        QTest::newRow("equal width, taller") << QSize(20, 16) << QSize(20, 45) << QPoint(10, 8);
        QTest::newRow("wider, equal height") << QSize(20, 16) << QSize(77, 16) << QPoint(10, 8);
        QTest::newRow("off-centre point") << QSize(30, 30) << QSize(90, 70) << QPoint(5, 21);
        QTest::newRow("one column wider") << QSize(9, 9) << QSize(10, 30) << QPoint(4, 4);
    }
    void ninePatchMatchesItsDefinition()
    {
        QFETCH(QSize, skin);
        QFETCH(QSize, target);
        QFETCH(QPoint, centre);
        const QImage source = NoisySkin(skin, 7);
        const QImage fitted = SkinFitting::NinePatch(source, target, centre);
        QCOMPARE(fitted.size(), target);
        QCOMPARE(fitted.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 ReferenceNinePatch(source, target, centre));
    }

    void composesTheFiveSizeRelations()
    {
        const QImage skin = QuadrantSkin();
        const QPoint centre = SkinFitting::DefaultCentre(skin.size());
        QCOMPARE(centre, QPoint(10, 8));
        const auto pixel = [](const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); };

        // Equal: the skin itself.
        QCOMPARE(SkinFitting::Compose(skin, QSize(20, 16), centre), skin);

        // Smaller both ways: the top-left part.
        const QImage part = SkinFitting::Compose(skin, QSize(12, 6), centre);
        QCOMPARE(part.size(), QSize(12, 6));
        QCOMPARE(pixel(part, 0, 0), QColor(Qt::red));
        QCOMPARE(pixel(part, 11, 0), QColor(Qt::blue));
        QCOMPARE(pixel(part, 11, 5), QColor(Qt::blue));

        // Wider but shorter: the whole, unscaled skin (its mask cuts the rest of the window).
        const QImage whole = SkinFitting::Compose(skin, QSize(40, 10), centre);
        QCOMPARE(whole, skin);

        // Equal width and taller: no horizontal stretch, the middle rows repeat row 7.
        const QImage taller = SkinFitting::Compose(skin, QSize(20, 30), centre);
        QCOMPARE(taller.size(), QSize(20, 30));
        QCOMPARE(pixel(taller, 0, 0), QColor(Qt::red));
        QCOMPARE(pixel(taller, 19, 29), QColor(Qt::yellow));
        QCOMPARE(pixel(taller, 0, 29), QColor(Qt::green));
        QCOMPARE(pixel(taller, 3, 15), QColor(Qt::red).darker(150));   // left edge: row 7
        QCOMPARE(pixel(taller, 15, 15), QColor(Qt::blue).darker(150)); // right edge: row 7
        QCOMPARE(pixel(taller, 10, 21), QColor(Qt::blue).darker(150)); // last stretched row
        QCOMPARE(pixel(taller, 10, 22), QColor(Qt::yellow));           // bottom part unscaled

        // Larger both ways: corners unscaled, edges and middle from the pixels before the centre.
        const QImage larger = SkinFitting::Compose(skin, QSize(60, 50), centre);
        QCOMPARE(larger.size(), QSize(60, 50));
        QCOMPARE(pixel(larger, 0, 0), QColor(Qt::red));
        QCOMPARE(pixel(larger, 59, 0), QColor(Qt::blue));
        QCOMPARE(pixel(larger, 0, 49), QColor(Qt::green));
        QCOMPARE(pixel(larger, 59, 49), QColor(Qt::yellow));
        QCOMPARE(pixel(larger, 30, 0), QColor(Qt::red).darker(150));     // top edge: column 9
        QCOMPARE(pixel(larger, 30, 49), QColor(Qt::green).darker(150));  // bottom edge: column 9
        QCOMPARE(pixel(larger, 0, 25), QColor(Qt::red).darker(150));     // left edge: row 7
        QCOMPARE(pixel(larger, 59, 25), QColor(Qt::blue).darker(150));   // right edge: row 7
        QCOMPARE(pixel(larger, 30, 25), QColor(Qt::red).darker(150));    // middle: pixel (9, 7)

        QVERIFY(SkinFitting::Compose(QImage(), QSize(10, 10), centre).isNull());
    }

    void fitsTheMaskWithoutDrawing_data()
    {
        QTest::addColumn<QSize>("skin");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("centre");
        QTest::newRow("full screen") << QSize(48, 48) << QSize(1920, 1080) << QPoint(24, 24);
        QTest::newRow("equal width, taller") << QSize(40, 30) << QSize(40, 300) << QPoint(20, 15);
        QTest::newRow("off-centre") << QSize(40, 30) << QSize(333, 222) << QPoint(7, 25);
        QTest::newRow("one pixel wider") << QSize(9, 9) << QSize(10, 9) << QPoint(4, 4);
        QTest::newRow("equal") << QSize(40, 30) << QSize(40, 30) << QPoint(20, 15);
        QTest::newRow("smaller") << QSize(40, 30) << QSize(25, 10) << QPoint(20, 15);
        QTest::newRow("wider, shorter") << QSize(40, 30) << QSize(90, 10) << QPoint(20, 15);
    }
    void fitsTheMaskWithoutDrawing()
    {
        QFETCH(QSize, skin);
        QFETCH(QSize, window);
        QFETCH(QPoint, centre);
        // Rounded corners, a hole and a translucent seam: every kind of run a row can have.
        QImage picture(skin, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(0, 0, skin.width(), skin.height()), 6, 6);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(skin.width() / 3, 2, 2, skin.height() / 2), QColor(0, 0, 0, 100));
        painter.end();
        QCOMPARE(SkinFitting::FitMask(picture, window, centre),
                 SkinFitting::AlphaMask(SkinFitting::Compose(picture, window, centre)));
    }

    void cropsToTheCorners()
    {
        const QImage skin = QuadrantSkin();
        const QImage cropped = SkinFitting::CornerCrop(skin, QSize(9, 7));
        QCOMPARE(cropped.size(), QSize(9, 7));
        // Left 4 columns from the left edge, right 5 from the right edge; 3 top rows, 4 bottom.
        QCOMPARE(QColor(cropped.pixel(0, 0)), QColor(Qt::red));
        QCOMPARE(QColor(cropped.pixel(8, 0)), QColor(Qt::blue));
        QCOMPARE(QColor(cropped.pixel(0, 6)), QColor(Qt::green));
        QCOMPARE(QColor(cropped.pixel(8, 6)), QColor(Qt::yellow));
        QCOMPARE(QColor(cropped.pixel(3, 2)), QColor(skin.pixel(3, 2)));
        QCOMPARE(QColor(cropped.pixel(4, 3)), QColor(skin.pixel(15, 12)));
    }

    void masksByAlpha()
    {
        QImage image(10, 6, QImage::Format_ARGB32);
        image.fill(QColor(10, 10, 10, 255));
        image.setPixelColor(0, 0, QColor(0, 0, 0, 0));
        image.setPixelColor(9, 5, QColor(0, 0, 0, 127));
        image.setPixelColor(5, 5, QColor(0, 0, 0, 128));
        const QRegion mask = SkinFitting::AlphaMask(image);
        QVERIFY(!mask.contains(QPoint(0, 0)));
        QVERIFY(!mask.contains(QPoint(9, 5)));
        QVERIFY(mask.contains(QPoint(5, 5)));
        QVERIFY(mask.contains(QPoint(1, 0)));
        QVERIFY(mask.contains(QPoint(9, 4)));
        QCOMPARE(mask.boundingRect(), QRect(0, 0, 10, 6));

        QImage opaque(10, 6, QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QVERIFY(SkinFitting::AlphaMask(opaque).isEmpty());

        // A stretched skin keeps its rounded corners in the mask, with few rectangles.
        QImage rounded(40, 40, QImage::Format_ARGB32);
        rounded.fill(Qt::white);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                rounded.setPixel(i, j, 0);
        const QRegion big = SkinFitting::AlphaMask(SkinFitting::NinePatch(rounded, QSize(1920, 1080), QPoint(20, 20)));
        QVERIFY(!big.contains(QPoint(2, 2)));
        QVERIFY(big.contains(QPoint(3, 2)));
        QVERIFY(big.contains(QPoint(1919, 1079)));
        QVERIFY(big.rectCount() <= 4);
    }
};

QTEST_GUILESS_MAIN(SkinFittingTest)
#include "SkinFittingTest.moc"
