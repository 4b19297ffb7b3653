// workbench_gallery RESOURCES OUT: draws the workbench as a person sees it, with the program's
// built pictures and style sheet, into OUT/workbench-<width>.png. RESOURCES is a program folder
// made by the build (bin/). Not a test: a way to look.
//
//     xvfb-run -a env QT_QPA_PLATFORM=xcb bin/workbench_gallery bin /tmp/workbench
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <cstdio>

#include "MainFrame/UiFontFamily.h"
#include "WorkbenchFixture.h"

using namespace workbench_test;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: workbench_gallery RESOURCES OUT\n");
        return 2;
    }
    const QString resources = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QDir().mkpath(out);

    Fixture f;
    QDir::setCurrent(resources);  // the pictures of the build, by their "./Skin/..." paths
    QFile sheet(resources + QStringLiteral("/Skin/theme1/veskPro.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    theClientApp.m_strFontFamily = UiFontFamily::Choose(QFontDatabase().families());

    theClientApp.m_vecCorpInfo = {Corp(
        "corp-demo", {App("1", "Monitor", "Live video and playback of every camera of the organisation", "1"),
                      App("2", "Alarms", "Alarm messages with their pictures and clips, sorted by time and shop, "
                                         "marked read or deleted, with the recorded clip of each alarm",
                          "0"),
                      App("3", "Visitors", "Who came in today", "1")})};
    OperatePlatform page;
    for (const QSize& size : {QSize(1062, 680), QSize(1600, 900)}) {
        page.resize(size);
        page.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString path = out + QStringLiteral("/workbench-%1.png").arg(size.width());
        if (!page.grab().save(path))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
    return 0;
}
