// Record tiles: their geometry, the time strip's width by duration, the download bar's percent
// at and past 100 and the megabytes shown without a size (64-bit counts), presses on the play
// button and elsewhere through the grid, hovering, and the layers as painted.
#include <QDir>
#include <QFontDatabase>
#include <QGraphicsSceneHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTest>

#include "Monitor/Playback/CloudRecordImageLoader.h"
#include "Monitor/Playback/PlayBackRecordView.h"
#include "Monitor/Playback/VideoItem.h"
#include "MainFrame/QGRTClientApp.h"

namespace {

// The start time is optional, since only the geometry test sets one.
RecordItemInfo_t Info(const QString& key, int duration, const QString& start = QString())
{
    RecordItemInfo_t info;
    info.strKey = key;
    info.strStartTime = start;
    info.iDuration = duration;
    return info;
}

// Paints the item straight into an image of its own size, on white and with a default style
// option. Nothing but the item's state can then differ between two renders, which is what lets the
// tests compare whole images for equality.
QImage Render(VideoItem& item)
{
    QImage image(192, 108, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    item.paint(&painter, &option, nullptr);
    painter.end();
    return image;
}

// An unweighted sum from 0 to 765 with alpha ignored. It serves only to tell which of two pixels
// is darker.
int Brightness(const QColor& c)
{
    return c.red() + c.green() + c.blue();
}

}  // namespace

// Qt Test runs initTestCase() once, then each private slot as a test, calling a slot once per row
// when a matching _data slot exists. The tests build their own items and share only what
// initTestCase() sets: the current folder and the global font family.
class VideoItemTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Relative paths opened by the client code resolve against the folder of the test program
        // from here on.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        // The tile's texts in one known font (scripts/setup.sh installs it), whatever else the
        // machine has.
        const int font = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        // addApplicationFont() returns -1 on failure. A failed check in initTestCase() stops the
        // whole run, so no test goes on with another font.
        QVERIFY(font >= 0);
        theClientApp.m_strFontFamily = QFontDatabase::applicationFontFamilies(font).value(0);
    }

    void geometry()
    {
        VideoItem item(192, 108);
        item.SetInfo(Info(QStringLiteral("1001"), 75, QStringLiteral("10:00:00")));
        // The 30 pixel button is centred: (192 - 30) / 2 = 81 and (108 - 30) / 2 = 39.
        QCOMPARE(item.PlayButtonRect(), QRectF(81, 39, 30, 30));
        QCOMPARE(item.boundingRect(), QRectF(0, 0, 192, 108));
        QCOMPARE(item.data(VideoItem::kKeyRole).toString(), QStringLiteral("1001"));
        QCOMPARE(item.DownloadState(), int(VideoItem::kNoDownload));
        QVERIFY(item.flags() & QGraphicsItem::ItemIsSelectable);
        // Only the left button is accepted, which is why a right press in the grid test leaves the
        // selection alone.
        QCOMPARE(item.acceptedMouseButtons(), Qt::MouseButtons(Qt::LeftButton));
        // Odd sizes halve as integers.
        VideoItem odd(101, 51);
        // The exact centre would put the button at (35.5, 10.5); the halves are dropped.
        QCOMPARE(odd.PlayButtonRect(), QRectF(35, 10, 30, 30));
    }

    // The rows sit on both sides of the two steps, at one minute and at one hour. Each step widens
    // the strip by 28 pixels, and past an hour it grows no further.
    void stripWidth_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("width");
        QTest::newRow("0 s") << 0 << 117;
        QTest::newRow("59 s") << 59 << 117;
        QTest::newRow("60 s") << 60 << 145;
        QTest::newRow("3599 s") << 3599 << 145;
        QTest::newRow("3600 s") << 3600 << 173;
        QTest::newRow("a day") << 86400 << 173;
    }
    void stripWidth()
    {
        QFETCH(int, seconds);
        QFETCH(int, width);
        QCOMPARE(VideoItem::StripWidth(seconds), width);
        // As painted: darker than the thumbnail up to the strip's end, the thumbnail right after
        // it, along a row inside the strip above its text (the duration's text may run past a
        // narrow strip's end).
        VideoItem item(192, 108);
        // Only the key and duration are set, so the tile paints the loader's picture for an empty
        // key, which is fetched below for comparison.
        item.SetInfo(Info(QStringLiteral("1"), seconds));
        const QImage image = Render(item);
        // The comparison after the strip is exact, so this scaling has to give the same pixels as
        // the tile's own. With its defaults scaled() ignores the aspect ratio and does not smooth.
        const QImage thumb = CloudRecordImageLoader::GetInstance()->GetImage(QString()).scaled(192, 108);
        // The strip begins 23 pixels above the bottom, at y = 85, and the sampled row is two below
        // that, at 87.
        const int y = 108 - 23 + 2;
        // The strip starts at x = 3. For 59 seconds it ends at 120, so the samples are taken at x
        // = 116 inside and 123 outside, a few pixels clear of the edge.
        const int end = 3 + width;
        QVERIFY(Brightness(image.pixelColor(end - 4, y)) < Brightness(thumb.pixelColor(end - 4, y)));
        QCOMPARE(image.pixelColor(end + 3, y), thumb.pixelColor(end + 3, y));
    }

    // Each row gives bytes received, bytes expected, the filled width of a 107 pixel bar and the
    // text.
    void downloadProgress_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<int>("fill");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing yet") << qint64(0) << qint64(1000) << 0 << "0%";
        QTest::newRow("half") << qint64(500) << qint64(1000) << 53 << "50%";
        // Both results are cut, not rounded: 106.9 pixels becomes 106 and 99.9% becomes 99%. The
        // bar therefore fills completely only once all bytes are there.
        QTest::newRow("just under") << qint64(999) << qint64(1000) << 106 << "99%";
        QTest::newRow("exactly all") << qint64(1000) << qint64(1000) << 107 << "100%";
        // 100.1% is cut to 100, so a slight excess still reads as 100%.
        QTest::newRow("one byte past") << qint64(1001) << qint64(1000) << 107 << "100%";
        // Once the whole percent exceeds 100 the text falls back to 99%, here from 102%, while the
        // fill stays at the full 107 pixels.
        QTest::newRow("past 100 percent") << qint64(1020) << qint64(1000) << 107 << "99%";
        QTest::newRow("twice the size") << qint64(2000) << qint64(1000) << 107 << "99%";
        // The shifts are done on qint64, because 5 << 30 does not fit a 32-bit int.
        QTest::newRow("64-bit sizes") << (qint64(5) << 30) << (qint64(10) << 30) << 53 << "50%";
        // 1572864 / 1048576 = 1.5. An expected size of zero means unknown, so there is no fill and
        // the text counts megabytes instead of a percentage.
        QTest::newRow("no size: megabytes") << qint64(1572864) << qint64(0) << 0 << "1.5 MB";
        QTest::newRow("no size, nothing yet") << qint64(0) << qint64(0) << 0 << "0.0 MB";
        QTest::newRow("no size, past 4 GiB") << (qint64(5) << 30) << qint64(0) << 0 << "5120.0 MB";
    }
    void downloadProgress()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, expected);
        QFETCH(int, fill);
        QFETCH(QString, text);
        // Called without an item, so the arithmetic is tested apart from painting. 107 is the
        // width of the painted bar.
        const VideoItem::Progress progress = VideoItem::DownloadProgress(received, expected, 107);
        QCOMPARE(progress.fillWidth, fill);
        QCOMPARE(progress.text, text);
    }

    void downloadCountsAre64Bit()
    {
        VideoItem item(192, 108);
        item.SetDownloadState(VideoItem::kDownloading);
        // Two additions of 3 GiB make 6 GiB. A 32-bit counter would wrap and report 2 GiB.
        item.AddDownloadedBytes(qint64(3) << 30);
        item.AddDownloadedBytes(qint64(3) << 30);
        QCOMPARE(item.ReceivedBytes(), qint64(6) << 30);
        // Moving to the finished state clears the count, so the total has to be read before this
        // call.
        item.SetDownloadState(VideoItem::kFinished);
        QCOMPARE(item.ReceivedBytes(), qint64(0));
    }

    void downloadBarAsPainted()
    {
        VideoItem item(192, 108);
        item.SetInfo(Info(QStringLiteral("1"), 30));
        item.SetDownloadState(VideoItem::kDownloading);
        // The bar is (30, 44, 107, 5): its last column shows the fill only when all has arrived.
        const QPoint barEnd(30 + 107 - 3, 46);
        const QColor green(37, 239, 170);
        item.SetDownloadSize(1000);
        item.AddDownloadedBytes(500);
        QVERIFY(Render(item).pixelColor(barEnd) != green);
        QCOMPARE(Render(item).pixelColor(QPoint(40, 46)), green);
        // The bytes add up to 1100 of 1000, so the fill is held at the bar's full width and
        // reaches the sampled point.
        item.AddDownloadedBytes(600);
        QCOMPARE(Render(item).pixelColor(barEnd), green);
        // Without a size nothing is divided: no fill at all.
        VideoItem sizeless(192, 108);
        sizeless.SetDownloadState(VideoItem::kDownloading);
        // 10 MiB have arrived but no size was set, the case where only the text can move.
        sizeless.AddDownloadedBytes(10 << 20);
        QVERIFY(Render(sizeless).pixelColor(QPoint(40, 46)) != green);
    }

    void selectionFrameAboveTheDownloadCover()
    {
        VideoItem item(192, 108);
        item.SetInfo(Info(QStringLiteral("1"), 30));
        // A queued tile carries the download cover. If the selection frame were painted beneath
        // it, the cover would change the frame's colour and the strong blue checked below would be
        // lost.
        item.SetDownloadState(VideoItem::kQueued);
        const QImage plain = Render(item);
        item.setSelected(true);
        const QImage selected = Render(item);
        // Sampled one pixel in from the left edge at half height, on the frame and away from the
        // corners and the check mark.
        const QColor frame = selected.pixelColor(1, 54);
        QVERIFY2(frame.blue() > 200 && frame.red() < 80, qPrintable(frame.name()));
        QVERIFY(plain.pixelColor(1, 54).blue() < 200);
        // The check mark sits at (8, 8, 16, 16).
        QVERIFY(selected.pixelColor(16, 16) != plain.pixelColor(16, 16));
    }

    // Sends real mouse events to the view's viewport, so the path from view to scene to tile is
    // tested along with the tile's own handling. Only presses are sent, so everything checked here
    // has to happen on the press and not on the release.
    void pressesThroughTheGrid()
    {
        PlayBackRecordView view;
        view.resize(640, 400);
        auto* first = new VideoItem(192, 108);
        first->SetInfo(Info(QStringLiteral("11"), 30));
        auto* second = new VideoItem(192, 108);
        second->SetInfo(Info(QStringLiteral("22"), 30));
        second->setData(VideoItem::kLockedRole, true);
        view.AddItem(first);
        view.AddItem(second);
        view.show();
        // The view has to be on screen and laid out before tile positions are mapped to viewport
        // pixels.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy play1(first, &VideoItem::SignalBtnPlaybackClicked);
        QSignalSpy play2(second, &VideoItem::SignalBtnPlaybackClicked);
        // Maps a point inside a tile to viewport pixels, so the presses do not depend on where the
        // grid places its tiles.
        const auto at = [&](VideoItem* item, QPointF p) { return view.mapFromScene(item->mapToScene(p)); };

        // (20, 20) lies outside the play button, which covers x 81 to 111 and y 39 to 69. Such a
        // press toggles this tile only: the second tile joins the selection without Ctrl, and a
        // repeated press takes the first one out again.
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(first, QPointF(20, 20)));
        QVERIFY(first->isSelected());
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(second, QPointF(20, 20)));
        QVERIFY(first->isSelected());
        QVERIFY(second->isSelected());
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(first, QPointF(20, 20)));
        QVERIFY(!first->isSelected());
        // Empty space and the right button change nothing.
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(630, 390));
        QVERIFY(second->isSelected());
        QTest::mousePress(view.viewport(), Qt::RightButton, Qt::NoModifier, at(second, QPointF(20, 20)));
        QVERIFY(second->isSelected());

        // The play button plays (a locked tile too, showing the lock's pressed frame), selection unchanged.
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(first, QPointF(96, 54)));
        QCOMPARE(play1.count(), 1);
        // The signal carries the tile's key, which tells the receiver which record to play.
        QCOMPARE(play1.at(0).at(0).toString(), QStringLiteral("11"));
        QVERIFY(!first->isSelected());
        QCOMPARE(first->ButtonLook(), int(VideoItem::kPressed));
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(second, QPointF(96, 54)));
        QCOMPARE(play2.count(), 1);
        QCOMPARE(second->ButtonLook(), int(VideoItem::kPressed));
        QVERIFY(second->isSelected());
        // The pressed look lasts until it is reset from outside; the press alone does not end it.
        first->ResetPlayButton();
        QCOMPARE(first->ButtonLook(), int(VideoItem::kNormal));
    }

    void hoverAndLockLayers()
    {
        QGraphicsScene scene;
        // Created with new because addItem() hands the tile to the scene, which deletes it.
        auto* tile = new VideoItem(192, 108);
        scene.addItem(tile);
        VideoItem& item = *tile;
        item.SetInfo(Info(QStringLiteral("1"), 30));
        const QImage idle = Render(item);
        // The hover events are built by hand and sent through the scene, so no window or real
        // cursor is needed. The same event is reused with a new position.
        QGraphicsSceneHoverEvent move(QEvent::GraphicsSceneHoverMove);
        move.setPos(QPointF(96, 54));
        scene.sendEvent(&item, &move);
        QVERIFY(item.IsHovering());
        QCOMPARE(item.ButtonLook(), int(VideoItem::kHovered));
        const QImage hovered = Render(item);
        // The cover darkens the tile and the play icon shows in the button.
        QVERIFY(Brightness(hovered.pixelColor(150, 20)) < Brightness(idle.pixelColor(150, 20)));
        QVERIFY(hovered.pixelColor(96, 54) != idle.pixelColor(96, 54));
        // Off the button but still on the tile: the button returns to its normal look, and
        // hovering ends only with the leave event.
        move.setPos(QPointF(20, 20));
        scene.sendEvent(&item, &move);
        QCOMPARE(item.ButtonLook(), int(VideoItem::kNormal));
        QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
        scene.sendEvent(&item, &leave);
        QVERIFY(!item.IsHovering());
        // The whole picture has to match the first one, so nothing of the hover may stay behind.
        QCOMPARE(Render(item), idle);

        // A locked tile shows the lock, never the play icon; state 6 shows its text only while locked.
        item.setData(VideoItem::kLockedRole, true);
        const QImage locked = Render(item);
        QVERIFY(locked != idle);
        item.SetDownloadState(VideoItem::kLockedNotStarted);
        const QImage lockedFailed = Render(item);
        QVERIFY(lockedFailed != locked);
        // The state is still kLockedNotStarted here. Once the lock is gone the tile looks idle
        // again, so this state is visible only together with the lock.
        item.setData(VideoItem::kLockedRole, false);
        QCOMPARE(Render(item), idle);
        // The refused state, by contrast, shows on a tile that is not locked.
        item.SetDownloadState(VideoItem::kKeyRefused);
        QVERIFY(Render(item) != idle);
    }
};

// Supplies main() with an application object and runs the slots. The .moc include that follows is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(VideoItemTest)
#include "VideoItemTest.moc"
