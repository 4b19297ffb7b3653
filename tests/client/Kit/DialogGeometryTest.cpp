// Placement rules of the skinned dialogs: size texts, fitting to a screen, centring, where a
// press starts a drag, the vertical range over stacked screens and the 6-pixel drag step.
#include <QTest>

#include "Common/DialogGeometry.h"

namespace DG = DialogGeometry;

// Checks the DialogGeometry functions with plain numbers: screens, windows and cursors are passed
// in as rectangles, sizes and points, so no window is ever opened. Qt Test calls each slot ending
// in _data first and then runs the slot of the same name once per row, where QFETCH reads the
// columns by name, so names and types must agree in both. The drag tests chain two functions: the
// range from DragVerticalRange limits the cursor given to DragStep, which returns a new window
// position or nothing.
class DialogGeometryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesSizeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        QTest::newRow("pair") << "1000,626" << QSize(1000, 626);
        QTest::newRow("spaces around") << "  800,600 " << QSize(800, 600);
        // Any count of parts other than two gives 0 x 0. That differs from a default QSize, which
        // is -1 x -1 and would fail the comparison.
        QTest::newRow("one number") << "1000" << QSize(0, 0);
        QTest::newRow("three numbers") << "1,2,3" << QSize(0, 0);
        QTest::newRow("letters") << "abc,def" << QSize(0, 0);
        // With two parts each is converted on its own: the unreadable one becomes 0 and the other
        // keeps its value.
        QTest::newRow("one letter part") << "100,x" << QSize(100, 0);
        QTest::newRow("empty part") << ",5" << QSize(0, 5);
        QTest::newRow("empty") << "" << QSize(0, 0);
    }
    void parsesSizeTexts()
    {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        QCOMPARE(DG::ParseSize(text), size);
    }

    void fitsTheWantedSizeToTheScreen_data()
    {
        QTest::addColumn<QSize>("preferred");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("fitted");
        // The minimum wins over the screen: 626 is more than the 600 available, yet the height
        // stays 626 and the dialog is taller than the screen.
        QTest::newRow("height falls back to the minimum")
            << QSize(1000, 626) << QSize(1000, 626) << QSize(1280, 600) << QSize(1000, 626);
        QTest::newRow("fits") << QSize(800, 500) << QSize(800, 500) << QSize(1280, 600) << QSize(800, 500);
        // Both sides are cut to the screen, 2000 to 1280 and 900 to 600, since the minimum of 600
        // x 400 still fits.
        QTest::newRow("shrinks to the screen")
            << QSize(2000, 900) << QSize(600, 400) << QSize(1280, 600) << QSize(1280, 600);
    }
    void fitsTheWantedSizeToTheScreen()
    {
        QFETCH(QSize, preferred);
        QFETCH(QSize, minimum);
        QFETCH(QSize, available);
        QFETCH(QSize, fitted);
        QCOMPARE(DG::AdjustSize(preferred, minimum, available), fitted);
    }

    void centres()
    {
        // Each half truncated on its own.
        QCOMPARE(DG::CentreOnScreen(QRect(0, 0, 1921, 1081), QSize(421, 271)), QPoint(960 - 210, 540 - 135));
        // The screen's own origin is part of the result, here (2350, 392), so a dialog lands on
        // the second screen and not on the first.
        QCOMPARE(DG::CentreOnScreen(QRect(1920, 30, 1280, 994), QSize(420, 270)), QPoint(1920 + 640 - 210, 30 + 497 - 135));
        // Centred in the rectangle: 100 + (1000 - 400) / 2 = 400 and 50 + (700 - 300) / 2 = 250.
        QCOMPARE(DG::DefaultNormalPos(QRect(100, 50, 1000, 700), QSize(400, 300)), QPoint(400, 250));
        // One side that is too large sends both coordinates to the top left corner. The height of
        // 300 would fit and give y = 250, but 50 is expected.
        QCOMPARE(DG::DefaultNormalPos(QRect(100, 50, 1000, 700), QSize(1200, 300)), QPoint(100, 50));
    }

    // The rows assume the 100 x 80 window of the test below. Without a drag area (-1), x may run
    // from 4 to 95 and y from 4 to 75, both ends included.
    void startsADragOnlyInside_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<int>("dragAreaHeight");
        QTest::addColumn<bool>("starts");
        QTest::newRow("x = 3") << QPoint(3, 20) << -1 << false;
        QTest::newRow("y = 3") << QPoint(20, 3) << -1 << false;
        QTest::newRow("(4, 4)") << QPoint(4, 4) << -1 << true;
        QTest::newRow("right edge - 5") << QPoint(95, 20) << -1 << true;
        QTest::newRow("right edge - 4") << QPoint(96, 20) << -1 << false;
        QTest::newRow("bottom edge - 5") << QPoint(20, 75) << -1 << true;
        QTest::newRow("bottom edge - 4") << QPoint(20, 76) << -1 << false;
        // The drag area height is an exclusive limit: with 55, a press at y = 54 starts a drag and
        // one at y = 55 does not.
        QTest::newRow("y 55 with area 55") << QPoint(20, 55) << 55 << false;
        QTest::newRow("y 54 with area 55") << QPoint(20, 54) << 55 << true;
    }
    void startsADragOnlyInside()
    {
        QFETCH(QPoint, press);
        QFETCH(int, dragAreaHeight);
        QFETCH(bool, starts);
        QCOMPARE(DG::PressStartsDrag(press, QSize(100, 80), dragAreaHeight), starts);
    }

    void clampsTheCursorOverStackedScreens()
    {
        // Two screens stacked: one above the origin, one below it.
        const QVector<QRect> screens{QRect(0, -1000, 1600, 960), QRect(0, 0, 1920, 1040)};
        const DG::VerticalRange range = DG::DragVerticalRange(screens);
        QCOMPARE(range.top, -1000);
        // The bottom is the last pixel row inside the screen: 0 + 1040 - 1 = 1039.
        QCOMPARE(range.bottom, 1039);
        // The offset is subtracted after the cursor is clamped, so the window itself may pass the
        // range: -1000 - 10 gives a top of -1010.
        const QPoint offset(50, 10);
        // Above the topmost available top: the cursor is held at -1000.
        QCOMPARE(DG::DragStep(QPoint(500, -1500), offset, QPoint(0, 0), range), std::optional<QPoint>(QPoint(450, -1010)));
        // Below the lowest available bottom: held at 1039.
        QCOMPARE(DG::DragStep(QPoint(500, 5000), offset, QPoint(0, 0), range), std::optional<QPoint>(QPoint(450, 1029)));
        // Inside: followed unchanged.
        QCOMPARE(DG::DragStep(QPoint(500, 300), offset, QPoint(0, 0), range), std::optional<QPoint>(QPoint(450, 290)));
        // A single screen not at the origin: the range still starts from 0.
        const DG::VerticalRange lower = DG::DragVerticalRange({QRect(0, 200, 800, 600)});
        QCOMPARE(lower.top, 0);
        QCOMPARE(lower.bottom, 799);
    }

    void movesInStepsOfAtLeastSixPixels_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<bool>("moves");
        // Each axis is measured alone. Five pixels both ways is about 7 along the diagonal, and
        // still no move.
        QTest::newRow("5 both ways") << QPoint(105, 205) << false;
        QTest::newRow("-5 both ways") << QPoint(95, 195) << false;
        QTest::newRow("6 in x") << QPoint(106, 200) << true;
        QTest::newRow("6 in y") << QPoint(100, 206) << true;
        QTest::newRow("-6 in x") << QPoint(94, 200) << true;
    }
    void movesInStepsOfAtLeastSixPixels()
    {
        QFETCH(QPoint, cursor);
        QFETCH(bool, moves);
        // Window at (90, 190), pressed at offset (10, 10): the cursor at (100, 200) is no move.
        const auto step = DG::DragStep(cursor, QPoint(10, 10), QPoint(90, 190), DG::VerticalRange{0, 2000});
        QCOMPARE(step.has_value(), moves);
        // Only a step that exists may be dereferenced; the check above leaves the test at once if
        // it disagrees with the row.
        if (moves)
            QCOMPARE(*step, cursor - QPoint(10, 10));
    }
};

// Starts a QCoreApplication only, so a test added here that needs a widget or a pixmap needs
// another main macro.
QTEST_GUILESS_MAIN(DialogGeometryTest)
#include "DialogGeometryTest.moc"
