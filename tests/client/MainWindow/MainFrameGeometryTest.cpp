// The main window's frame arithmetic and its free-space check, without a window: base sizes,
// the layout of the bands, edge regions and cursors, edge drags against the base and minimum
// sizes, the fill-the-work-area release, and the disk table.
#include <QDir>
#include <QMap>
#include <QTest>

#include "MainFrame/MainFrameDiskCheck.h"
#include "MainFrame/MainFrameGeometry.h"

using G = MainFrameGeometry;

// Most tests come in pairs: the function ending in _data fills a table, and its namesake runs once
// for each row.
class MainFrameGeometryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected width is two thirds of the work area's width, rounded down and at least 1024.
    // The heights equal four sevenths of the width, rounded down: 1920 gives 1280, and 1280 * 4 /
    // 7 = 731.4 gives 731.
    void baseSize_data()
    {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QSize>("base");
        QTest::newRow("1920 wide") << QRect(0, 0, 1920, 1040) << QSize(1280, 731);
        // Two thirds of 1366 is 910, so the minimum width of 1024 applies.
        QTest::newRow("1366 wide") << QRect(0, 0, 1366, 728) << QSize(1024, 585);
        // Two thirds of 1537 is 1024.67, which rounds down to the minimum itself.
        QTest::newRow("1537 wide: w 1024 is not above") << QRect(0, 0, 1537, 800) << QSize(1024, 585);
        QTest::newRow("1539 wide: w 1026") << QRect(0, 0, 1539, 800) << QSize(1026, 586);
        // Only the size of the work area counts, not its offset: 2560 gives 1706.
        QTest::newRow("second screen offset") << QRect(1920, 0, 2560, 1400) << QSize(1706, 974);
        QTest::newRow("empty screen") << QRect() << QSize(1024, 585);
    }
    void baseSize()
    {
        QFETCH(QRect, workArea);
        QFETCH(QSize, base);
        QCOMPARE(G::BaseSize(workArea), base);
    }

    void layout()
    {
        const G::Layout l = G::LayoutFor(QSize(1280, 731));
        // A margin of 2 on each side: 1280 - 4 = 1276 and 731 - 4 = 727.
        QCOMPARE(l.background, QRect(2, 2, 1276, 727));
        // A QRect made from two points includes both of them, so rows 0 to 55 are 56 high.
        QCOMPARE(l.titleBar, QRect(QPoint(0, 0), QPoint(1276, 55)));
        QCOMPARE(l.titleBar.height(), 56);
        // Starts on row 55, the title bar's last row, so the two bands share one row. Rows 55 to
        // 93 make 39.
        QCOMPARE(l.tabBar, QRect(QPoint(0, 55), QPoint(1276, 93)));
        QCOMPARE(l.tabBar.height(), 39);
        // The page starts ten rows below the tab bar's last row and ends at 726, the last of the
        // background's 727 rows.
        QCOMPARE(l.page.top(), 103);
        QCOMPARE(l.page.bottom(), 726);
    }

    // Positions are taken in a 1024 x 585 window. Regions 1 to 4 are the corners, 5 to 8 the top,
    // bottom, left and right edges, 9 the inside and 0 the outside.
    void regions_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("region");
        QTest::addColumn<int>("cursor");
        QTest::newRow("(5,5) top-left") << QPoint(5, 5) << 1 << int(Qt::SizeFDiagCursor);
        // Corners reach deeper than edges: (7,7) is still a corner, while (5,300) further down is
        // already inside.
        QTest::newRow("(7,7) still the corner") << QPoint(7, 7) << 1 << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom-right") << QPoint(1020, 580) << 2 << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom-left") << QPoint(3, 580) << 3 << int(Qt::SizeBDiagCursor);
        QTest::newRow("top-right") << QPoint(1020, 3) << 4 << int(Qt::SizeBDiagCursor);
        QTest::newRow("top edge") << QPoint(500, 2) << 5 << int(Qt::SizeVerCursor);
        // 583 is 585 - 2, the counterpart of row 2 at the top.
        QTest::newRow("bottom edge") << QPoint(500, 583) << 6 << int(Qt::SizeVerCursor);
        QTest::newRow("(1,300) left edge") << QPoint(1, 300) << 7 << int(Qt::SizeHorCursor);
        QTest::newRow("right edge") << QPoint(1022, 300) << 8 << int(Qt::SizeHorCursor);
        QTest::newRow("(5,300) edges are 2 deep") << QPoint(5, 300) << 9 << int(Qt::ArrowCursor);
        QTest::newRow("(500,3) just below the top edge") << QPoint(500, 3) << 9 << int(Qt::ArrowCursor);
        // A point beyond an edge counts as that edge, so x = 1030 in a window 1024 wide is still
        // region 8.
        QTest::newRow("outside, right") << QPoint(1030, 300) << 8 << int(Qt::SizeHorCursor);
        QTest::newRow("outside, below the window") << QPoint(500, 600) << 6 << int(Qt::SizeVerCursor);
    }
    void regions()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, region);
        QFETCH(int, cursor);
        QCOMPARE(int(G::RegionAt(pos, QSize(1024, 585))), region);
        QCOMPARE(int(G::CursorFor(region)), cursor);
    }

    void outsideIsRegionZero()
    {
        // Negative positions sit in the corner tests first; a window smaller than the corner
        // depth has every inside point on an edge. Outside is only reachable past 9's test.
        QCOMPARE(int(G::RegionAt(QPoint(-20, 300), QSize(1024, 585))), 7);
        // With an empty size the point lies beyond both the right and the bottom side, which makes
        // it the bottom-right corner.
        QCOMPARE(int(G::RegionAt(QPoint(300, 300), QSize(0, 0))), 2);
    }

    void drags_data()
    {
        // A 1280 x 731 window at (100, 100) on a 1920 x 1040 work area, base 1280 x 731.
        QTest::addColumn<int>("region");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("expected");
        // QRect's right and bottom are the last pixels inside, so here they are 100 + 1280 - 1 =
        // 1379 and 100 + 731 - 1 = 830.
        const QRect g(100, 100, 1280, 731);
        // The new left is 51 - 1 = 50 and the right stays at 1379, which gives a width of 1330.
        // The pointer's vertical movement is ignored.
        QTest::newRow("left edge outwards") << 7 << QPoint(1, 300) << QPoint(51, 400) << QRect(50, 100, 1330, 731);
        // A left of 300 would leave a width of 1080, under the base. The left stops at 1379 - 1280
        // = 99, and as both end pixels count, the width is 1281, one more than the base.
        QTest::newRow("left edge inwards stops at the base width")
            << 7 << QPoint(1, 300) << QPoint(301, 400) << QRect(QPoint(g.right() - 1280, 100), g.bottomRight());
        // The right and bottom edges may go below the base size, down to 1024 x 585, unlike the
        // left and top edges. Here the pointer asks for 900 - 100 + 1 = 801.
        QTest::newRow("right edge inwards goes down to 1024")
            << 8 << QPoint(1279, 300) << QPoint(900, 400) << QRect(100, 100, 1024, 731);
        QTest::newRow("right edge outwards") << 8 << QPoint(1279, 300) << QPoint(1479, 400) << QRect(100, 100, 1380, 731);
        QTest::newRow("bottom edge up goes down to 585")
            << 6 << QPoint(300, 730) << QPoint(400, 500) << QRect(100, 100, 1280, 585);
        // The top would move to 399. It stops at 830 - 731 = 99, which gives a height of 732.
        QTest::newRow("top edge down stops at the base height")
            << 5 << QPoint(300, 1) << QPoint(400, 400) << QRect(QPoint(100, g.bottom() - 731), g.bottomRight());
        // At this corner the width also stops at the base, as 1281, and not at 1024 as it does for
        // the right edge alone.
        QTest::newRow("top-right corner down and left stops at base height and width")
            << 4 << QPoint(1278, 1) << QPoint(1200, 300)
            << QRect(QPoint(100, g.bottom() - 731), QSize(1281, 732));
        QTest::newRow("top-left corner out") << 1 << QPoint(1, 1) << QPoint(51, 61) << QRect(50, 60, 1330, 771);
        QTest::newRow("bottom-right corner out")
            << 2 << QPoint(1279, 730) << QPoint(1479, 930) << QRect(100, 100, 1380, 831);
        // The left stops at 99 while the bottom follows the pointer to 930, a height of 831.
        QTest::newRow("bottom-left in stops at the base width")
            << 3 << QPoint(1, 730) << QPoint(301, 930) << QRect(QPoint(g.right() - 1280, 100), QSize(1281, 831));
        // The pointer asks for a width of 2901. It is cut to the work area's 1920, and the
        // window's position stays.
        QTest::newRow("wider than the work area is bounded")
            << 8 << QPoint(1279, 300) << QPoint(3000, 400) << QRect(100, 100, 1920, 731);
        QTest::newRow("inside: no drag") << 9 << QPoint(300, 300) << QPoint(800, 800) << g;
        QTest::newRow("outside: no drag") << 0 << QPoint(300, 300) << QPoint(800, 800) << g;
    }
    void drags()
    {
        QFETCH(int, region);
        QFETCH(QPoint, press);
        QFETCH(QPoint, pointer);
        QFETCH(QRect, expected);
        const QRect g(100, 100, 1280, 731);
        // The distance from the press to the bottom-right pixel, so that the edge keeps its offset
        // from the pointer instead of jumping to it. A press at (1278,1) gives (1,729).
        const QPoint toBottomRight = QRect(QPoint(0, 0), g.size()).bottomRight() - press;
        const QRect r = G::DragRect(region, g, pointer, press, toBottomRight, QSize(1920, 1040), QSize(1280, 731));
        QCOMPARE(r, expected);
    }

    // Position and size may each differ from the work area by one pixel; two pixels are too many.
    void fillsWorkArea_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<bool>("fills");
        const QRect a(0, 0, 1920, 1040);
        QTest::newRow("exact") << a << true;
        QTest::newRow("one pixel short and off") << QRect(1, 1, 1919, 1039) << true;
        QTest::newRow("one pixel out") << QRect(-1, -1, 1920, 1040) << true;
        QTest::newRow("two pixels narrower") << QRect(0, 0, 1918, 1040) << false;
        QTest::newRow("two pixels off") << QRect(2, 0, 1920, 1040) << false;
        QTest::newRow("base size") << QRect(100, 100, 1280, 731) << false;
    }
    void fillsWorkArea()
    {
        QFETCH(QRect, window);
        QFETCH(bool, fills);
        QRect normal;
        QCOMPARE(G::FillsWorkArea(QRect(0, 0, 1920, 1040), window, &normal), fills);
        // The normal geometry is 1024 x 585 around the work area's centre. QRect puts that centre
        // at (959,519), so the corner is 959 - 512 = 447 and 519 - 292 = 227.
        if (fills)
            QCOMPARE(normal, QRect(447, 227, 1024, 585));
    }

    void disk_data()
    {
        // folder -> file system, file system -> free MiB (-1 a failed query)
        QTest::addColumn<QStringList>("systems");   // of capture, record, temp
        QTest::addColumn<QList<int>>("freeMiB");    // per file system "a", "b", "c"
        // A file system is asked once however many of the three folders lie on it, so this equals
        // the number of different systems in the row.
        QTest::addColumn<int>("queries");
        QTest::addColumn<bool>("recordFull");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<int>("failed");
        const QStringList one{"a", "a", "a"};
        // The limit is 200 MiB: this row and the one with 199 are short, exactly 200 is not.
        QTest::newRow("one file system at 150 MiB") << one << QList<int>{150, 0, 0} << 1 << true << true << 0;
        QTest::newRow("one file system at 200 MiB") << one << QList<int>{200, 0, 0} << 1 << false << false << 0;
        QTest::newRow("one file system at 199 MiB") << one << QList<int>{199, 0, 0} << 1 << true << true << 0;
        // Only the record folder's file system can set recordFull. A shortage on either of the
        // others just leads to a notice.
        QTest::newRow("only the temporary folder short")
            << QStringList{"a", "a", "b"} << QList<int>{5000, 100, 0} << 2 << false << true << 0;
        QTest::newRow("only the capture folder short")
            << QStringList{"a", "b", "b"} << QList<int>{10, 5000, 0} << 2 << false << true << 0;
        QTest::newRow("three file systems, record short")
            << QStringList{"a", "b", "c"} << QList<int>{5000, 10, 5000} << 3 << true << true << 0;
        // A volume that can't be measured counts as one without space, as everywhere.
        QTest::newRow("failed query counts as no space") << one << QList<int>{-1, 0, 0} << 1 << true << true << 1;
        QTest::newRow("record query fails")
            << QStringList{"a", "b", "c"} << QList<int>{5000, -1, 5000} << 3 << true << true << 1;
        // The failed query leads to a notice, but recording goes on because the record folder's
        // system has room.
        QTest::newRow("temp query fails") << QStringList{"a", "a", "c"} << QList<int>{5000, 0, -1} << 2 << false << true
                                          << 1;
    }
    void disk()
    {
        QFETCH(QStringList, systems);
        QFETCH(QList<int>, freeMiB);
        QFETCH(int, queries);
        QFETCH(bool, recordFull);
        QFETCH(bool, notify);
        QFETCH(int, failed);
        const MainFrameDiskCheck::Folders folders{"/data/cap", "/data/rec", "/data/tmp"};
        // The first map places each folder on a file system, the second gives that system's free
        // space.
        QMap<QString, QString> fs{{folders.capture, systems[0]}, {folders.record, systems[1]}, {folders.temp, systems[2]}};
        QMap<QString, int> mib{{"a", freeMiB[0]}, {"b", freeMiB[1]}, {"c", freeMiB[2]}};
        int asked = 0;
        MainFrameDiskCheck::Probes probes;
        probes.exists = [](const QString&) { return true; };
        probes.fileSystemOf = [&](const QString& f) { return fs.value(f); };
        probes.bytesAvailable = [&](const QString& f) -> qint64 {
            ++asked;
            const int m = mib.value(fs.value(f));
            // Adds one byte less than a MiB, so 199 becomes 200 MiB minus one byte and must still
            // count as short. The widening to qint64 comes before the multiplication, as 5000 MiB
            // would overflow an int.
            return m < 0 ? -1 : qint64(m) * 1048576 + 1048575;
        };
        const MainFrameDiskCheck::Result r = MainFrameDiskCheck::Run(folders, probes);
        QVERIFY(r.checked);
        QCOMPARE(asked, queries);
        QCOMPARE(r.queried.size(), queries);
        QCOMPARE(r.recordFull, recordFull);
        QCOMPARE(r.notify, notify);
        QCOMPARE(r.failed.size(), failed);
    }

    void diskMissingFolderSkips_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("checked");
        // A missing capture or record folder skips the whole check: nothing is queried and no
        // notice is given. Only the temporary folder may be absent.
        QTest::newRow("capture missing") << "/data/cap" << false;
        QTest::newRow("record missing") << "/data/rec" << false;
        QTest::newRow("temporary missing is still checked") << "/data/tmp" << true;
    }
    void diskMissingFolderSkips()
    {
        QFETCH(QString, missing);
        QFETCH(bool, checked);
        int asked = 0;
        MainFrameDiskCheck::Probes probes;
        probes.exists = [&](const QString& f) { return f != missing; };
        // All folders share one system, so a check that runs makes exactly one query.
        probes.fileSystemOf = [](const QString&) { return QStringLiteral("a"); };
        probes.bytesAvailable = [&](const QString&) -> qint64 {
            ++asked;
            // No free space at all, so a notice must follow whenever the check runs.
            return 0;
        };
        const auto r = MainFrameDiskCheck::Run({"/data/cap", "/data/rec", "/data/tmp"}, probes);
        QCOMPARE(r.checked, checked);
        QCOMPARE(asked, checked ? 1 : 0);
        QCOMPARE(r.notify, checked);
    }

    void deviceOfFollowsParents()
    {
        const QString here = MainFrameDiskCheck::DeviceOf(QDir::tempPath());
        QVERIFY(!here.isEmpty());
        // A path that does not exist takes the device of its nearest existing parent, so a folder
        // can be judged before it is created.
        QCOMPARE(MainFrameDiskCheck::DeviceOf(QDir::tempPath() + "/no/such/folder/below"), here);
        // An empty path has no parent to fall back on and gives an empty device.
        QCOMPARE(MainFrameDiskCheck::DeviceOf(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(MainFrameGeometryTest)
#include "MainFrameGeometryTest.moc"
