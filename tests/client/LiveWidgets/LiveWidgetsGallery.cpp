// live_widgets_gallery RESOURCES OUT: draws the live view's bottom bar (idle, playing, paused,
// talking, touring), the left bar over a small organisation, and the two password prompts
// (empty, typed, with an error) as a person sees them, with the program's built pictures, icon
// font and style sheet, into OUT/*.png. RESOURCES is a program folder made by the build (bin/).
// Not a test: a way to look.
//
//     QT_QPA_PLATFORM=offscreen bin/live_widgets_gallery bin /tmp/live-gallery
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Common/LoadingLayer.h"
#include "MainFrame/OpenVideoTipDlg.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealPlayWndInfo.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "TreeWidgets.h"

namespace {

QString g_out;

void Save(QWidget& widget, const char* name)
{
    QApplication::processEvents();
    const QString path = g_out + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
    if (!widget.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: live_widgets_gallery RESOURCES OUT\n");
        return 2;
    }
    const QString resources = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    g_out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QDir().mkpath(g_out);

    SettingsSandbox sandbox;
    QDir::setCurrent(resources);  // pictures are named below the program folder
    QFontDatabase::addApplicationFont(resources + QStringLiteral("/iconfont.ttf"));
    QFile sheet(resources + QStringLiteral("/Skin/theme1/veskPro.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));

    TreeWidgets org;  // the tree and the device manager (channel 11 holds every right below)
    org.harness.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(11, "DEMO1", 1, "Lobby entrance"), 1,
                              "Real,RecordReplay,Alarm,Capture,Recording,Talk,Ptz");
    PromptAnswerer prompts;

    RealBottomBar bar;
    bar.resize(1058, 60);
    bar.show();
    Save(bar, "bottom_bar_idle");
    RealPlayWndInfo_t info;
    info.iChannelId = 11;
    info.iPlayState = -1;
    info.bSupportTalk = true;
    info.bSupportPTZ = true;
    bar.UpdateWndState(info);
    Save(bar, "bottom_bar_playing");
    info.iPlayState = -2;
    info.iStreamType = 1;
    bar.UpdateWndState(info);
    Save(bar, "bottom_bar_paused");
    info.iPlayState = -1;
    info.bAudioOpen = true;
    info.bRecording = true;
    info.bTalking = true;
    info.bPTZOpen = true;
    bar.UpdateWndState(info);
    Save(bar, "bottom_bar_busy");
    bar.SetTourMode(true);
    Save(bar, "bottom_bar_touring");

    RealLeftBar left;
    left.SetTreeMode(0);
    left.setFixedWidth(210);
    left.resize(210, 640);
    left.show();
    left.Panel()->MainTree()->View()->expandAll();
    Save(left, "left_bar");
    left.GetLoadingLayer()->Start();
    left.GetLoadingLayer()->show();
    left.GetLoadingLayer()->raise();
    Save(left, "left_bar_loading");

    UnlockVideoDlg unlock;
    unlock.Reset();
    unlock.SetDeviceName(QStringLiteral("Lobby NVR"));
    unlock.show();
    Save(unlock, "unlock_empty");
    QTest::keyClicks(unlock.PasswordEdit(), QStringLiteral("my video key"));
    Save(unlock, "unlock_typed");
    unlock.PwdModeButton()->click();
    Save(unlock, "unlock_shown");
    unlock.hide();

    RtspPasswordVerifyDlg pwd;
    pwd.SetDevice(QStringLiteral("DEMO1"), 1, false);
    pwd.SetDeviceName(QStringLiteral("Gate camera"));
    pwd.Reset();
    pwd.show();
    Save(pwd, "password_empty");
    QTest::keyClicks(pwd.PasswordEdit(), QStringLiteral("1234"));
    pwd.OkButton()->click();
    Save(pwd, "password_error");
    pwd.hide();

    OpenVideoTipDlg tip;
    tip.show();
    Save(tip, "video_tip");
    return 0;
}
