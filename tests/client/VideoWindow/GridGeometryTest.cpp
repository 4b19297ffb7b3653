// The grid's pure geometry: split patterns, window rectangles, zoom-slider rectangles, the
// cells' aspect fitting, the bit-rate samples and the title marquee.
#include <QFontMetrics>
#include <QRect>
#include <QTest>
#include <QVector>

#include "VideoWindow/AspectFit.h"
#include "VideoWindow/GridLayout.h"
#include "VideoWindow/RateSamples.h"
#include "VideoWindow/VideoBar.h"

namespace {

// A window's grid positions as the split tables name them: first (top-left) and last
// (bottom-right) position, numbered row by row.
struct Positions {
    int first;
    int last;
};

// The rectangle a run of grid positions covers, from the column and row edges.
QRect Expected(const QRect& area, int n, Positions p)
{
    // Edges are numbered 0 to n, and multiplying before dividing spreads the rounding over the
    // tracks. A width of 641 in 3 columns gives edges 0, 213, 427 and 640. The last one is total -
    // 1 because the QRect below is built from inclusive corner points.
    auto edge = [n](int total, int j) { return j >= n ? total - 1 : total * j / n; };
    // The remainder by n is the column and the quotient is the row; last adds 1 to reach the far
    // edge of its position. With n = 3, positions 0 to 4 run from column and row edge 0 to edge 2,
    // a block of two by two.
    return QRect(QPoint(area.left() + edge(area.width(), p.first % n), area.top() + edge(area.height(), p.first / n)),
                 QPoint(area.left() + edge(area.width(), p.last % n + 1),
                        area.top() + edge(area.height(), p.last / n + 1)));
}

}  // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data fills the rows
// for the slot with the same name without the ending, so both must be renamed together.
class GridGeometryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fourWindowsOver800x600()
    {
        const QRect host(0, 0, 800, 600);
        // The middle edge is 800 * 1 / 2 = 400, and it belongs to both neighbours: this window
        // ends on pixel 400 and window 3 starts there.
        QCOMPARE(GridLayout::WindowRect(host, 4, 0), QRect(QPoint(0, 0), QPoint(400, 300)));
        QCOMPARE(GridLayout::WindowRect(host, 4, 3), QRect(QPoint(400, 300), QPoint(799, 599)));
        // The cell is the window inset by one pixel: (401, 301) to (798, 598), inclusive.
        QCOMPARE(GridLayout::WindowRect(host, 4, 3).adjusted(1, 1, -1, -1), QRect(QPoint(401, 301), QPoint(798, 598)));
        // The inset takes the shared line from both sides: this cell ends at 399 and the diagonal
        // neighbour starts at 401, so column 400 and row 300 stay free between them.
        QCOMPARE(GridLayout::WindowRect(host, 4, 0).adjusted(1, 1, -1, -1), QRect(QPoint(1, 1), QPoint(399, 299)));
    }

    void patternsPlaceWindowsOnTheirPositions_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QVector<int>>("firstLast");  // pairs per window
        // Window 0 is the block of two by two at the top left; the other five take one position
        // each, down the right column and along the bottom row.
        QTest::newRow("6") << 6 << 3 << QVector<int>{0, 4, 2, 2, 5, 5, 6, 6, 7, 7, 8, 8};
        // Three quarters of the 4 by 4 split are blocks of two by two (0 to 5, 2 to 7, 8 to 13);
        // the bottom right quarter is split into its four single positions.
        QTest::newRow("7") << 7 << 4 << QVector<int>{0, 5, 2, 7, 8, 13, 10, 10, 11, 11, 14, 14, 15, 15};
        // Position 18 is column 3, row 3, so window 0 covers four by four positions and the nine
        // single ones line the right column and the bottom row.
        QTest::newRow("10") << 10 << 5
                            << QVector<int>{0, 18, 4, 4, 9, 9, 14, 14, 19, 19, 20, 20, 21, 21, 22, 22, 23, 23, 24, 24};
        // Four blocks of two by two fill the top left four by four positions. Windows are numbered
        // by their first position, so the singles at 4 and 9 are windows 2 and 3, ahead of the
        // lower blocks.
        QTest::newRow("13") << 13 << 5
                            << QVector<int>{0, 6, 2, 8, 4, 4, 9, 9, 10, 16, 12, 18, 14, 14, 19, 19, 20, 20, 21, 21,
                                            22, 22, 23, 23, 24, 24};
        // In the even splits a window covers one position, so first and last are the same number.
        QVector<int> nine;
        for (int i = 0; i < 9; ++i)
            nine << i << i;
        QTest::newRow("9") << 9 << 3 << nine;
        QVector<int> sixteen;
        for (int i = 0; i < 16; ++i)
            sixteen << i << i;
        QTest::newRow("16") << 16 << 4 << sixteen;
        QTest::newRow("1") << 1 << 1 << QVector<int>{0, 0};
    }
    void patternsPlaceWindowsOnTheirPositions()
    {
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(QVector<int>, firstLast);
        // The loop reads two entries per window, so a row of the wrong length has to stop here
        // before it is indexed past its end.
        QCOMPARE(firstLast.size(), 2 * count);
        // The second area does not start at the origin, and neither 641 nor 359 divides by 3, 4 or
        // 5, so a lost offset or a different rounding shows up.
        for (const QRect& area : {QRect(0, 0, 1000, 750), QRect(13, 7, 641, 359)}) {
            for (int i = 0; i < count; ++i) {
                const QRect expected = Expected(area, columns, {firstLast[2 * i], firstLast[2 * i + 1]});
                QCOMPARE(GridLayout::WindowRect(area, count, i), expected);
            }
        }
    }

    void everyPatternTilesTheArea_data()
    {
        QTest::addColumn<int>("count");
        for (int count : {1, 4, 6, 7, 9, 10, 13, 16, 25})
            QTest::newRow(qPrintable(QString::number(count))) << count;
    }
    void everyPatternTilesTheArea()
    {
        // Counted with exclusive right and bottom edges, the windows cover the area exactly once.
        QFETCH(int, count);
        // Both sides are prime, so every split into more than one track has to round, which is
        // where gaps and overlaps would appear.
        const QRect area(0, 0, 997, 563);
        QVector<int> covered(area.width() * area.height(), 0);
        for (int i = 0; i < count; ++i) {
            const QRect r = GridLayout::WindowRect(area, count, i);
            QVERIFY(!r.isEmpty());
            // An inner right or bottom line is also the first line of the next window, so it is
            // left out here. With 4 windows the middle edge is 498: the left one counts 0 to 497,
            // the right one 498 to 996.
            const int right = r.right() == area.right() ? r.right() + 1 : r.right();
            const int bottom = r.bottom() == area.bottom() ? r.bottom() + 1 : r.bottom();
            for (int y = r.top(); y < bottom; ++y)
                for (int x = r.left(); x < right; ++x)
                    ++covered[y * area.width() + x];
        }
        // A 0 left in the list would be a gap, a 2 an overlap.
        QVERIFY(std::all_of(covered.begin(), covered.end(), [](int c) { return c == 1; }));
    }

    void emptyRectangles_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("index");
        // Index 0 and a roomy area are valid with a known count, so the count alone has to cause
        // the empty result.
        for (int count : {0, 2, 3, 5, 8, 11, 12, 14, 15, 17, 20, 24, 26, -1})
            QTest::newRow(qPrintable(QStringLiteral("no pattern %1").arg(count))) << count << QRect(0, 0, 800, 600) << 0;
        QTest::newRow("index = count") << 4 << QRect(0, 0, 800, 600) << 4;
        QTest::newRow("negative index") << 4 << QRect(0, 0, 800, 600) << -1;
        // 25 windows make 5 columns, which need 10 pixels at 2 each; 9 is one short.
        QTest::newRow("narrower than 2 per column") << 25 << QRect(0, 0, 9, 600) << 0;
        // Two rows need 4 pixels, and the height is 3.
        QTest::newRow("lower than 2 per row") << 4 << QRect(0, 0, 800, 3) << 3;
        QTest::newRow("one cell, 1 pixel") << 1 << QRect(0, 0, 1, 1) << 0;
    }
    void emptyRectangles()
    {
        QFETCH(int, count);
        QFETCH(QRect, area);
        QFETCH(int, index);
        // QRect equality compares the coordinates, so an empty rectangle at some other place would
        // not pass.
        QCOMPARE(GridLayout::WindowRect(area, count, index), QRect(0, 0, 0, 0));
    }

    void zoomSliderRectangles_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QRect>("expected");
        // Tall cell: 300 pixels from 310 above the bottom to 10 above it.
        QTest::newRow("tall") << QRect(0, 0, 800, 600) << 4 << true << QRect(QPoint(749, 289), QPoint(788, 589));
        // The area's right edge is 299, so the slider spans 50 to 11 pixels left of it, 40 wide as
        // in the tall row. Here it ends 5 pixels above the bottom instead of 10.
        QTest::newRow("many small cells") << QRect(100, 50, 200, 150) << 9 << true
                                          << QRect(QPoint(249, 100), QPoint(288, 194));
        QTest::newRow("few cells") << QRect(0, 0, 400, 300) << 4 << true << QRect(QPoint(349, 90), QPoint(388, 289));
        // With grid false, nine cells get the same rectangle as the four cells in the row above.
        QTest::newRow("many, single-cell mode") << QRect(0, 0, 400, 300) << 9 << false
                                                << QRect(QPoint(349, 90), QPoint(388, 289));
    }
    void zoomSliderRectangles()
    {
        QFETCH(QRect, area);
        QFETCH(int, count);
        QFETCH(bool, grid);
        QFETCH(QRect, expected);
        QCOMPARE(GridLayout::ZoomSliderRect(area, count, grid), expected);
    }

    void aspectModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QSize>("cell");
        QTest::addColumn<QRect>("surface");
        // The width is the tighter side: 400 * 9 / 16 = 225 high, and the margin (400 - 225) / 2
        // is cut down to 87.
        QTest::newRow("16:9 in a square") << 7 << 0 << 0 << QSize(400, 400) << QRect(0, 87, 400, 225);
        QTest::newRow("3:4 in 4:3") << 4 << 0 << 0 << QSize(400, 300) << QRect(87, 0, 225, 300);
        QTest::newRow("fill") << 1 << 0 << 0 << QSize(400, 300) << QRect(0, 0, 400, 300);
        QTest::newRow("custom 16:9 as mode 7") << 0 << 16 << 9 << QSize(400, 400) << QRect(0, 87, 400, 225);
        // Mode 0 takes its ratio from w and h; one side of zero or less is enough to fall back to
        // filling the cell.
        QTest::newRow("custom without width fills") << 0 << 0 << 9 << QSize(400, 400) << QRect(0, 0, 400, 400);
        QTest::newRow("custom negative fills") << 0 << -16 << 9 << QSize(400, 400) << QRect(0, 0, 400, 400);
        QTest::newRow("unknown mode fills") << 11 << 0 << 0 << QSize(320, 240) << QRect(0, 0, 320, 240);
        QTest::newRow("1:1") << 2 << 0 << 0 << QSize(400, 300) << QRect(50, 0, 300, 300);
        QTest::newRow("5:4") << 5 << 0 << 0 << QSize(500, 500) << QRect(0, 50, 500, 400);
        QTest::newRow("4:5") << 6 << 0 << 0 << QSize(500, 500) << QRect(50, 0, 400, 500);
        QTest::newRow("9:16") << 8 << 0 << 0 << QSize(900, 1600) << QRect(0, 0, 900, 1600);
        QTest::newRow("64:9") << 9 << 0 << 0 << QSize(640, 360) << QRect(0, 135, 640, 90);
        QTest::newRow("9:64") << 10 << 0 << 0 << QSize(640, 640) << QRect(275, 0, 90, 640);
        // Comparing the ratios by cross products gives 300 * 2000000000, far beyond 32 bits. The
        // fitted height 4000 / 2000000000 rounds to 0, placed at half of 300.
        QTest::newRow("huge custom ratio does not overflow")
            << 0 << 2000000000 << 1 << QSize(4000, 300) << QRect(0, 150, 4000, 0);
    }
    void aspectModes()
    {
        QFETCH(int, mode);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QSize, cell);
        QFETCH(QRect, surface);
        QCOMPARE(AspectFit::SurfaceRect(mode, w, h, cell), surface);
    }

    void rateSamples()
    {
        RateSamples rate;
        for (int i = 0; i < 4; ++i) {
            rate.AddBytes(8192);
            const int value = rate.Tick();
            // Only the fourth value is checked, when four samples are in: 4 * 8192 / 4 / 1024 = 8.
            if (i == 3)
                QCOMPARE(value, 8);
        }
        // A second without data shows 0 at once, whatever the older samples hold.
        QCOMPARE(rate.Tick(), 0);
        RateSamples fresh;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(fresh.Tick(), 0);
        fresh.AddBytes(4096);
        // The empty seconds count in the average: (0 + 0 + 0 + 4096) / 4 / 1024 = 1.
        QCOMPARE(fresh.Tick(), 1);
        // Four seconds of a very fast stream sum beyond an int.
        RateSamples fast;
        int last = 0;
        for (int i = 0; i < 4; ++i) {
            fast.AddBytes(1 << 30);
            last = fast.Tick();
        }
        // The four samples sum to 2^32; divided by 4 and by 1024 that leaves 2^20.
        QCOMPARE(last, 1 << 20);
        // Tick takes the collected bytes out of the counter, so the next second starts from zero.
        QCOMPARE(fast.Counter(), 0);
    }

    void titleMarquee()
    {
        const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 10));
        // A start value other than 0 shows that the call leaves the offset alone rather than
        // resetting it.
        int offset = 7;
        // A title that fits a third of the bar never moves.
        QCOMPARE(VideoBar::ScrollTitle(QStringLiteral("Gate"), &offset, 300, metrics), QStringLiteral("Gate    "));
        QCOMPARE(offset, 7);

        const QString title = QStringLiteral("Warehouse north entrance camera");
        const QString full = title + QStringLiteral("    ");
        // Half the title's own width is too narrow for it in whatever font the machine supplies,
        // so the title has to scroll.
        const int area = metrics.horizontalAdvance(title) / 2;
        offset = 3;
        const QString shown = VideoBar::ScrollTitle(title, &offset, area, metrics);
        QVERIFY(shown.startsWith(full.mid(3)));
        QCOMPARE(offset, 3);
        // Near the end the start of the title follows after four spaces.
        offset = full.size() - 2;
        const QString wrapped = VideoBar::ScrollTitle(title, &offset, area, metrics);
        // Two of the four trailing spaces are left, then the title begins again with its own four
        // spaces.
        QCOMPARE(wrapped, full.mid(full.size() - 2) + full);
        // At the end the text is empty for one tick, then the offset returns to 0.
        offset = full.size();
        QCOMPARE(VideoBar::ScrollTitle(title, &offset, area, metrics), full);
        QCOMPARE(offset, 0);
        // An offset past the end is handled like one exactly at it: the whole padded title comes
        // back and 0 is written through the pointer.
        offset = full.size() + 5;
        QCOMPARE(VideoBar::ScrollTitle(title, &offset, area, metrics), full);
        QCOMPARE(offset, 0);
    }
};

// QFontMetrics needs a GUI application object, which QTEST_MAIN creates before the tests run. The
// moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(GridGeometryTest)
#include "GridGeometryTest.moc"
