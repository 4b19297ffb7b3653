// The render surface as the media SDK's sink: the newest picture wins, repaints are coalesced
// while the GUI thread is busy (each surface on its own, or batched by a shared pacer), the
// size answered to players follows the widget, the own look drops the kept picture, and the
// source region (digital zoom) the players read, set through the grid for one cell.
#include <QCoreApplication>
#include <QGridLayout>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/RepaintPacer.h"

namespace {

// The colour that codes frame `n` of surface `cell`.
QRgb FrameColour(int cell, int n)
{
    return qRgb(n & 0xff, (n >> 8) & 0xff, cell);
}

// A BGRA picture of one colour, as the SDK hands it over, with the given stride.
std::vector<uint8_t> Picture(int w, int h, int stride, QRgb colour)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(stride) * h, 0x5a);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = bytes.data() + static_cast<size_t>(y) * stride + x * 4;
            p[0] = static_cast<uint8_t>(qBlue(colour));
            p[1] = static_cast<uint8_t>(qGreen(colour));
            p[2] = static_cast<uint8_t>(qRed(colour));
            p[3] = 255;
        }
    }
    return bytes;
}

// Runs what the event loop has: posted calls, then the repaints they asked for.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

QRgb CentreOf(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

}  // namespace

class SinkSurfaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void manyProducersWhileTheGuiThreadIsBlocked_data()
    {
        QTest::addColumn<bool>("paced");
        QTest::newRow("each surface posts its own repaint") << false;
        QTest::newRow("a pacer shared by the surfaces") << true;
    }
    void manyProducersWhileTheGuiThreadIsBlocked()
    {
        QFETCH(bool, paced);
        constexpr int kCells = 25;
        constexpr int kFrames = 40;
        // An interval far beyond the test: only the first batch, handed over at once, counts.
        // (Declared before the surfaces' host: surfaces go before their pacer.)
        RepaintPacer pacer(nullptr, 3600 * 1000);
        QWidget host;
        auto* grid = new QGridLayout(&host);
        grid->setSpacing(0);
        grid->setContentsMargins(0, 0, 0, 0);
        std::vector<QPlayWndVideoDraw*> surfaces;
        for (int i = 0; i < kCells; ++i) {
            auto* surface = new QPlayWndVideoDraw(&host);
            if (paced)
                surface->SetRepaintPacer(&pacer);
            grid->addWidget(surface, i / 5, i % 5);
            surfaces.push_back(surface);
        }
        host.resize(5 * 64, 5 * 36);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        for (QPlayWndVideoDraw* surface : surfaces)
            surface->SetOwnLook(false);
        Settle();
        std::vector<int> before;
        for (QPlayWndVideoDraw* surface : surfaces) {
            int w = 0;
            int h = 0;
            surface->GetFrameSize(&w, &h);
            QCOMPARE(QSize(w, h), surface->size());
            before.push_back(surface->PaintEvents());
        }

        // The GUI thread waits in join() while every producer delivers all of its pictures.
        std::vector<std::thread> producers;
        for (int cell = 0; cell < kCells; ++cell) {
            producers.emplace_back([cell, surface = surfaces[cell]] {
                int w = 0;
                int h = 0;
                surface->GetFrameSize(&w, &h);
                for (int n = 1; n <= kFrames; ++n) {
                    const std::vector<uint8_t> picture = Picture(w, h, w * 4, FrameColour(cell, n));
                    surface->OnFrame(picture.data(), w, h, w * 4);
                }
            });
        }
        for (std::thread& producer : producers)
            producer.join();
        Settle();

        for (int cell = 0; cell < kCells; ++cell) {
            QPlayWndVideoDraw* surface = surfaces[cell];
            QCOMPARE(surface->ReceivedFrames(), uint64_t(kFrames));
            // One repaint for forty pictures, and it shows the last one.
            QCOMPARE(surface->PaintEvents() - before[cell], 1);
            QCOMPARE(CentreOf(surface), FrameColour(cell, kFrames));
        }
        // All 25 requests went out in one batch.
        QCOMPARE(pacer.Batches(), paced ? 1 : 0);
    }

    void thePacerSpacesItsBatches()
    {
        RepaintPacer pacer(nullptr, 50);
        QWidget host;
        auto* first = new QPlayWndVideoDraw(&host);
        auto* second = new QPlayWndVideoDraw(&host);
        first->setGeometry(0, 0, 32, 32);
        second->setGeometry(32, 0, 32, 32);
        host.resize(64, 32);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const std::vector<uint8_t> red = Picture(32, 32, 128, qRgb(200, 0, 0));
        const std::vector<uint8_t> blue = Picture(32, 32, 128, qRgb(0, 0, 200));
        for (QPlayWndVideoDraw* surface : {first, second}) {
            surface->SetRepaintPacer(&pacer);
            surface->SetOwnLook(false);
        }
        Settle();
        // The first picture after a quiet spell is handed over at once ...
        std::thread([&] { first->OnFrame(red.data(), 32, 32, 128); }).join();
        Settle();
        QCOMPARE(pacer.Batches(), 1);
        QCOMPARE(CentreOf(first), qRgb(200, 0, 0));
        // ... the next waits for the interval, then both go out together.
        const int paints = second->PaintEvents();
        std::thread([&] {
            second->OnFrame(blue.data(), 32, 32, 128);
            first->OnFrame(blue.data(), 32, 32, 128);
        }).join();
        Settle();
        QCOMPARE(pacer.Batches(), 1);
        QCOMPARE(second->PaintEvents(), paints);
        QTRY_COMPARE(pacer.Batches(), 2);
        QTRY_COMPARE(second->PaintEvents(), paints + 1);
        QCOMPARE(CentreOf(first), qRgb(0, 0, 200));
        QCOMPARE(CentreOf(second), qRgb(0, 0, 200));
    }

    void theSizeFollowsTheWidget()
    {
        QPlayWndVideoDraw surface;
        int w = -1;
        int h = -1;
        surface.GetFrameSize(&w, &h);
        QCOMPARE(QSize(w, h), QSize(0, 0));
        surface.resize(320, 180);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        surface.GetFrameSize(&w, &h);
        QCOMPARE(QSize(w, h), QSize(320, 180));
        surface.resize(640, 360);
        surface.GetFrameSize(&w, &h);
        QCOMPARE(QSize(w, h), QSize(640, 360));

        // A picture of the old size is scaled while the resize is in flight.
        surface.SetOwnLook(false);
        const std::vector<uint8_t> old = Picture(320, 180, 320 * 4, qRgb(10, 200, 30));
        surface.OnFrame(old.data(), 320, 180, 320 * 4);
        const QImage shown = surface.grab().toImage();
        QCOMPARE(shown.size(), QSize(640, 360));
        QCOMPARE(shown.pixel(630, 350), qRgb(10, 200, 30));
    }

    void ownLookDropsTheKeptPicture()
    {
        QPlayWndVideoDraw surface;
        surface.resize(64, 36);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        const QRgb background = QPlayWndVideoDraw::BackgroundColor().rgb();
        const std::vector<uint8_t> first = Picture(64, 36, 64 * 4, qRgb(200, 0, 0));
        const std::vector<uint8_t> second = Picture(64, 36, 64 * 4, qRgb(0, 0, 200));

        // While the own look is on (after construction) a picture is kept but not shown ...
        QVERIFY(surface.IsOwnLook());
        surface.OnFrame(first.data(), 64, 36, 64 * 4);
        QCOMPARE(CentreOf(&surface), background);
        // ... and shown as soon as it is switched off: nothing is lost before the first paint.
        surface.SetOwnLook(false);
        QCOMPARE(CentreOf(&surface), qRgb(200, 0, 0));

        // Switching the own look on drops it: the old stream's picture never comes back.
        surface.SetOwnLook(true);
        QVERIFY(!surface.HasFrame());
        surface.SetOwnLook(false);
        QCOMPARE(CentreOf(&surface), background);
        surface.OnFrame(second.data(), 64, 36, 64 * 4);
        QCOMPARE(CentreOf(&surface), qRgb(0, 0, 200));
    }

    void sourceRegion_data()
    {
        QTest::addColumn<QRectF>("set");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QRectF>("answered");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("a quarter") << QRectF(0.5, 0.25, 0.5, 0.5) << true << QRectF(0.5, 0.25, 0.5, 0.5);
        QTest::newRow("the whole picture") << QRectF(0, 0, 1, 1) << false << QRectF(0, 0, 1, 1);
        QTest::newRow("clipped to the picture") << QRectF(0.75, -0.25, 0.5, 0.5) << true << QRectF(0.75, 0, 0.25, 0.25);
        QTest::newRow("flipped") << QRectF(0.5, 0.5, -0.25, -0.25) << true << QRectF(0.25, 0.25, 0.25, 0.25);
        QTest::newRow("no area") << QRectF(0.2, 0.2, 0, 0.5) << false << QRectF(0, 0, 1, 1);
        QTest::newRow("outside") << QRectF(2, 2, 0.5, 0.5) << false << QRectF(0, 0, 1, 1);
        QTest::newRow("not a number") << QRectF(nan, 0, 0.5, 0.5) << false << QRectF(0, 0, 1, 1);
    }

    void sourceRegion()
    {
        QFETCH(QRectF, set);
        QFETCH(bool, partial);
        QFETCH(QRectF, answered);
        QPlayWndVideoDraw surface;
        surface.SetOwnLook(false);
        surface.SetSourceRegion(QRectF(0.1, 0.1, 0.2, 0.2));  // an earlier region is replaced
        surface.SetSourceRegion(set);
        double x = -1, y = -1, w = -1, h = -1;
        QCOMPARE(surface.GetSourceRegion(&x, &y, &w, &h), partial);
        QCOMPARE(surface.SourceRegion(), answered);
        if (partial)
            QCOMPARE(QRectF(x, y, w, h), answered);
        // The region belongs to the stream: the own look (the stream ended) drops it.
        surface.SetOwnLook(true);
        QVERIFY(!surface.GetSourceRegion(&x, &y, &w, &h));
        QCOMPARE(surface.SourceRegion(), QRectF(0, 0, 1, 1));
    }

    void normalisedRegion()
    {
        QCOMPARE(VideoSinkSurface::NormalisedRegion(QRect(320, 90, 640, 360), QSize(1280, 720)),
                 QRectF(0.25, 0.125, 0.5, 0.5));
        QCOMPARE(VideoSinkSurface::NormalisedRegion(QRect(0, 0, 1280, 720), QSize(1280, 720)), QRectF(0, 0, 1, 1));
        QCOMPARE(VideoSinkSurface::NormalisedRegion(QRect(5, 5, 10, 10), QSize(0, 720)), QRectF(0, 0, 1, 1));
    }

    void theGridPassesARegionToItsCell()
    {
        QVideoWindow grid(nullptr, 4);
        const QRectF quarter(0.25, 0.25, 0.5, 0.5);
        grid.SetDisplayRegion(2, quarter);
        grid.SetDisplayRegion(25, quarter);  // no such cell: nothing
        grid.SetDisplayRegion(-1, quarter);
        for (int i = 0; i < 4; ++i) {
            const QRectF expected = i == 2 ? quarter : QRectF(0, 0, 1, 1);
            QCOMPARE(grid.Manager()->Cell(i)->GetDrawWnd()->SourceRegion(), expected);
        }
        auto* sink = static_cast<ZROpenSDK_VideoSink*>(grid.GetWndHandle(2));
        double x = 0, y = 0, w = 0, h = 0;
        QVERIFY(sink->GetSourceRegion(&x, &y, &w, &h));
        QCOMPARE(QRectF(x, y, w, h), quarter);
        grid.SetDisplayRegion(2, QRectF(0, 0, 1, 1));
        QVERIFY(!sink->GetSourceRegion(&x, &y, &w, &h));
    }

    void rowsAreCopiedWithTheirStride()
    {
        QPlayWndVideoDraw surface;
        surface.resize(8, 4);
        surface.SetOwnLook(false);
        // Rows padded to 48 bytes; the padding (0x5a) must not reach the picture.
        std::vector<uint8_t> padded = Picture(8, 4, 48, qRgb(1, 2, 3));
        padded[static_cast<size_t>(2) * 48 + 7 * 4 + 0] = 0xff;  // last pixel of row 2: blue 255
        surface.OnFrame(padded.data(), 8, 4, 48);
        const QImage image = surface.grab().toImage();
        QCOMPARE(image.pixel(0, 0), qRgb(1, 2, 3));
        QCOMPARE(image.pixel(7, 3), qRgb(1, 2, 3));
        QCOMPARE(image.pixel(7, 2), qRgb(1, 2, 255));
    }

    void malformedPicturesAreDropped_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("stride");
        QTest::addColumn<bool>("null");
        QTest::newRow("null") << 4 << 4 << 16 << true;
        QTest::newRow("no width") << 0 << 4 << 16 << false;
        QTest::newRow("negative height") << 4 << -1 << 16 << false;
        QTest::newRow("stride too short") << 4 << 4 << 15 << false;
        QTest::newRow("negative stride") << 4 << 4 << -16 << false;
        QTest::newRow("wider than any screen") << VideoSinkSurface::kMaxSide + 1 << 1 << 4 * 16385 << false;
    }
    void malformedPicturesAreDropped()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, stride);
        QFETCH(bool, null);
        QPlayWndVideoDraw surface;
        const std::vector<uint8_t> bytes(64, 0);
        surface.OnFrame(null ? nullptr : bytes.data(), w, h, stride);
        QCOMPARE(surface.ReceivedFrames(), uint64_t(0));
        QVERIFY(!surface.HasFrame());
    }

    void aSurfaceGoneBeforeItsRepaintIsNoHarm()
    {
        auto surface = std::make_unique<QPlayWndVideoDraw>();
        surface->resize(16, 16);
        surface->SetOwnLook(false);
        const std::vector<uint8_t> picture = Picture(16, 16, 64, qRgb(9, 9, 9));
        std::thread producer([&] { surface->OnFrame(picture.data(), 16, 16, 64); });
        producer.join();
        QCOMPARE(surface->ReceivedFrames(), uint64_t(1));
        // The repaint request is posted to the widget and goes with it (ASan would see a late
        // call reach freed memory).
        surface.reset();
        Settle();
    }

    void aSurfaceGoneBeforeItsPacedRepaintIsNoHarm()
    {
        RepaintPacer pacer(nullptr, 3600 * 1000);
        auto gone = std::make_unique<QPlayWndVideoDraw>();
        QPlayWndVideoDraw stays;
        const std::vector<uint8_t> picture = Picture(16, 16, 64, qRgb(9, 9, 9));
        for (QPlayWndVideoDraw* surface : {gone.get(), &stays}) {
            surface->resize(16, 16);
            surface->SetRepaintPacer(&pacer);
            surface->SetOwnLook(false);
        }
        std::thread producer([&] {
            gone->OnFrame(picture.data(), 16, 16, 64);
            stays.OnFrame(picture.data(), 16, 16, 64);
        });
        producer.join();
        // The gone surface leaves the batch (ASan would see the batch reach freed memory); the
        // other one is still handed over.
        gone.reset();
        QVERIFY(pacer.Flush());
        QVERIFY(!pacer.Flush());
    }
};

QTEST_MAIN(SinkSurfaceTest)
#include "SinkSurfaceTest.moc"
