// The video-window grid: where the cells and their overlays go for each count, host and mode;
// selection and its signals; split counts and the grid/single-cell toggle; closed cells; the
// swap of two cells (the playing picture moves with its cell); which title bars show; and the
// pixels of the grid with its cells, outlines and bars.
#include <QWindow>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "Common/SliderLabel.h"
#include "VideoTestSupport.h"
#include "VideoWindow/GridLayout.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"
#include "VideoWindow/VideoBar.h"
#include "VideoWindow/VideoLimitedLabel.h"
#include "VideoWindow/VideoPtzLimit.h"
#include "VideoWindow/VideoRedAlarm.h"
#include "VideoWindow/VideoStatusLabel.h"

using namespace VideoTest;

namespace {

// Builds the event with both local and global positions and delivers it through sendEvent, so the
// handler has run by the time this returns and a test can check the result on the next line. The
// window system and its focus or hover state play no part.
void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, const QPoint& pos)
{
    // The held-button set must agree with the event type: a release reports no button held, a
    // press reports its own button, and a move sent with Qt::NoButton reports an empty set.
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// Sends the double-click event alone. A real double click is preceded by a press and a release, so
// nothing that hangs on the press, such as selecting the cell, happens here.
void DoubleClick(QWidget* w)
{
    SendMouse(w, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(5, 5));
}

// A grid shown at a size, with every cell closed (state 3).
std::unique_ptr<QVideoWindow> MakeGrid(int count, const QSize& size = QSize(800, 600))
{
    // With no parent the grid is a top-level window, owned by the returned pointer, so each test
    // destroys its own grid on leaving.
    auto grid = std::make_unique<QVideoWindow>(nullptr, count);
    grid->resize(size);
    // Goes over kMaxWnd cells and not just count, so that cells brought in by a later SetWndNum
    // are closed as well.
    for (int i = 0; i < QWndManager::kMaxWnd; ++i)
        grid->SetVideoState(i, 3);
    grid->show();
    return grid;
}

// Makes a one-colour picture in a format with four bytes per pixel; callers pass its bytesPerLine
// along with the raw bits.
QImage Frame(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

}  // namespace

// Each test builds its own grid with MakeGrid and reads the inner widgets through Manager(); the
// skin sandbox is the one thing they share. A slot whose name ends in _data fills the table for
// the slot of the same name without the ending, which then runs once per row.
class VideoGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // QSignalSpy keeps signal arguments as QVariants, so an enum carried by a signal has to be
        // known to the meta-type system before a spy records it.
        qRegisterMetaType<_ActiveType>();
        // Must come before the first grid is built: the pictures have to be on disk when a widget
        // first asks for them, because the picture cache keeps what it loaded.
        m_sandbox = MakeSkinSandbox();
    }

    // ---- Layout ----

    void layoutPlacesCellsAndOverlays_data()
    {
        // The values streamed into each row must follow the order and the exact types of these
        // columns, since QFETCH looks them up by name and checks the type.
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("host");
        QTest::addColumn<bool>("single");
        QTest::addColumn<int>("index");
        QTest::addColumn<QRect>("cell");
        QTest::addColumn<QRect>("bar");
        QTest::addColumn<QRect>("frame");  // alarm frame and PTZ marks
        // Neighbouring frames share one pixel line: window 0 ends at x 400, where window 3 begins.
        // A cell is its frame less one pixel on each side. The two-point QRect includes both
        // corners, so 1 to 399 is 399 wide, while the last column, 401 to 798, is 398 wide.
        QTest::newRow("4 over 800x600, window 0")
            << 4 << QSize(800, 600) << false << 0 << QRect(QPoint(1, 1), QPoint(399, 299))
            << QRect(1, 1, 399, 90) << QRect(QPoint(0, 0), QPoint(400, 300));
        QTest::newRow("4 over 800x600, window 3")
            << 4 << QSize(800, 600) << false << 3 << QRect(QPoint(401, 301), QPoint(798, 598))
            << QRect(401, 301, 398, 90) << QRect(QPoint(400, 300), QPoint(799, 599));
        // 900 / 3 gives steps of 300, and window 4 is the middle one, 300 to 600. At this count
        // the bar is 50 high instead of 90.
        QTest::newRow("9, small bars") << 9 << QSize(900, 900) << false << 4 << QRect(QPoint(301, 301), QPoint(599, 599))
                                       << QRect(301, 301, 299, 50) << QRect(QPoint(300, 300), QPoint(600, 600));
        // Window 0 covers two by two of the 300 pixel steps, so its frame runs from 0 to 600 both
        // ways.
        QTest::newRow("6, merged window 0") << 6 << QSize(900, 900) << false << 0
                                            << QRect(QPoint(1, 1), QPoint(599, 599)) << QRect(1, 1, 599, 50)
                                            << QRect(QPoint(0, 0), QPoint(600, 600));
        // Positions count row by row from 0 over four columns: 11 = 2 * 4 + 3, so row 2 and column
        // 3, which at 200 pixels a step starts at (600, 400). The right edge stops at 799, the
        // last pixel of the host.
        QTest::newRow("7, window 4 on position 11")
            << 7 << QSize(800, 800) << false << 4 << QRect(QPoint(601, 401), QPoint(798, 599))
            << QRect(601, 401, 198, 50) << QRect(QPoint(600, 400), QPoint(799, 600));
        // Five columns here: 19 = 3 * 5 + 4, so row 3 and column 4, starting at (800, 600) with
        // steps of 200.
        QTest::newRow("10, window 4 on position 19")
            << 10 << QSize(1000, 1000) << false << 4 << QRect(QPoint(801, 601), QPoint(998, 799))
            << QRect(801, 601, 198, 50) << QRect(QPoint(800, 600), QPoint(999, 800));
        QTest::newRow("13, window 5 on columns 2-3, rows 2-3")
            << 13 << QSize(1000, 1000) << false << 5 << QRect(QPoint(401, 401), QPoint(799, 799))
            << QRect(401, 401, 399, 50) << QRect(QPoint(400, 400), QPoint(800, 800));
        // A window at or past the count is not hidden by the layout but parked: cell, bar and
        // frame all shrink to one pixel at the origin.
        QTest::newRow("4, parked window 4") << 4 << QSize(800, 600) << false << 4 << QRect(0, 0, 1, 1)
                                            << QRect(0, 0, 1, 1) << QRect(0, 0, 1, 1);
        // The maximised cell takes the whole host less the one-pixel border, and its bar keeps the
        // height that belongs to the count of 4.
        QTest::newRow("single cell 2 of 4") << 4 << QSize(800, 600) << true << 2
                                            << QRect(QPoint(1, 1), QPoint(798, 598)) << QRect(1, 1, 798, 90)
                                            << QRect(0, 0, 800, 600);
        QTest::newRow("single cell, others parked") << 4 << QSize(800, 600) << true << 0 << QRect(0, 0, 1, 1)
                                                    << QRect(0, 0, 1, 1) << QRect(0, 0, 1, 1);
    }
    void layoutPlacesCellsAndOverlays()
    {
        QFETCH(int, count);
        QFETCH(QSize, host);
        QFETCH(bool, single);
        QFETCH(int, index);
        QFETCH(QRect, cell);
        QFETCH(QRect, bar);
        QFETCH(QRect, frame);
        auto grid = MakeGrid(count, host);
        // The selection has to be made first: single-cell mode shows the selected cell and ignores
        // later calls to SetSelectedWnd.
        if (single) {
            grid->SetSelectedWnd(2);
            grid->SetMultiWnd(false);
            QVERIFY(!grid->IsMultiWnd());
        }
        QWndManager* m = grid->Manager();
        QCOMPARE(m->Cell(index)->geometry(), cell);
        QCOMPARE(m->Bar(index)->geometry(), bar);
        QCOMPARE(m->RedAlarm(index)->geometry(), frame);
        QCOMPARE(m->PtzLimit(index)->geometry(), frame);
        QRect r;
        // The result depends on the count alone. A parked cell below the count, as in the last
        // row, still succeeds and reports its one-pixel rectangle; past the count the call fails
        // and the rectangle is empty, although the widget itself measures 1 by 1.
        QCOMPARE(grid->GetWndRect(index, r), index < count);
        QCOMPARE(r, index < count ? cell : QRect(0, 0, 0, 0));
        // Every overlay is a child of the grid, its labels children of their bar.
        QCOMPARE(m->Bar(index)->parentWidget(), grid.get());
        QCOMPARE(m->StatusLabel(index)->parentWidget(), m->Bar(index));
        QVERIFY(!m->ZoomSlider(index)->isWindow());
    }

    void cellsWithoutAPatternOrRoomAreEmpty_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("host");
        QTest::newRow("count 2") << 2 << QSize(800, 600);
        QTest::newRow("count 12") << 12 << QSize(800, 600);
        // Taking one pixel off each side leaves nothing of a span two pixels wide: 0 to 1 becomes
        // 1 to 0, a width of 0, which QRect counts as empty.
        QTest::newRow("4 over a 3 pixel wide host") << 4 << QSize(3, 600);
    }
    void cellsWithoutAPatternOrRoomAreEmpty()
    {
        QFETCH(int, count);
        QFETCH(QSize, host);
        auto grid = MakeGrid(count, host);
        for (int i = 0; i < count; ++i)
            QVERIFY2(grid->Manager()->Cell(i)->geometry().isEmpty(), qPrintable(QString::number(i)));
    }

    void sliderAndBadgeFollowTheSelectedWindow()
    {
        auto grid = MakeGrid(4);
        grid->SetOverlayEnable(true);
        grid->SetSelectedWnd(3);
        grid->ShowZoomSlider(3, true);
        QWndManager* m = grid->Manager();
        // The expected places come from the same GridLayout functions for the known host size, so
        // this test checks that the widgets follow the layout, not the layout's own numbers.
        const QRect window3 = GridLayout::WindowRect(QRect(0, 0, 800, 600), 4, 3);
        const QRect expected = GridLayout::ZoomSliderRect(window3, 4, true);
        QCOMPARE(m->ZoomSlider(3)->geometry(), expected);
        QVERIFY(!m->ZoomSlider(3)->isHidden());
        // Asking for the slider of one cell takes away the slider shown for another.
        grid->ShowZoomSlider(1, true);
        QVERIFY(m->ZoomSlider(3)->isHidden());
        grid->ShowZoomSlider(1, false);
        QVERIFY(m->ZoomSlider(1)->isHidden());

        // The first time is later than the second here, the case in which the badge is placed;
        // with the two the other way round, 1000 and 2000 below, it is hidden.
        grid->SetLimitedTime(2, 2000000000, 1000000000);
        const QRect window2 = GridLayout::WindowRect(QRect(0, 0, 800, 600), 4, 2);
        // The badge sits in the lower left corner of the frame. Window 2 spans y 300 to 599, so
        // the top of the badge is 599 less its height, and x is 1.
        QCOMPARE(m->LimitedBadge(2)->pos(), QPoint(window2.left() + 1, window2.bottom() - m->LimitedBadge(2)->height()));
        grid->SetLimitedTime(2, 1000, 2000);
        QVERIFY(m->LimitedBadge(2)->isHidden());
    }

    // ---- Selection, counts and modes ----

    void selectionSignals()
    {
        auto grid = MakeGrid(4);
        // The spies are attached after MakeGrid, so signals sent while the grid is built and shown
        // are not counted.
        QSignalSpy changed(grid.get(), &QVideoWindow::SignalSelWndChanged);
        QSignalSpy pressed(grid.get(), &QVideoWindow::sgnMousePressEvent);
        QWndManager* m = grid->Manager();

        SendMouse(m->Cell(2), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(20, 20));
        QCOMPARE(grid->GetSelectedWnd(), 2);
        QCOMPARE(changed.count(), 2);  // the selection, then the press itself
        QCOMPARE(pressed.count(), 1);
        // The press was at (20, 20), yet the signal carries the cell index followed by two zeros;
        // listeners cannot take a position from it.
        QCOMPARE(pressed.at(0), (QList<QVariant>{2, 0, 0}));

        changed.clear();
        grid->SetSelectedWnd(2);
        // Selecting the cell that is already selected still sends the signal.
        QCOMPARE(changed.count(), 1);
        grid->SetSelectedWnd(4);  // outside the count
        grid->SetSelectedWnd(-1);
        QCOMPARE(changed.count(), 1);
        // From 2 the next is 3, the last of four, and the one after wraps round to 0.
        grid->SelectNextWnd();
        QCOMPARE(grid->GetSelectedWnd(), 3);
        grid->SelectNextWnd();
        QCOMPARE(grid->GetSelectedWnd(), 0);

        // Single-cell mode keeps the selection.
        grid->SetMultiWnd(false);
        // Cleared after the mode switch, so the count of 0 below speaks only for the two selection
        // calls, both of which are ignored in single-cell mode.
        changed.clear();
        grid->SetSelectedWnd(1);
        grid->SelectNextWnd();
        QCOMPARE(grid->GetSelectedWnd(), 0);
        QCOMPARE(changed.count(), 0);
    }

    void splitCountsAndTheToggle()
    {
        auto grid = MakeGrid(4);
        QSignalSpy dbl(grid.get(), &QVideoWindow::sgnDBClick);
        QSignalSpy resized(grid.get(), &QVideoWindow::sgnWndReSize);
        QWndManager* m = grid->Manager();
        grid->SetSelectedWnd(1);

        DoubleClick(m->Cell(1));
        QVERIFY(!grid->IsMultiWnd());
        QVERIFY(m->Bar(1)->IsBigSkin());
        QCOMPARE(dbl.count(), 1);
        QCOMPARE(m->Cell(1)->geometry(), QRect(QPoint(1, 1), QPoint(798, 598)));

        // Out-of-range counts only bring the grid back to grid mode.
        grid->SetWndNum(26);
        QVERIFY(grid->IsMultiWnd());
        // Leaving single-cell mode through SetWndNum sends the same signal as a double click. The
        // call with -1 finds the grid already in grid mode and sends nothing, so the count stays
        // at 2.
        QCOMPARE(dbl.count(), 2);
        QCOMPARE(grid->GetWndNum(), 4);
        QCOMPARE(grid->GetSelectedWnd(), 1);
        grid->SetWndNum(-1);
        QCOMPARE(grid->GetWndNum(), 4);
        QCOMPARE(dbl.count(), 2);

        // The same count lays out again and keeps the selection.
        resized.clear();
        grid->SetWndNum(4);
        QCOMPARE(resized.count(), 1);
        // -1 stands for the grid as a whole; a change to one cell reports that cell's index, as
        // drawRectsAndScaleModes shows.
        QCOMPARE(resized.at(0).at(0).toInt(), -1);
        QCOMPARE(grid->GetSelectedWnd(), 1);

        // 4 -> 9 -> 4 switches every bar's skin and selects cell 0.
        grid->SetWndNum(9);
        // A new count resets the selection to 0, unlike the repeated count above, which kept cell
        // 1.
        QCOMPARE(grid->GetSelectedWnd(), 0);
        for (int i = 0; i < QWndManager::kMaxWnd; ++i)
            QVERIFY(!m->Bar(i)->IsBigSkin());
        grid->SetWndNum(4);
        for (int i = 0; i < QWndManager::kMaxWnd; ++i)
            QVERIFY(m->Bar(i)->IsBigSkin());

        // A one-cell grid ignores double clicks, as does a grid that may not maximise.
        grid->SetWndNum(1);
        dbl.clear();
        DoubleClick(m->Cell(0));
        QVERIFY(grid->IsMultiWnd());
        grid->SetWndNum(4);
        grid->SetMaximizeEnable(false);
        DoubleClick(m->Cell(0));
        // The second way into the toggle: a double click on a title bar reaches the manager
        // through this slot, and it must respect the maximise setting just as the cell does.
        m->OnVideoBarDoubleClicked();
        QVERIFY(grid->IsMultiWnd());
        QCOMPARE(dbl.count(), 0);
    }

    void emptyWindowsFromAStart()
    {
        auto grid = MakeGrid(9);
        for (int i = 0; i < 9; ++i)
            grid->SetVideoState(i, (i == 1 || i == 4 || i == 7) ? 3 : 1);
        // The 99 put in beforehand shows that GetEmptyWnds appends and does not clear; a caller
        // that wants a fresh list must empty it first.
        std::vector<int> empty{99};
        grid->GetEmptyWnds(empty, 3);
        // The search starts at cell 3 and wraps round: it meets 4 and 7, then 1 from the
        // beginning.
        QCOMPARE(empty, (std::vector<int>{99, 4, 7, 1}));
        empty.clear();
        grid->GetEmptyWnds(empty, 0);
        QCOMPARE(empty, (std::vector<int>{1, 4, 7}));
        QCOMPARE(grid->GetVideoState(25), -1);
        // Starts at a value other than the expected 1, so the check proves that the call writes a
        // mode even for an index outside the grid.
        int mode = 0;
        grid->GetWndScaleMode(-1, mode);
        QCOMPARE(mode, 1);
        QCOMPARE(grid->GetWndHandle(25), nullptr);
    }

    void swapMovesTheCellWithItsPicture()
    {
        auto grid = MakeGrid(4);
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        QWndManager* m = grid->Manager();
        // Both indexes must lie within the current count of 4; otherwise the call returns -1, and
        // on success 0.
        QCOMPARE(grid->SwapWnd(0, 4), -1);
        QCOMPARE(grid->SwapWnd(-1, 0), -1);

        // These pointers are taken before the swap, to tell moved objects from objects that stayed
        // and merely took over new contents.
        QSinglePlayMnger* cell0 = m->Cell(0);
        VideoBar* bar0 = m->Bar(0);
        VideoLimitedLabel* badge0 = m->LimitedBadge(0);
        VideoPtzLimit* ptz0 = m->PtzLimit(0);
        void* handle0 = grid->GetWndHandle(0);
        const QRect rect2 = m->Cell(2)->geometry();

        // Cell 0 plays a red picture.
        grid->SetVideoState(0, 1);
        grid->SetWndUpdatesEnabled(0, false);
        // The frame has exactly the size of the draw widget, so it needs no scaling and its colour
        // can be compared exactly.
        const QImage red = Frame(cell0->GetDrawWnd()->size(), QColor(230, 20, 20));
        // The handle is a void pointer, and a static_cast from void does not adjust the address.
        // It is right only while the handle is made from a pointer to this very sink type.
        static_cast<ZROpenSDK_VideoSink*>(handle0)->OnFrame(red.constBits(), red.width(), red.height(),
                                                            red.bytesPerLine());

        QCOMPARE(grid->SwapWnd(0, 2), 0);
        QCOMPARE(m->Cell(2), cell0);
        QCOMPARE(cell0->GetIndex(), 2);
        QCOMPARE(cell0->geometry(), rect2);
        QCOMPARE(grid->GetWndHandle(2), handle0);
        QCOMPARE(m->Bar(2), bar0);
        QCOMPARE(bar0->WindowIndex(), 2);
        QCOMPARE(m->StatusLabel(2)->WindowIndex(), 2);
        QCOMPARE(m->PtzLimit(2), ptz0);
        QCOMPARE(ptz0->WindowIndex(), 0);  // keeps the index given at construction
        QCOMPARE(m->LimitedBadge(0), badge0);  // badges stay
        // The selection goes to the second index of the swap, where the moved cell now is.
        QCOMPARE(grid->GetSelectedWnd(), 2);

        const QImage shot = grid->grab().toImage();
        const auto isRed = [](const QColor& c) { return c == QColor(230, 20, 20); };
        // The rectangle is 399 by 298, or 118902 pixels, so more than 107011 must be red; the
        // remaining tenth leaves room for anything drawn over the picture.
        QVERIFY(CountPixels(shot, rect2, isRed) > rect2.width() * rect2.height() * 9 / 10);
        QCOMPARE(CountPixels(shot, m->Cell(0)->geometry(), isRed), 0);
        SaveShot(grid.get(), "grid-swapped");
    }

    void drawRectsAndScaleModes()
    {
        auto grid = MakeGrid(4);
        QSignalSpy resized(grid.get(), &QVideoWindow::sgnWndReSize);
        // The resize signal goes out only when the drawn rectangle really changes, which is why
        // repeating the same mode below adds nothing.
        grid->SetWndScaleMode(1, 7, 0, 0);
        QCOMPARE(resized.count(), 1);
        QCOMPARE(resized.at(0).at(0).toInt(), 1);
        grid->SetWndScaleMode(1, 7, 0, 0);  // nothing moved
        QCOMPARE(resized.count(), 1);
        QRect draw;
        QVERIFY(grid->GetWndDrawRect(1, draw));
        // In this mode the picture keeps the full cell width of 398 but only 223 of the 299 rows,
        // starting at the top edge of the cell. Mode 1 below fills all 299.
        QCOMPARE(draw, QRect(401, 1, 398, 223));
        QRect global;
        QVERIFY(grid->GetWndGlobalDrawRect(1, global));
        // Only the size is compared, because the position on the screen depends on where the
        // window system puts the window.
        QCOMPARE(global.size(), QSize(398, 223));
        QVERIFY(!grid->GetWndGlobalDrawRect(4, global));
        grid->SetAllWndScaleMode(1);
        QCOMPARE(resized.last().at(0).toInt(), -1);
        QVERIFY(grid->GetWndDrawRect(1, draw));
        QCOMPARE(draw.size(), QSize(398, 299));
    }

    // ---- Cell reports ----

    void cellReportsBecomeGridSignals()
    {
        auto grid = MakeGrid(4);
        QWndManager* m = grid->Manager();
        QSignalSpy drops(grid.get(), &QVideoWindow::sgnAcceptDropEvent);
        QSignalSpy wheel(grid.get(), &QVideoWindow::sgnOnMouseWheel);
        QSignalSpy order(grid.get(), &QVideoWindow::sgnChangeWndOrder);
        QSignalSpy video(grid.get(), &QVideoWindow::SignalVideoEvent);
        QSignalSpy other(grid.get(), &QVideoWindow::sgnSingleWindowEvent);
        QSignalSpy range(grid.get(), &QVideoWindow::sgnRangeSelect);
        QSignalSpy enter(grid.get(), &QVideoWindow::sgnEnterEvent);

        const QByteArray bytes = QByteArray::fromHex("000000000000002a");
        // The reports are handed straight to the manager's slot in place of real input. The type
        // of the last argument goes with the kind of report: bytes, a number, a point or a
        // rectangle.
        m->on_child_active(m->Cell(3), ActiveChannelDrop, bytes);
        QCOMPARE(drops.count(), 1);
        QCOMPARE(drops.at(0).at(0).toByteArray(), bytes);
        // The second argument is the length of the data, 8 bytes here, zero bytes included; the
        // drop also selects the cell it landed on.
        QCOMPARE(drops.at(0).at(1).toInt(), 8);
        QCOMPARE(grid->GetSelectedWnd(), 3);
        m->on_child_active(m->Cell(1), ActiveCellDrop, QByteArray("1,2"));
        QCOMPARE(drops.count(), 1);  // logged and dropped
        m->on_child_active(m->Cell(1), ActiveWheel, -2);
        QCOMPARE(wheel.at(0), (QList<QVariant>{1, -2}));
        m->on_child_active(m->Cell(1), ActiveReorder, QPoint(2, 3));
        // The point is taken apart into two cell indexes, and the index of the reporting cell is
        // not passed on.
        QCOMPARE(order.at(0), (QList<QVariant>{2, 3}));
        m->on_child_active(m->Cell(2), ActiveVideoEvent, 15);
        QCOMPARE(video.at(0), (QList<QVariant>{2, 15}));
        m->on_child_active(m->Cell(2), ActiveDragMove, QPoint(4, 5));
        QCOMPARE(other.count(), 1);
        QCOMPARE(other.at(0).at(2).toPoint(), QPoint(4, 5));
        m->on_child_active(m->Cell(2), ActiveRangeSelectEx, QRect(QPoint(1, 2), QPoint(3, 4)));
        // The last four values are the corners as left, top, right and bottom, not a position and
        // a size: the width of this rectangle would be 3 as well, but its height would be 3 and
        // not 4.
        QCOMPARE(range.at(0), (QList<QVariant>{0x102, 1, 2, 3, 4}));
        // A report without a cell is dropped, so the wheel count stays at 1.
        m->on_child_active(nullptr, ActiveWheel, 1);
        QCOMPARE(wheel.count(), 1);

        m->on_child_active(m->Cell(1), ActiveDragEnter, 0);
        QVERIFY(m->IsDragging());
        // A plain enter ends the drag state that the drag enter began, and records the cell as
        // hovered.
        m->on_child_active(m->Cell(1), ActiveEnter, 0);
        QVERIFY(!m->IsDragging());
        QCOMPARE(m->GetHoveredWnd(), 1);
        QCOMPARE(enter.count(), 1);
    }

    // A title scrolls from the first time its cell is selected or hovered; selecting or hovering
    // another cell, or leaving it, does not stop it.
    void titlesScrollOnceSelectedOrHovered()
    {
        auto grid = MakeGrid(4);
        QWndManager* m = grid->Manager();
        QVERIFY(!m->Bar(1)->IsTitleScrolling());
        grid->SetSelectedWnd(1);
        QVERIFY(m->Bar(1)->IsTitleScrolling());
        m->on_child_active(m->Cell(2), ActiveEnter, 0);
        QVERIFY(m->Bar(2)->IsTitleScrolling());
        m->on_child_active(m->Cell(3), ActiveEnter, 0);
        QVERIFY(m->Bar(2)->IsTitleScrolling());
        QVERIFY(m->Bar(3)->IsTitleScrolling());
        grid->SetSelectedWnd(3);
        QVERIFY(m->Bar(1)->IsTitleScrolling());
        // Cell 3 is left here and loses the selection on the next line, so neither reason to
        // scroll remains, and its title must scroll on all the same.
        m->on_child_active(m->Cell(3), ActiveLeave, 0);
        grid->SetSelectedWnd(0);
        QVERIFY(m->Bar(3)->IsTitleScrolling());
        QVERIFY(m->Bar(0)->IsTitleScrolling());
    }

    // ---- Title bars ----

    void showWndBar_data()
    {
        QTest::addColumn<bool>("overlays");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("busyOther");  // cell 2 records
        QTest::addColumn<bool>("talkOther");  // cell 2 talks
        QTest::addColumn<bool>("single");
        QTest::addColumn<int>("hovered");     // bar under the mouse, -1 for none
        QTest::addColumn<bool>("shown1");
        QTest::addColumn<bool>("shown2");
        QTest::addColumn<bool>("kept1");      // after the bars are hidden again
        QTest::addColumn<bool>("kept2");
        // With overlays off no bar may show, even though the stream is on and the other cell
        // records.
        QTest::newRow("overlays off")
            << false << true << true << false << false << -1 << false << false << false << false;
        QTest::newRow("stream off")
            << true << false << false << false << false << -1 << false << false << false << false;
        // The bar of cell 2 is enabled in every row; being enabled is not enough when another
        // cell's bar is asked for.
        QTest::newRow("on, other idle")
            << true << true << false << false << false << -1 << true << false << false << false;
        // ShowWndBar(1) brings up bar 1 and also bar 2, because cell 2 records. HideWndBars then
        // takes bar 1 away and leaves bar 2.
        QTest::newRow("on, other records")
            << true << true << true << false << false << -1 << true << true << false << true;
        QTest::newRow("on, other talks")
            << true << true << false << true << false << -1 << true << true << false << true;
        // The bar under the mouse stays while the others hide.
        QTest::newRow("on, hovered bar")
            << true << true << false << false << false << 1 << true << false << true << false;
        QTest::newRow("stream off, hovered bar")
            << true << false << false << false << false << 1 << false << false << false << false;
        // With one cell maximised, a busy bar of another cell shows only under the mouse.
        QTest::newRow("single, other records")
            << true << true << true << false << true << -1 << true << false << false << false;
        QTest::newRow("single, other records, hovered")
            << true << true << true << false << true << 2 << true << true << false << true;
    }
    void showWndBar()
    {
        QFETCH(bool, overlays);
        QFETCH(bool, on);
        QFETCH(bool, busyOther);
        QFETCH(bool, talkOther);
        QFETCH(bool, single);
        QFETCH(int, hovered);
        QFETCH(bool, shown1);
        QFETCH(bool, shown2);
        QFETCH(bool, kept1);
        QFETCH(bool, kept2);
        auto grid = MakeGrid(4);
        QWndManager* m = grid->Manager();
        grid->SetOverlayEnable(overlays);
        grid->SetBarEnable(1, on);
        // Enabled in every row, so that the visibility of bar 2 turns only on recording, talking,
        // the mode and the mouse.
        grid->SetBarEnable(2, true);
        grid->SetRecordStatus(2, busyOther);
        grid->SetTalkStatus(2, talkOther);
        if (single)
            grid->SetMultiWnd(false);
        if (hovered >= 0) {
            // sendEvent reaches the bar even while it is hidden, so it can be marked as hovered
            // before ShowWndBar decides what to show.
            SendMouse(m->Bar(hovered), QEvent::MouseMove, Qt::NoButton, QPoint(60, 10));
            QVERIFY(m->Bar(hovered)->IsHovered());
        }
        grid->ShowWndBar(1);
        // isHidden tells whether the bar itself was hidden, whatever the state of the window
        // around it, so the check does not depend on the grid being exposed.
        QCOMPARE(!m->Bar(1)->isHidden(), shown1);
        QCOMPARE(!m->Bar(2)->isHidden(), shown2);
        // Cell 2 is parked while cell 0 fills the grid, and its status label with it.
        QCOMPARE(!m->StatusLabel(2)->isHidden(), (busyOther || talkOther) && !single);
        // With the stream on, the hidden flag is cleared even in the row with overlays off, where
        // no bar appears: the flag records the request, not what is seen. With the stream off
        // nothing is claimed.
        QVERIFY(!m->IsBarsHidden() || !on);

        grid->HideWndBars();
        QVERIFY(m->IsBarsHidden());
        QCOMPARE(!m->Bar(1)->isHidden(), kept1);
        // A recording or talking bar stays in grid mode when the mouse leaves the grid.
        QCOMPARE(!m->Bar(2)->isHidden(), kept2);
    }

    void busyBarsInSingleCellMode()
    {
        auto grid = MakeGrid(4);
        QWndManager* m = grid->Manager();
        grid->SetOverlayEnable(true);
        for (int i : {0, 2}) {
            grid->SetBarEnable(i, true);
            grid->SetRecordStatus(i, true);
        }
        // Cell 0 is selected before the mode changes, so it is the one maximised; cell 2 records
        // too but is parked.
        grid->SetSelectedWnd(0);
        grid->SetMultiWnd(false);
        grid->HideWndBars();
        QVERIFY(!m->Bar(0)->isHidden());  // the selected one stays
        QVERIFY(m->Bar(2)->isHidden());
        // Turning the stream off hides the bar and clears its status label.
        grid->SetBarEnable(0, false);
        QVERIFY(m->Bar(0)->isHidden());
        QVERIFY(!m->StatusLabel(0)->IsRecording());
        QVERIFY(m->StatusLabel(0)->isHidden());
    }

    void bitrateLabelPlacement()
    {
        auto grid = MakeGrid(4);
        QWndManager* m = grid->Manager();
        grid->SetOverlayEnable(true);
        grid->SetBarEnable(1, true);
        grid->ShowWndBar(1);
        m->OnVideoBarBitrateClicked(1);
        // reinterpret_cast does not adjust the address, so this holds only while the QWidget part
        // lies at the very start of the label object.
        QWidget* label = reinterpret_cast<QWidget*>(m->BitrateLabel(1));
        QVERIFY(!label->isHidden());
        QCOMPARE(label->pos(), QPoint(m->Bar(1)->width() - 100, 25));
        grid->ReLayout();
        // The first click places the label 100 pixels from the right end of the bar and a new
        // layout places it 140 from it: for a bar 398 wide, x is 298 and then 258. The next click
        // hides the label again.
        QCOMPARE(label->pos(), QPoint(m->Bar(1)->width() - 140, 25));
        m->OnVideoBarBitrateClicked(1);
        QVERIFY(label->isHidden());
    }

    // ---- Pixels ----

    void gridShowsCellsOutlinesAndBars()
    {
        auto grid = MakeGrid(4);
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        grid->SetOverlayEnable(true);
        grid->SetSelectedWnd(3);
        grid->SetBarEnable(0, true);
        grid->SetBarTitle(0, "Gate", false);
        grid->ShowWndBar(0);
        const QImage shot = grid->grab().toImage();
        SaveShot(grid.get(), "grid-4");
        // Each closed cell shows the logo.
        for (int i = 0; i < 4; ++i) {
            const QRect cell = grid->Manager()->Cell(i)->geometry();
            // The sandbox logo has 160 * 60 = 9600 pixels; asking for only 1000 allows for scaling
            // and for a bar lying over part of it.
            QVERIFY2(CountPixels(shot, cell, [](const QColor& c) { return c == LogoColour(); }) > 1000,
                     qPrintable(QString::number(i)));
        }
        // The selection outline around window 3, the plain outline elsewhere.
        QCOMPARE(shot.pixelColor(600, 300), QColor(17, 70, 255));
        // Both samples lie on frame lines, outside the cells. The line at y 300 is shared by
        // windows 1 and 3, and there the colour of the selected window has to win; y 0 is the top
        // line of window 0.
        QCOMPARE(shot.pixelColor(200, 0), QColor(152, 153, 148));
        // The bar of cell 0 over its top band.
        QVERIFY(CountPixels(shot, QRect(1, 1, 399, 90), [](const QColor& c) { return c == BigBarColour(); }) > 10000);
        // The band of cell 0 has 399 * 90 = 35910 pixels, of which 10000 is a low bar that leaves
        // room for the title. The bar of cell 1 was not enabled, so not one pixel of its colour
        // may appear.
        QCOMPARE(CountPixels(shot, QRect(401, 1, 398, 90), [](const QColor& c) { return c == BigBarColour(); }), 0);
    }

    void spontaneousCloseOfTheGridWindowIsIgnored()
    {
        auto grid = MakeGrid(4);
        // The native window behind windowHandle() exists only once the grid has been shown, and
        // the calls below need it.
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        // A close from the window system is refused; the program's own close goes through.
        QVERIFY(!grid->windowHandle()->close());
        QVERIFY(grid->isVisible());
        QVERIFY(grid->close());
        QVERIFY(!grid->isVisible());
    }

private:
    // Kept for the whole life of the test object, so the skin files outlast the grids, which are
    // local to their tests.
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

// Supplies main with the application object and runs the slots. The moc file has to be included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(VideoGridTest)
#include "VideoGridTest.moc"
