// The workbench page over the fake logic library, as a person meets it: which organisation's
// tiles it shows and what it stores, what a tile draws (background, icon, texts, working tag,
// hover), presses that open an application, rebuilding and icons, and resizing.
#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>

#include "Common/GraphicsGridLayout.h"
#include "MainFrame/OperatePlatform/BannerWidget.h"
#include "MainFrame/OperatePlatform/WorkbenchLayout.h"
#include "PageBounds.h"
#include "WorkbenchFixture.h"

using namespace workbench_test;

namespace {

// Drives a real workbench page against organisation data that the tests put into the global
// application object. A test creates a Fixture, fills m_vecCorpInfo and only then constructs
// OperatePlatform, because the page already has its first tiles when the constructor returns.
// After that it acts through ChangeCorp, SetAppIcon or mouse events sent to the grid's viewport,
// and reads the result back from the tiles, the scroll bar, the settings file or pixels of a
// rendered tile. Icons, hover and the later parts of long lists arrive through the event loop, so
// those checks poll instead of comparing at once.
void UseTwoCorps()
{
    // Both organisations have an application "1" named Monitor, so a test tells them apart by the
    // whole list of names, not by the first tile. In corp-a only "2" has state "0", the one that
    // draws the working tag.
    theClientApp.m_vecCorpInfo = {
        Corp("corp-a", {App("1", "Monitor", "Live video", "1"), App("2", "Alarms", "Alarm messages", "0"),
                        App("3", "Visitors", "Who came in", "")}),
        Corp("corp-b", {App("1", "Monitor"), App("9", "Footfall")}),
    };
}

// Goes from tile to scene to viewport coordinates, the ones that mouse events sent to the viewport
// need. The result depends on the tile's place and the scroll position at the time of the call, so
// compute it anew after a layout or a scroll.
QPoint ViewPoint(OperatePlatform& page, ModuleItem* tile, QPointF inTile)
{
    return page.AppList()->mapFromScene(tile->mapToScene(inTile));
}

// The pointer moves over the grid without a button (the grid tracks the mouse).
void MoveTo(OperatePlatform& page, const QPoint& at)
{
    // A graphics view takes its mouse events through the viewport, not through the view widget
    // itself, so the event has to be sent there.
    QWidget* viewport = page.AppList()->viewport();
    const QPointF global = viewport->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, at, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

QByteArray ReadText(const char* path)
{
    QFile file(QString::fromUtf8(path));
    // A missing style sheet ends the whole run here, since an empty one would change the tile
    // layout and make later size checks fail for a misleading reason.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", path);
    return file.readAll();
}

QByteArray SettingsFile(Fixture& f)
{
    return f.sandbox.ReadPublicFile("Settings.ini");
}

}  // namespace

// Qt Test calls the private slots by name: initTestCase once before the others, and a slot ending
// in _data to supply the rows for the slot it is named after. In each test the Fixture is declared
// before the page, so the page is destroyed first, while the fixture still exists.
class WorkbenchPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The program's style: the scroll bar and the grid's frame decide how many tiles a row holds.
        qApp->setStyleSheet(QString::fromUtf8(ReadText(VESK_CORE_QSS) + ReadText(VESK_WORKBENCH_QSS)));
    }

    void organisationAtStart_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("withCorps");
        QTest::addColumn<QStringList>("tiles");
        QTest::addColumn<QString>("current");  // the id the settings hold afterwards
        const QStringList a{"Monitor", "Alarms", "Visitors"};
        // Falling back to the first organisation is written to the settings only when a stored id
        // turned out to be unknown. With nothing stored the id stays empty, and with no
        // organisations at all the old id is kept.
        QTest::newRow("nothing stored: A, settings unchanged") << QByteArray() << true << a << "";
        QTest::newRow("B stored") << QByteArray("corp-b") << true << QStringList{"Monitor", "Footfall"} << "corp-b";
        QTest::newRow("unknown stored: A, stored") << QByteArray("gone") << true << a << "corp-a";
        QTest::newRow("no organisations") << QByteArray("gone") << false << QStringList{} << "gone";
    }
    void organisationAtStart()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, withCorps);
        QFETCH(QStringList, tiles);
        QFETCH(QString, current);
        Fixture f(stored);
        if (withCorps)
            UseTwoCorps();
        // Taken before the page exists, so that a write caused by its constructor shows up as a
        // difference.
        const QByteArray before = SettingsFile(f);
        OperatePlatform page;
        QCOMPARE(TileNames(page), tiles);
        QCOMPARE(QSystem::Instance()->CurCopId, current);
        QCoreApplication::processEvents();  // the settings object writes its file from the event loop
        // Only the row with an unknown id and organisations present takes the else branch, going
        // from "gone" to "corp-a". The other rows must leave the file the same byte for byte. The
        // row with nothing stored counts as equal because a null and an empty QString compare
        // equal.
        if (current == QString::fromUtf8(stored))
            QCOMPARE(SettingsFile(f), before);
        else
            QVERIFY2(SettingsFile(f).contains("CurCopId=" + current.toUtf8()), SettingsFile(f).constData());
    }

    void form()
    {
        Fixture f;
        OperatePlatform page;
        QCOMPARE(page.objectName(), QStringLiteral("OperatePlatform"));
        QCOMPARE(page.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(page.size(), QSize(1062, 680));
        QCOMPARE(page.Banner()->objectName(), QStringLiteral("wgtBanner"));
        QCOMPARE(page.AppList()->objectName(), QStringLiteral("gvAppList"));
        QCOMPARE(page.AppList()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(page.AppList()->Layout()->ContentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(page.AppList()->Layout()->VerticalSpacing(), 10);
        QCOMPARE(page.AppList()->Layout()->HorizontalSpacing(), 12);
        // The left and right margins of 20 are the 40 pixels that the resize test takes off the
        // page width to get the banner's width.
        QCOMPARE(page.layout()->contentsMargins(), QMargins(20, 34, 20, 10));
        QCOMPARE(page.layout()->spacing(), 15);
    }

    // Background by application, the working tag by state, the default icon, the texts.
    void tileLook_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("tag");
        QTest::newRow("monitor, working") << QByteArray("1") << QByteArray("0") << kMonitorBg << true;
        QTest::newRow("escrow") << QByteArray("2") << QByteArray("1") << kEscrowBg << false;
        QTest::newRow("shared, empty state") << QByteArray("3") << QByteArray() << kSharedBg << false;
        QTest::newRow("wall, working") << QByteArray("4") << QByteArray("0") << kWallBg << true;
        // Id "7" and the empty id have no background of their own and get the monitor's. State "2"
        // shows that the tag belongs to "0" alone, not to any state that is filled in.
        QTest::newRow("id 7") << QByteArray("7") << QByteArray("2") << kMonitorBg << false;
        QTest::newRow("empty id, working") << QByteArray() << QByteArray("0") << kMonitorBg << true;
    }
    void tileLook()
    {
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, state);
        QFETCH(QColor, background);
        QFETCH(bool, tag);
        Fixture f;
        theClientApp.m_vecCorpInfo = {
            Corp("corp-a", {App(id.constData(), "Monitor", "Live video of every shop", state.constData())})};
        OperatePlatform page;
        QCOMPARE(Tiles(page).size(), 1);
        ModuleItem* tile = Tiles(page).at(0);
        // Two such tiles and the gap of 12 take 1014 pixels, which fits into the 1022 left between
        // the page's side margins.
        QCOMPARE(tile->Width(), 501);  // the design width 1062
        QCOMPARE(tile->Height(), 160);
        // The icon is decoded off the GUI thread, then drawn.
        QTRY_VERIFY(!tile->Icon().isNull());
        const QImage shot = Render(tile);
        const int w = tile->Width();
        QCOMPARE(Pixel(shot, 10, 10), background);
        // The picture is wider than the tile: its middle goes, its right end stays.
        QCOMPARE(Pixel(shot, w - 121, 150), background);
        // At a width of 501 the pixel at x 380 still has the plain background and the one at x 401
        // the colour of the picture's right end, so the seam lies between them. Scaling the
        // picture to the tile instead of cutting out its middle would move it.
        QCOMPARE(Pixel(shot, w - 100, 150), kBgRightEdge);
        QCOMPARE(Pixel(shot, 68, 80), kDefaultIcon);
        // Without a tag the same corner shows the background's right end, so the check works for
        // both values of the column.
        QCOMPARE(Pixel(shot, w - 5, 5), tag ? kWorkingTag : kBgRightEdge);
        // Just left of the tag the background must show in either case, which catches a tag drawn
        // too wide or out of its corner.
        QCOMPARE(Pixel(shot, w - kTagWidth - 2, 5), kBgRightEdge);
        // The name's area runs from x 131 to 25 pixels before the right edge. Smoothed glyph edges
        // blend into the background, so the test counts pixels near the text colour and asks for
        // more than 20 instead of an exact picture.
        QVERIFY(CountNear(shot, QRect(131, 41, w - 156, 33), QColor(42, 44, 77)) > 20);
        QVERIFY(CountNear(shot, QRect(131, 87, w - 156, 40), QColor(136, 136, 136)) > 20);
    }

    void missingPicturesStillShowTexts()
    {
        Fixture f;
        // The pictures are removed after the Fixture is made and before the page is built, so the
        // page meets their absence on its first load.
        QFile::remove(f.ProgramFile("Skin/theme1/common/workbench_monitorbg.png"));
        QFile::remove(f.ProgramFile("Skin/theme1/common/monitor.png"));
        QFile::remove(f.ProgramFile("Skin/theme1/common/workbench_tags_working.png"));
        theClientApp.m_vecCorpInfo = {Corp("corp-a", {App("1", "Monitor", "Live video", "0")})};
        OperatePlatform page;
        const QImage shot = Render(Tiles(page).at(0));
        // White at the three points where tileLook finds the background, the icon and the tag
        // shows that nothing was drawn there. The name must be drawn all the same.
        QCOMPARE(Pixel(shot, 10, 10), QColor(Qt::white));
        QCOMPARE(Pixel(shot, 68, 80), QColor(Qt::white));
        QCOMPARE(Pixel(shot, shot.width() - 5, 5), QColor(Qt::white));
        QVERIFY(CountNear(shot, QRect(131, 41, shot.width() - 156, 33), QColor(42, 44, 77)) > 20);
    }

    void emptyNameDrawsNoText()
    {
        Fixture f;
        theClientApp.m_vecCorpInfo = {Corp("corp-a", {App("1", "", "", "1")})};
        OperatePlatform page;
        const QImage shot = Render(Tiles(page).at(0));
        // This area is 86 high and spans both text areas of tileLook, so a name drawn in the
        // description's place would be found too.
        QCOMPARE(CountNear(shot, QRect(131, 41, shot.width() - 156, 86), QColor(42, 44, 77)), 0);
        QCOMPARE(CountNear(shot, QRect(131, 87, shot.width() - 156, 40), QColor(136, 136, 136)), 0);
    }

    void pressOpensModule()
    {
        Fixture f;
        UseTwoCorps();
        OperatePlatform page;
        page.show();
        // The presses below are aimed by the tiles' positions, so the window must be on screen and
        // laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QList<ModuleItem*> tiles = Tiles(page);
        QCOMPARE(tiles.size(), 3);
        // The spy gathers the application ids that are sent. Each takeFirst below empties it
        // again, so the next size check counts only the presses made since.
        QSignalSpy open(&page, &OperatePlatform::SignalOpenModule);
        QWidget* viewport = page.AppList()->viewport();

        // The right button opens nothing.
        QTest::mousePress(viewport, Qt::RightButton, {}, ViewPoint(page, tiles[1], QPointF(100, 80)));
        QTest::mouseRelease(viewport, Qt::RightButton, {}, ViewPoint(page, tiles[1], QPointF(100, 80)));
        QCOMPARE(open.size(), 0);

        // The left press opens at once, before the release.
        QTest::mousePress(viewport, Qt::LeftButton, {}, ViewPoint(page, tiles[1], QPointF(100, 80)));
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.takeFirst().at(0).toString(), QStringLiteral("2"));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, ViewPoint(page, tiles[1], QPointF(100, 80)));
        QCOMPARE(open.size(), 0);

        // The tile's corners count; the gap beside it does not.
        QTest::mousePress(viewport, Qt::LeftButton, {}, ViewPoint(page, tiles[2], QPointF(1, 1)));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, ViewPoint(page, tiles[2], QPointF(1, 1)));
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.takeFirst().at(0).toString(), QStringLiteral("3"));
        // Six pixels past the right edge is the middle of the 12 pixel gap, outside both
        // neighbours.
        QTest::mousePress(viewport, Qt::LeftButton, {}, ViewPoint(page, tiles[0], QPointF(tiles[0]->Width() + 6, 80)));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, ViewPoint(page, tiles[0], QPointF(tiles[0]->Width() + 6, 80)));
        QCOMPARE(open.size(), 0);
        // Opening works without the scene's selection: the presses above must not leave a tile
        // selected.
        QVERIFY(page.AppList()->scene()->selectedItems().isEmpty());

        // A tile told of a point outside it stays silent.
        tiles[0]->ClickAt(QPointF(-1, 10));
        // ClickAt checks the point itself, without the view's hit test before it. Half a pixel
        // past the width is already outside, while the corner at (0, 0) below is inside.
        tiles[0]->ClickAt(QPointF(tiles[0]->Width() + 0.5, 10));
        QCOMPARE(open.size(), 0);
        tiles[0]->ClickAt(QPointF(0, 0));
        QCOMPARE(open.size(), 1);
    }

    void pressThatRebuildsTheGrid()
    {
        // The main window may rebuild the tiles while the press is handled.
        Fixture f;
        UseTwoCorps();
        OperatePlatform page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        int opened = 0;
        // Sender and receiver live in one thread, so the lambda runs inside the signal, while the
        // pressed tile is still handling its press. ChangeCorp then replaces that very tile, so
        // the code that sends the signal must not rely on the tile afterwards.
        connect(&page, &OperatePlatform::SignalOpenModule, &page, [&](const QString&) {
            ++opened;
            page.ChangeCorp(QStringLiteral("corp-b"));
        });
        ModuleItem* first = Tiles(page).at(0);
        // The pointer in first may dangle once this call returns, so the checks below ask the page
        // for its tiles again.
        QTest::mousePress(page.AppList()->viewport(), Qt::LeftButton, {}, ViewPoint(page, first, QPointF(50, 50)));
        QCOMPARE(opened, 1);
        QCOMPARE(TileNames(page), (QStringList{"Monitor", "Footfall"}));
    }

    void hoverLightsTile()
    {
        Fixture f;
        UseTwoCorps();
        OperatePlatform page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ModuleItem* tile = Tiles(page).at(0);
        // The unlit colour is taken before the pointer enters, as the reference for both the
        // lighter colour and the return to normal.
        const QColor plain = Pixel(Render(tile), 10, 10);
        MoveTo(page, ViewPoint(page, tile, QPointF(60, 60)));
        QTRY_VERIFY(tile->IsHovered());
        const QColor lit = Pixel(Render(tile), 10, 10);
        QVERIFY(lit != plain);
        QVERIFY(lit.lightness() > plain.lightness());
        // Moving into the gap, not onto the next tile, shows that leaving alone ends the hover.
        MoveTo(page, ViewPoint(page, tile, QPointF(tile->Width() + 6, 60)));
        QTRY_VERIFY(!tile->IsHovered());
        QCOMPARE(Pixel(Render(tile), 10, 10), plain);
    }

    void changeCorp()
    {
        Fixture f;
        UseTwoCorps();
        OperatePlatform page;
        // QPointer turns null when the tile is destroyed, which is how the test tells a rebuilt
        // tile from a kept one.
        QPointer<ModuleItem> first = Tiles(page).at(0);
        // Gives the first tile an icon that is not the default. Without it, finding the default
        // icon after the rebuild below would prove nothing.
        page.SetAppIcon(QStringLiteral("1"), f.ProgramFile("Skin/theme1/common/workbench_wallbg.png"));

        // An unknown id must leave the grid as it is: the same tile object, not merely an equal
        // one.
        page.ChangeCorp(QStringLiteral("nobody"));
        QVERIFY(first);
        QCOMPARE(Tiles(page).at(0), first.data());

        // The same organisation again: new tiles, with the default icon.
        page.ChangeCorp(QStringLiteral("corp-a"));
        QVERIFY(!first);
        QCOMPARE(TileNames(page), (QStringList{"Monitor", "Alarms", "Visitors"}));
        QCOMPARE(Tiles(page).at(0)->data(ModuleItem::kIconRole).toString(),
                 QStringLiteral("./Skin/theme1/common/monitor.png"));

        page.ChangeCorp(QStringLiteral("corp-b"));
        QCOMPARE(TileNames(page), (QStringList{"Monitor", "Footfall"}));
        QCOMPARE(Tiles(page).at(1)->data(GraphicsGridView::kKeyData).toString(), QStringLiteral("9"));

        // A refreshed list of the organisation shown.
        theClientApp.m_vecCorpInfo[1].vecMiniApp.push_back(App("4", "Video wall"));
        // ChangeCorp reads the organisation's list anew on the call, so passing the id already
        // shown is the way to bring in an application added since.
        page.ChangeCorp(QStringLiteral("corp-b"));
        QCOMPARE(TileNames(page), (QStringList{"Monitor", "Footfall", "Video wall"}));
    }

    // The longest list the logic keeps: the tiles share the few pictures they draw (decoded
    // once, not once a tile) and join the grid in parts, the first at once and the rest a part
    // a turn of the event loop, each part with one layout (not one a tile).
    void longestListSharesPicturesAndOneLayout()
    {
        Fixture f;
        const char* ids[] = {"1", "2", "3", "4", "7"};
        std::vector<ZRLogic::MiniAppInfo_t> apps;
        for (int i = 0; i < ZRLogic::PageBounds::kMaxMiniApps; ++i)
            apps.push_back(App(ids[i % 5], "Application", "", i % 2 == 0 ? "0" : "1"));
        // The page starts on the empty corp-a, so the first part of corp-b's list and its layout
        // can be counted from a grid without tiles.
        theClientApp.m_vecCorpInfo = {Corp("corp-a", {}), Corp("corp-b", apps)};
        OperatePlatform page;
        const int layoutsBefore = page.AppList()->Layout()->RelayoutCount();
        page.ChangeCorp(QStringLiteral("corp-b"));
        // Checked before the event loop has had a turn, so only the part added inside ChangeCorp
        // can be there.
        QCOMPARE(Tiles(page).size(), OperatePlatform::kTilesAtOnce);
        QCOMPARE(page.AppList()->Layout()->RelayoutCount() - layoutsBefore, 1);
        QTRY_COMPARE(Tiles(page).size(), ZRLogic::PageBounds::kMaxMiniApps);
        const int rest = ZRLogic::PageBounds::kMaxMiniApps - OperatePlatform::kTilesAtOnce;
        // One layout for the first part, plus the rest divided by the part size and rounded up.
        // With 50 tiles left and 20 a turn, for example, (50 + 19) / 20 gives 3, so 4 layouts in
        // all.
        QCOMPARE(page.AppList()->Layout()->RelayoutCount() - layoutsBefore,
                 1 + (rest + OperatePlatform::kTilesPerTurn - 1) / OperatePlatform::kTilesPerTurn);
        QCOMPARE(page.TilesWaiting(), 0);
        const QList<ModuleItem*> tiles = Tiles(page);
        // In list order.
        for (int i = 0; i < tiles.size(); ++i)
            QCOMPARE(tiles[i]->AppInfo().strAppId, QString::fromLatin1(ids[i % 5]));
        // Copies of one decoded picture share a cache key, while decoding the same file twice
        // gives two keys. The number of distinct keys is therefore the number of decoded pictures
        // in use.
        QSet<qint64> backgrounds;
        QSet<qint64> tags;
        for (ModuleItem* tile : tiles) {
            backgrounds.insert(tile->Background().cacheKey());
            tags.insert(tile->WorkingTag().cacheKey());
        }
        QCOMPARE(backgrounds.size(), 4);  // "1" and "7" share the monitor's
        // The states alternate between "0" and "1", so a single key also means that tiles not at
        // work hold the same tag picture as the working ones.
        QCOMPARE(tags.size(), 1);
        // Drawn as before.
        QCOMPARE(Pixel(Render(tiles[1]), 10, 10), kEscrowBg);
        QCOMPARE(Pixel(Render(tiles[4]), 10, 10), kMonitorBg);
        QCOMPARE(Pixel(Render(tiles[0]), tiles[0]->Width() - 5, 5), kWorkingTag);
    }

    // An organisation's long list scrolled to its end, then another organisation's shorter one:
    // it starts at its top, and stays there when the page is hidden and shown again (an
    // application opened and closed).
    void anotherOrganisationsListStartsAtItsTop()
    {
        Fixture f;
        std::vector<ZRLogic::MiniAppInfo_t> longer;
        std::vector<ZRLogic::MiniAppInfo_t> shorter;
        for (int i = 0; i < 60; ++i)
            (i < 30 ? shorter : longer).push_back(App("2", "Alarms"));
        // The longer list gets the shorter one appended: 30 + 30 = 60 tiles against 30. At two to
        // a row and 170 pixels a row, both are far taller than the page.
        longer.insert(longer.end(), shorter.begin(), shorter.end());
        theClientApp.m_vecCorpInfo = {Corp("corp-a", longer), Corp("corp-b", shorter)};
        OperatePlatform page;
        page.resize(1200, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The scroll range grows as the parts join, so the maximum is the list's real end only
        // when no tile is waiting.
        QTRY_COMPARE(page.TilesWaiting(), 0);
        QScrollBar* bar = page.AppList()->verticalScrollBar();
        bar->setValue(bar->maximum());
        const int longEnd = bar->value();

        page.ChangeCorp(QStringLiteral("corp-b"));
        QTRY_COMPARE(page.TilesWaiting(), 0);
        QCOMPARE(Tiles(page).size(), 30);
        // Makes the check that follows meaningful. If the shorter list did not scroll, its bar
        // would be at 0 anyway, and if it were as long as the first, the old position would still
        // fit.
        QVERIFY2(bar->maximum() > 0 && bar->maximum() < longEnd, "both lists scroll, the second less");
        QCOMPARE(bar->value(), 0);
        page.hide();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(bar->value(), 0);
    }

    // A new build while the parts of the one before are still coming: only the new list's
    // tiles, whole and in order.
    void aNewBuildDropsTheRestOfTheOneBefore()
    {
        Fixture f;
        std::vector<ZRLogic::MiniAppInfo_t> many;
        // Three times the first part, so two thirds of the list are still waiting when the
        // constructor returns.
        for (int i = 0; i < 3 * OperatePlatform::kTilesAtOnce; ++i)
            many.push_back(App("1", "Monitor"));
        theClientApp.m_vecCorpInfo = {Corp("corp-a", many), Corp("corp-b", {App("2", "Alarms"), App("3", "Visitors")})};
        OperatePlatform page;
        // The precondition of the test: without waiting tiles there would be nothing for the new
        // build to drop.
        QVERIFY(page.TilesWaiting() > 0);
        page.ChangeCorp(QStringLiteral("corp-b"));
        QCOMPARE(TileNames(page), (QStringList{"Alarms", "Visitors"}));
        // Gives a turn left over from the first build the chance to run. If it were not dropped,
        // Monitor tiles would now join corp-b's two.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(TileNames(page), (QStringList{"Alarms", "Visitors"}));
        QCOMPARE(page.TilesWaiting(), 0);
    }

    void appIcon()
    {
        Fixture f;
        UseTwoCorps();
        OperatePlatform page;
        // The tag's picture serves as the icon because its colour differs from the default icon's,
        // so one pixel tells which of the two is drawn.
        const QString icon = f.ProgramFile("Skin/theme1/common/workbench_tags_working.png");
        page.SetAppIcon(QStringLiteral("2"), icon);
        const QList<ModuleItem*> tiles = Tiles(page);
        // The icon's path is in the tile's data at once, while its picture follows only after
        // decoding.
        QCOMPARE(tiles[1]->data(ModuleItem::kIconRole).toString(), icon);
        // Decoded off the GUI thread, then drawn.
        QTRY_COMPARE(Pixel(Render(tiles[1]), 68, 80), kWorkingTag);
        // The neighbour must still get the default icon, so SetAppIcon touches only the tile with
        // the given id.
        QTRY_COMPARE(Pixel(Render(tiles[0]), 68, 80), kDefaultIcon);

        // No application shown has id "8", so the call must change nothing. The loop leaves out
        // tiles[1], which keeps the icon set above.
        page.SetAppIcon(QStringLiteral("8"), icon);
        for (ModuleItem* tile : {tiles[0], tiles[2]})
            QCOMPARE(tile->data(ModuleItem::kIconRole).toString(), QStringLiteral("./Skin/theme1/common/monitor.png"));
    }

    void resize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("perRow");
        QTest::newRow("design size") << QSize(1062, 680) << 3 << 2;
        QTest::newRow("design size, scrolling") << QSize(1062, 680) << 9 << 2;
        QTest::newRow("a few pixels wider, same banner") << QSize(1065, 680) << 3 << 2;
        // With three tiles, a perRow of 3 means that all of them stand in one row. The row for
        // 1509 pixels pins the other side, where the third tile still wraps.
        QTest::newRow("three columns") << QSize(1600, 900) << 3 << 3;
        QTest::newRow("just below three") << QSize(1509, 900) << 3 << 2;
        QTest::newRow("wide") << QSize(2000, 1000) << 3 << 3;
        QTest::newRow("narrow") << QSize(900, 600) << 3 << 1;
    }
    void resize()
    {
        QFETCH(QSize, size);
        QFETCH(int, count);
        QFETCH(int, perRow);
        Fixture f;
        std::vector<ZRLogic::MiniAppInfo_t> apps;
        for (int i = 1; i <= count; ++i)
            apps.push_back(App(std::to_string(i).c_str(), "app"));
        theClientApp.m_vecCorpInfo = {Corp("corp-a", apps)};
        OperatePlatform page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.resize(size);
        QTRY_COMPARE(page.Banner()->width(), size.width() - 40);
        // Whole-number division, as the banner keeps the ratio 1360 to 185. At 1062 this is 1022 *
        // 185 / 1360 = 139, and at 1065 it is 1025 * 185 / 1360, again 139, which is why that row
        // speaks of the same banner.
        QTRY_COMPARE(page.Banner()->height(), (size.width() - 40) * 185 / 1360);
        const int width = WorkbenchLayout::TileWidth(size.width());
        const QList<ModuleItem*> tiles = Tiles(page);
        for (ModuleItem* tile : tiles)
            QCOMPARE(tile->Width(), width);
        // Rows of perRow tiles, 12 pixels apart, 10 between rows, inside the viewport.
        QTRY_COMPARE(tiles[1]->pos().x(), qreal(perRow > 1 ? width + 12 : 0));
        for (int i = 0; i < tiles.size(); ++i) {
            // A row takes 170 pixels: the tile's 160 and the gap of 10. For i = 5, two to a row
            // and a width of 501, the tile stands at x 513 and y 340, and its right edge at 1014.
            QCOMPARE(tiles[i]->pos(), QPointF((i % perRow) * (width + 12), (i / perRow) * 170));
            QVERIFY(tiles[i]->pos().x() + width <= page.AppList()->viewport()->width());
        }
        // Only the row with nine tiles gets here. They make five rows, 5 * 170 - 10 = 840 pixels,
        // more than the page's whole height of 680.
        if (count > 6)
            QVERIFY(page.AppList()->verticalScrollBar()->isVisible());
        // Saves a picture of the page for looking at, only when the variable names a folder. Two
        // data rows have this size and write the same file, so the later one, with nine tiles, is
        // what remains.
        if (qEnvironmentVariableIsSet("VESK_SHOTS_DIR") && size == QSize(1062, 680))
            page.grab().save(qEnvironmentVariable("VESK_SHOTS_DIR") + QStringLiteral("/workbench-test-page.png"));
    }
};

// Supplies main with the application object that the widgets and initTestCase need. The moc output
// is included below it because the class with Q_OBJECT is declared in a source file, not in a
// header.
QTEST_MAIN(WorkbenchPageTest)
#include "WorkbenchPageTest.moc"
