// monitor_gallery RESOURCES OUT: draws the monitor page with each of its sub-pages (stand-ins
// beside a small organisation's tree) as a person sees it,
// with the program's built pictures, icon font and style sheet, into OUT/monitor_<n>.png.
// RESOURCES is a program folder made by the build (bin/). Not a test: a way to look.
//
//     QT_QPA_PLATFORM=offscreen bin/monitor_gallery bin /tmp/monitor-gallery
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QStackedWidget>
#include <cstdio>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/NoneDeviceDlg.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/Monitor.h"
#include "PageStandIns.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "TreeWidgets.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: monitor_gallery RESOURCES OUT\n");
        return 2;
    }
    const QString resources = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QDir().mkpath(out);

    SettingsSandbox sandbox;
    QSystem::Instance()->m_strVersion = QStringLiteral("1.0.0");
    QSystem::Instance()->strCurCapPath = QStringLiteral("/home/user/VeskPro/Capture/H");
    QSystem::Instance()->strCurRecPath = QStringLiteral("/home/user/VeskPro/Record/H");
    QSystem::Instance()->MessagePrompt = true;
    QDir::setCurrent(resources);  // pictures are named below the program folder
    QFontDatabase::addApplicationFont(resources + QStringLiteral("/iconfont.ttf"));
    QFile sheet(resources + QStringLiteral("/Skin/theme1/veskPro.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));

    TreeWidgets org;
    PageLog log;
    StandInFactory factory(&log);
    PromptAnswerer prompts;
    Monitor monitor;
    monitor.resize(1280, 760);
    monitor.show();
    monitor.OnViewCommon(QStringLiteral("ViewCmd-AlarmModuleRedDot"), QStringLiteral("show"));
    for (DeviceListPanel* panel : monitor.findChildren<DeviceListPanel*>())
        panel->MainTree()->View()->expandAll();
    for (int page = 0; page < 5; ++page) {
        monitor.OnShowView(page);
        QApplication::processEvents();
        const QString path = out + QStringLiteral("/monitor_%1.png").arg(page);
        if (!monitor.grab().save(path))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
    return 0;
}
