#pragma once
// What the workbench tests share: a settings sandbox whose program folder holds plain pictures
// of known colours under the names the page uses, the fake logic library as the application
// object's user manager, an organisation list, tiles found in the page's grid, and a tile drawn
// into a picture as the grid would draw it.
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include <vector>

#include "ClientAppReset.h"
#include "FakeLogic.h"
#include "MainFrame/OperatePlatform/AppListView.h"
#include "MainFrame/OperatePlatform/ModuleItem.h"
#include "MainFrame/OperatePlatform/OperatePlatform.h"
#include "MainFrame/QGRTClientApp.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"

namespace workbench_test {

// The colours of the pictures in the sandbox.
const QColor kMonitorBg(0x20, 0x40, 0xc0);
const QColor kEscrowBg(0xc0, 0x80, 0x20);
const QColor kSharedBg(0x20, 0xa0, 0x60);
const QColor kWallBg(0x80, 0x40, 0xc0);
const QColor kBgRightEdge(0x00, 0x00, 0x00);  // the rightmost 120 columns of every background
const QColor kWorkingTag(0xe0, 0x10, 0x10);
const QColor kDefaultIcon(0x10, 0xd0, 0xd0);
const QColor kDefaultBanner(0x30, 0x30, 0x30);
constexpr int kTagWidth = 60;

inline void WritePicture(const QString& path, const QImage& image)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    if (!image.save(path))
        qFatal("cannot write %s", qPrintable(path));
}

inline QImage Plain(int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A 620-pixel background: its colour, with the rightmost 120 columns in kBgRightEdge.
inline QImage Background(const QColor& colour)
{
    QImage image = Plain(620, 160, colour);
    QPainter painter(&image);
    painter.fillRect(QRect(500, 0, 120, 160), kBgRightEdge);
    return image;
}

inline ZRLogic::MiniAppInfo_t App(const char* id, const char* name, const char* desc = "", const char* state = "1",
                                  const char* icon = "")
{
    ZRLogic::MiniAppInfo_t app;
    app.strAppId = id;
    app.strAppName = name;
    app.strAppDesc = desc;
    app.strAppIcon = icon;
    app.strAppStatus = state;
    return app;
}

inline ZRLogic::CorpInfo_t Corp(const char* id, std::vector<ZRLogic::MiniAppInfo_t> apps)
{
    ZRLogic::CorpInfo_t corp;
    corp.strCorpId = id;
    corp.strCorpName = id;
    corp.vecMiniApp = std::move(apps);
    return corp;
}

struct Fixture {
    // Settings.ini stores `storedCorp` as the current organisation.
    explicit Fixture(const QByteArray& storedCorp = QByteArray())
    {
        ResetClientApp();
        const QString common = sandbox.ProgramDir() + QStringLiteral("/Skin/theme1/common/");
        WritePicture(common + "workbench_monitorbg.png", Background(kMonitorBg));
        WritePicture(common + "workbench_escrowbg.png", Background(kEscrowBg));
        WritePicture(common + "workbench_sharedbg.png", Background(kSharedBg));
        WritePicture(common + "workbench_wallbg.png", Background(kWallBg));
        WritePicture(common + "workbench_tags_working.png", Plain(kTagWidth, 20, kWorkingTag));
        WritePicture(common + "monitor.png", Plain(88, 88, kDefaultIcon));
        WritePicture(common + "Banner.png", Plain(1360, 185, kDefaultBanner));
        sandbox.WritePublicFile("Settings.ini", "[Function]\nCurCopId=" + storedCorp + "\n");
        SettingsSandbox::ReloadSettings();
        QSystem::Instance();  // the program folder becomes the current folder, as at start-up
        theClientApp.m_pUserManager = &logic.User();
    }
    ~Fixture() { ResetClientApp(); }

    QString ProgramFile(const QString& name) const { return sandbox.ProgramDir() + QLatin1Char('/') + name; }

    SettingsSandbox sandbox;
    FakeLogic logic;
};

inline QList<ModuleItem*> Tiles(OperatePlatform& page)
{
    QList<ModuleItem*> tiles;
    for (QGraphicsItem* item : page.AppList()->ItemList())
        tiles.append(dynamic_cast<ModuleItem*>(item));
    return tiles;
}

inline QStringList TileNames(OperatePlatform& page)
{
    QStringList names;
    for (ModuleItem* tile : Tiles(page))
        names.append(tile ? tile->AppInfo().strAppName : QStringLiteral("(not a tile)"));
    return names;
}

// The tile as the grid draws it, over white.
inline QImage Render(ModuleItem* tile)
{
    QImage image(tile->Width(), tile->Height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    tile->paint(&painter, &option, nullptr);
    return image;
}

// Pixels in `area` within a small distance of `colour` (anti-aliased text comes close).
inline int CountNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 24)
{
    int count = 0;
    const QRect box = area.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance &&
                qAbs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

inline QColor Pixel(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

}  // namespace workbench_test
