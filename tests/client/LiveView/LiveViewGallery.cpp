// live_view_gallery RESOURCES OUT: draws the live-view page over the fake logic library as a
// person sees it, with the program's built pictures, icon font and style sheet, into
// OUT/live_view_<n>.png: windows loading, playing, waiting for a key, broken (click refresh)
// and offline. RESOURCES is a program folder made by the build (bin/). Not a test: a way to look.
//
//     QT_QPA_PLATFORM=offscreen bin/live_view_gallery bin /tmp/live-view-gallery
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <cstdio>

#include "LiveViewWorld.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: live_view_gallery RESOURCES OUT\n");
        return 2;
    }
    const QString resources = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QDir().mkpath(out);
    QDir::setCurrent(resources);  // pictures are named below the program folder
    QFontDatabase::addApplicationFont(resources + QStringLiteral("/iconfont.ttf"));
    QFile sheet(resources + QStringLiteral("/Skin/theme1/veskPro.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));

    using namespace live_test;
    World w;
    w.page->resize(1280, 760);
    w.page->PlayChannelInWnd(kLobby, 0, false);
    w.page->PlayChannelInWnd(kCustom, 1, false);
    w.page->PlayChannelInWnd(kBackDoor, 2, false);
    w.page->PlayChannelInWnd(kOffline, 3, false);
    QApplication::processEvents();
    int shot = 0;
    auto save = [&] {
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        const QString path = out + QStringLiteral("/live_view_%1.png").arg(shot++);
        if (!w.page->grab().save(path))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    };
    save();
    w.Result(1, 7);
    w.Result(2, 2);
    save();
    w.page->OnSplitChanged(9);
    save();
    return 0;
}
