// The main window over the fake logic library, offscreen: construction and the module tabs, the
// organisation change in order, the refreshed application list applied on the GUI thread, the
// close, quit and logout sequences (also when the request can't be posted), the system's close
// request, the tray and its menu, the free-space check, the stay-on-top band, the base size on a
// display change, and the alarm entry points.
#include <QCloseEvent>
#include <QTest>
#include <QScopeGuard>
#include <QFile>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimer>

#include "Common/Notify/MessageNotification.h"
#include "DiskSpaceDouble.h"
#include "MainFrame/OperatePlatform/OperatePlatform.h"
#include "MainFrame/TitleBarWidget.h"
#include "MainWindowFixture.h"
#include "Monitor/Monitor.h"
#include "System/IniConfig.h"
#include "System/VersionUpdateDlg.h"

using namespace main_window_test;

namespace {

void DeliverLogout(Fixture& f, int seq, int result = 0)
{
    f.ReplyTo<ZRLogic::UserManagerLogoutEvent>(seq, result);
    QCoreApplication::sendPostedEvents();
}

}  // namespace

class MainFrameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void construction()
    {
        Fixture f;
        MainFrame* w = f.Make();
        QCOMPARE(w->objectName(), QStringLiteral("MainFrame"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Tarvolin"));  // as the sign-in window's
        QCOMPARE(w->GetTabCount(), 1);
        QCOMPARE(w->TabBar()->tabText(0), QStringLiteral("Operate Platform"));
        auto* refresh = qobject_cast<QPushButton*>(w->TabBar()->tabButton(0, QTabBar::RightSide));
        QVERIFY(refresh);
        QCOMPARE(refresh->objectName(), QStringLiteral("btnOperateRefresh"));
        QCOMPARE(refresh->text(), QString(QChar(0xE690)));
        QCOMPARE(w->CurrentPage(), static_cast<QWidget*>(w->Workbench()));
        QVERIFY(w->MonitorPage()->isHidden());
        QCOMPARE(w->DiskTimer()->interval(), 1800000);
        QVERIFY(w->DiskTimer()->isActive());
        QVERIFY(f.Tray()->IsVisible());
        QCOMPARE(f.Tray()->ToolTip(), QStringLiteral("veskPro"));
        QVERIFY(w->GetLeftBar() == nullptr);
        QCOMPARE(w->GetPlayMode(), 0);
        // The monitor page loaded the current organisation; the user manager observes the window.
        QCOMPARE(f.Args(f.logic.Device().Core(), "ChangeCorp").size(), 1);
        QVERIFY(f.logic.User().Core().Observers().size() >= 1);
        QCOMPARE(f.logic.User().Core().CallCount("GetLatestVersion"), 1);

        refresh->click();
        QCOMPARE(f.logic.User().Core().CallCount("RefreshMiniAppList"), 1);
    }

    // The dialogs the window keeps at hand (version, avatar, settings) are windows of their own:
    // showing the main window shows none of them inside it.
    void keptDialogsStayOutOfTheWindow()
    {
        Fixture f;
        MainFrame* w = f.Make();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QList<QDialog*> dialogs = w->findChildren<QDialog*>();
        QStringList names;
        for (QDialog* dialog : dialogs) {
            names << dialog->objectName();
            QVERIFY2(dialog->isWindow(), qPrintable(dialog->objectName()));
            QVERIFY2(!dialog->isVisible(), qPrintable(dialog->objectName()));
        }
        for (const char* name : {"VersionUpdateDlg", "ModifyUserImageDlg", "SystemSetting"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
    }

    void openModule_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<bool>("opens");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("01") << "01" << true;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("x") << "x" << false;
    }
    void openModule()
    {
        QFETCH(QString, appId);
        QFETCH(bool, opens);
        Fixture f;
        MainFrame* w = f.Make();
        w->OnOpenModule(appId);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->GetTabCount(), opens ? 2 : 1);
        QCOMPARE(f.Args(f.logic.Push().Core(), "SetAppPush").size(), opens ? 2 : 1);  // the title bar's own first
        if (!opens)
            return;
        QCOMPARE(QString::fromStdString(f.logic.AppId()), appId);
        QCOMPARE(w->CurrentPage(), static_cast<QWidget*>(w->MonitorPage()));
        QVERIFY(w->MonitorPage()->isVisible() || !w->isVisible());
        // A second click selects the same tab; its app stays subscribed once, so that closing
        // the tab cleans all there was.
        w->TabBar()->setCurrentIndex(0);
        QCoreApplication::sendPostedEvents();
        w->OnOpenModule(appId);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->GetTabCount(), 2);
        QCOMPARE(w->TabBar()->currentIndex(), 1);
        QCOMPARE(QString::fromStdString(f.logic.AppId()), appId);
        QCOMPARE(f.Args(f.logic.Push().Core(), "SetAppPush"), (QStringList{"(null)", appId}));
        QCOMPARE(f.Args(f.logic.Push().Core(), "CleanAppPush"), QStringList());
    }

    // The monitor tab opened by an alarm carries no subscription: the tile's click then
    // subscribes its app once, however often it is clicked, and closing cleans it once.
    void aTabOpenedByAnAlarmIsSubscribedOnceByTheTile()
    {
        Fixture f;
        MainFrame* w = f.Make();
        MessageInfo_t alarm;
        alarm.iChannelUID = 101;
        w->OnRealVideoByAlarm(alarm);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->GetTabCount(), 2);
        QCOMPARE(f.Args(f.logic.Push().Core(), "SetAppPush"), QStringList{"(null)"});
        w->OnOpenModule("1");
        w->OnOpenModule("1");
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.Args(f.logic.Push().Core(), "SetAppPush"), (QStringList{"(null)", "1"}));
        auto* close = qobject_cast<QPushButton*>(w->TabBar()->tabButton(1, QTabBar::RightSide));
        QVERIFY(close);
        close->click();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.Args(f.logic.Push().Core(), "CleanAppPush"), QStringList{"1"});
        // Opened again afterwards: subscribed again, once.
        w->OnOpenModule("1");
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.Args(f.logic.Push().Core(), "SetAppPush"), (QStringList{"(null)", "1", "1"}));
    }

    void closeMonitorTab()
    {
        Fixture f;
        MainFrame* w = f.Make();
        w->OnOpenModule("1");
        QCoreApplication::sendPostedEvents();
        auto* close = qobject_cast<QPushButton*>(w->TabBar()->tabButton(1, QTabBar::RightSide));
        QVERIFY(close);
        QCOMPARE(close->objectName(), QStringLiteral("btnOperateClose"));
        QCOMPARE(close->text(), QString(QChar(0xE696)));
        f.logic.Journal().Clear();
        const int resetsBefore = f.pages.live->resets;
        close->click();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->GetTabCount(), 1);
        QVERIFY(f.pages.live->resets > resetsBefore);
        QCOMPARE(f.Args(f.logic.Push().Core(), "CleanAppPush"), QStringList{"1"});
        QCOMPARE(w->CurrentPage(), static_cast<QWidget*>(w->Workbench()));
        QCOMPARE(f.logic.AppId(), std::string());
        QVERIFY(w->TabAppIds().isEmpty() || w->TabAppIds().value(0).isEmpty());
    }

    // The switch runs in a fixed order and the new id survives the next save of the settings.
    void organisationChange()
    {
        Fixture f;
        MainFrame* w = f.Make();
        w->OnOpenModule("1");
        QCoreApplication::sendPostedEvents();
        f.logic.Journal().Clear();
        const int cleanBefore = f.logic.Push().Core().CallCount("CleanAppPush");
        QCOMPARE(cleanBefore, 0);

        w->m_pTitleBarWidget->OnCorpChanged("corp-b");
        QCOMPARE(f.logic.Journal().Entries().size(), size_t(0));  // queued to the window
        QCoreApplication::sendPostedEvents();

        const QStringList steps = f.Journal();
        const QStringList wanted{"push:CleanAppPush", "push:CleanAppPush", "logic:SetCurCorpId", "device:ChangeCorp",
                                 "push:SetAppPush"};
        QStringList seen;
        for (const QString& s : steps) {
            if (wanted.contains(s))
                seen << s;
        }
        QCOMPARE(seen, wanted);
        QCOMPARE(f.Args(f.logic.Push().Core(), "CleanAppPush"), (QStringList{"1", "(null)"}));
        QCOMPARE(QString::fromStdString(f.logic.CorpId()), QStringLiteral("corp-b"));
        QCOMPARE(f.Args(f.logic.Device().Core(), "ChangeCorp").size(), 2);
        QCOMPARE(w->GetTabCount(), 1);
        QVERIFY(w->TabAppIds().isEmpty() || w->TabAppIds().value(0).isEmpty());

        QSystem::Instance()->SaveSettings(true);
        QVERIFY(f.sandbox.ReadPublicFile("Settings.ini").contains("CurCopId=corp-b"));
        QCOMPARE(QSystem::Instance()->CurCopId, QStringLiteral("corp-b"));
    }

    void organisationNotInList()
    {
        Fixture f;
        MainFrame* w = f.Make();
        w->OnCorpChanged("gone");
        QCOMPARE(QString::fromStdString(f.logic.CorpId()), QStringLiteral("gone"));
        QCOMPARE(QSystem::Instance()->CurCopId, QStringLiteral("gone"));
        QCOMPARE(f.Args(f.logic.Push().Core(), "CleanAppPush"), QStringList{"(null)"});
    }

    // The refreshed list reaches the organisation list only on the GUI thread.
    void refreshedAppList()
    {
        Fixture f;
        MainFrame* w = f.Make();
        Q_UNUSED(w);
        const auto reply = [&f](int result, const char* corp) {
            auto event = std::make_unique<ZRLogic::UserManagerRefreshMiniAppListEvent>();
            event->iKind = 1;
            event->iSeq = 77;
            event->iResult = result;
            event->strCorpId = corp;
            event->strCorpName = "Alpha Renamed";
            event->strCorpIcon = "http://icons/alpha.png";
            event->strSdkParam = "sdk-new";
            ZRLogic::MiniAppInfo_t app;
            app.strAppId = "7";
            event->vecMiniApp = {app, app};
            f.logic.User().Core().Deliver(std::move(event));
            f.logic.WaitDelivered();
        };
        reply(0, "corp-a");
        // Delivered on the fake's thread; nothing changed yet.
        QCOMPARE(theClientApp.m_vecCorpInfo[0].strCorpName, std::string("Alpha"));
        QCOMPARE(theClientApp.m_vecCorpInfo[0].vecMiniApp.size(), size_t(1));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(theClientApp.m_vecCorpInfo[0].strCorpName, std::string("Alpha Renamed"));
        QCOMPARE(theClientApp.m_vecCorpInfo[0].strCorpIcon, std::string("http://icons/alpha.png"));
        QCOMPARE(theClientApp.m_vecCorpInfo[0].strSdkParam, std::string("sdk-new"));
        QCOMPARE(theClientApp.m_vecCorpInfo[0].vecMiniApp.size(), size_t(2));
        QCOMPARE(theClientApp.m_vecCorpInfo[1].strCorpName, std::string("Beta"));

        reply(30000, "corp-b");
        QCoreApplication::sendPostedEvents();
        QCOMPARE(theClientApp.m_vecCorpInfo[1].strCorpName, std::string("Beta"));
    }

    void closeAndQuit()
    {
        Fixture f;
        MainFrame* w = f.Make();
        w->show();
        QSystem::Instance()->DefaultExitChoice = 1;  // close, without asking
        // The system's close request runs the title bar's flow instead of closing.
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(f.Count("Logout"), 1);
        QCOMPARE(f.Count("SetLogReportInfo"), 1);
        w->OnClose();  // a second close before the answer: a second request
        QCOMPARE(f.Count("Logout"), 2);
        QVERIFY(f.exits.isEmpty());

        // An answer to someone else's request is not ours.
        DeliverLogout(f, 999);
        QVERIFY(f.exits.isEmpty());
        // The first answer ends the program, whatever its result; the window's own close passes.
        const std::vector<FakeCall> calls = f.logic.User().Core().Calls("Logout");
        DeliverLogout(f, calls.front().seq, 1);
        QCOMPARE(f.exits, QList<int>{0});
        QVERIFY(!w->isVisible());
        QVERIFY(!f.Tray()->IsVisible());
        QCOMPARE(f.Count("Logout"), 2);
    }

    void systemCloseMinimisesToTray_data()
    {
        QTest::addColumn<bool>("trayAvailable");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }
    void systemCloseMinimisesToTray()
    {
        QFETCH(bool, trayAvailable);
        Fixture f;
        f.trays.SetAvailable(trayAvailable);
        MainFrame* w = f.Make();
        w->show();
        QSystem::Instance()->DefaultExitChoice = 0;  // to the tray, without asking
        QCloseEvent close;
        QCoreApplication::sendEvent(w, &close);
        QVERIFY(!close.isAccepted());
        QCOMPARE(f.Count("Logout"), 0);
        if (trayAvailable) {
            QVERIFY(w->isHidden());
            QVERIFY(f.Tray()->IsVisible());
        } else {
            // Without a tray the window must stay reachable: minimised, not hidden.
            QVERIFY(w->isMinimized());
            QVERIFY(!f.Tray()->IsVisible());
        }
        QVERIFY(f.exits.isEmpty());
    }

    // A request that can't be posted gets no answer: close quits and logout logs out at once.
    void requestNotPosted()
    {
        {
            Fixture f;
            MainFrame* w = f.Make();
            f.logic.User().Core().SetAnswer("Logout", -1);
            w->OnClose();
            QCOMPARE(f.exits, QList<int>{0});
            QVERIFY(!theClientApp.m_bRestart);
        }
        {
            Fixture f;
            MainFrame* w = f.Make();
            QSystem::Instance()->AutoLogin = true;
            QSystem::Instance()->CurrentPassword = "secret";
            f.logic.User().Core().SetAnswer("Logout", -1);
            w->m_pTitleBarWidget->OnLogout();
            QCOMPARE(f.exits, QList<int>{0});
            QVERIFY(theClientApp.m_bRestart);
            QVERIFY(!QSystem::Instance()->AutoLogin);
            QVERIFY(QSystem::Instance()->CurrentPassword.isEmpty());
            QVERIFY(!f.Tray()->IsVisible());
        }
    }

    void logoutAnsweredToTheTitleBarOnly()
    {
        Fixture f;
        MainFrame* w = f.Make();
        w->m_pTitleBarWidget->OnLogout();
        QCOMPARE(f.Count("Logout"), 1);
        DeliverLogout(f, f.logic.User().Core().Calls("Logout").back().seq);
        // The title bar's answer leads to a logout with restart, not to a plain quit.
        QCOMPARE(f.exits, QList<int>{0});
        QVERIFY(theClientApp.m_bRestart);
    }

    void trayMenu()
    {
        Fixture f;
        MainFrame* w = f.Make();
        w->show();
        desktop::SystemTrayDouble* tray = f.Tray();
        desktop::TrayMenu menu = tray->OpenMenu();
        QCOMPARE(menu.size(), 2);
        QCOMPARE(menu[0].text, QStringLiteral("Hide Application"));
        QCOMPARE(menu[1].text, QStringLiteral("Exit"));
        QVERIFY(tray->Choose(menu[0].id));
        QVERIFY(w->isMinimized());  // minimised, not hidden
        QVERIFY(w->isVisible());

        w->OnMinToSystemTray();
        QVERIFY(w->isHidden());
        menu = tray->OpenMenu();
        QCOMPARE(menu[0].text, QStringLiteral("Show Application"));
        QVERIFY(tray->Click(QSystemTrayIcon::Trigger));
        QVERIFY(w->isHidden());  // a single click does nothing
        QVERIFY(tray->Choose(menu[0].id));
        QVERIFY(w->isVisible());

        w->OnMinToSystemTray();
        QVERIFY(tray->Click(QSystemTrayIcon::DoubleClick));
        QVERIFY(w->isVisible());

        QVERIFY(tray->Choose(MainFrame::kTrayExit));
        QCOMPARE(f.Count("Logout"), 1);
    }

    void topMost_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("pageAsks");
        QTest::addColumn<bool>("inBand");
        QTest::newRow("chosen, full screen leaves") << true << false << false;
        QTest::newRow("chosen, full screen ends") << true << true << true;
        QTest::newRow("not chosen, full screen leaves") << false << false << false;
        QTest::newRow("not chosen, full screen ends") << false << true << false;
    }
    void topMost()
    {
        QFETCH(bool, chosen);
        QFETCH(bool, pageAsks);
        QFETCH(bool, inBand);
        Fixture f;
        MainFrame* w = f.Make();
        w->OnTop(chosen);
        QCOMPARE(f.stacking.StaysOnTop(w), chosen);
        w->SetTopMost(pageAsks);
        QCOMPARE(f.stacking.StaysOnTop(w), inBand);
        QCOMPARE(w->IsTopMost(), chosen);
        QCOMPARE(f.stacking.StayOnTopHistory(w), (QList<bool>{chosen, inBand}));
    }

    void displayChange()
    {
        Fixture f;
        MainFrame* w = f.Make(QRect(0, 0, 1366, 728));
        w->ResizeMainFrame();
        QCOMPARE(w->size(), QSize(1024, 585));
        QCOMPARE(w->minimumSize(), QSize(1024, 585));
        f.workArea = QRect(0, 0, 1920, 1040);
        QScreen* screen = QGuiApplication::primaryScreen();
        Q_EMIT screen->availableGeometryChanged(f.workArea);
        QTimer* timer = w->DisplayChangeTimer();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        QCOMPARE(w->size(), QSize(1024, 585));  // not before the delay
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QCOMPARE(w->size(), QSize(1280, 731));
        QCOMPARE(w->BaseSize(), QSize(1280, 731));
    }

    void layoutAndCorners()
    {
        Fixture f;
        MainFrame* w = f.Make();
        w->ResizeMainFrame();
        w->show();
        QCOMPARE(w->size(), QSize(1280, 731));
        QCOMPARE(w->TabBar()->geometry(), QRect(QPoint(0, 55), QPoint(1276, 93)));
        QCOMPARE(w->CurrentPage()->geometry().top(), 103);
        // Rounded corners at normal size, square ones when the title bar is maximised.
        QVERIFY(!w->mask().contains(QPoint(0, 0)));
        QVERIFY(w->mask().contains(QPoint(640, 300)));
        w->m_pTitleBarWidget->OnBtnMax();
        w->LayoutChildren();
        QVERIFY(w->mask().contains(QPoint(0, 0)));
    }

    // With the program's style sheet, the "Operate Platform" tab is wide enough for what it
    // shows side by side: its padding (12 px left, 8 px right), the icon and 4 px, the whole
    // text in the tab's 14 px font, 4 px and the refresh button; else the text is cut.
    void workbenchTabShowsItsWholeText()
    {
        const QString bin = QCoreApplication::applicationDirPath();
        QFile sheet(bin + QStringLiteral("/Skin/theme1/veskPro.qss"));
        QVERIFY2(sheet.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(sheet.fileName()));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        Fixture f;
        MainFrame* w = f.Make();
        w->ResizeMainFrame();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTabBar* bar = w->TabBar();
        QWidget* refresh = bar->tabButton(0, QTabBar::RightSide);
        QVERIFY(refresh);
        QFont font = bar->font();
        font.setPixelSize(14);
        const int text = QFontMetrics(font).horizontalAdvance(bar->tabText(0));
        // (The icon's picture is not in the test's program folder; without it the tab has no
        // room for it.)
        const int icon = bar->tabIcon(0).isNull() ? 0 : bar->iconSize().width() + 4;
        const int needed = 12 + icon + text + 4 + refresh->width() + 8;
        QVERIFY2(bar->tabRect(0).width() >= needed,
                 qPrintable(QStringLiteral("tab %1 px wide, %2 px needed").arg(bar->tabRect(0).width()).arg(needed)));
        // The refresh button stays inside its tab.
        QVERIFY(bar->tabRect(0).contains(refresh->geometry()));
    }

    void edgeDrag()
    {
        Fixture f;
        MainFrame* w = f.Make();
        w->ResizeMainFrame();
        w->setGeometry(QRect(100, 100, 1280, 731));
        w->show();
        const QRect g = w->geometry();
        // Press on the left edge, drag to the right: stops at the base width.
        const QPoint press(1, 300);
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, press);
        QCOMPARE(w->ResizeRegion(), 7);
        QCOMPARE(w->cursor().shape(), Qt::SizeHorCursor);
        QMouseEvent move(QEvent::MouseMove, press + QPoint(300, 0), w->mapToGlobal(press) + QPoint(300, 0),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
        QCOMPARE(w->geometry().right(), g.right());
        QCOMPARE(w->geometry().left(), g.right() - 1280);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, press);
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
    }

    void fillingTheWorkAreaSetsTheNormalGeometry()
    {
        Fixture f;
        MainFrame* w = f.Make();
        w->ResizeMainFrame();
        w->show();
        for (const QRect& r : {QRect(0, 0, 1920, 1040), QRect(0, 0, 1918, 1040)}) {
            w->SetNormalGeometry(QRect(5, 5, 1100, 600));
            w->setGeometry(r);
            const QPoint press(r.width() - 1, r.height() - 1);
            QMouseEvent down(QEvent::MouseButtonPress, press, w->mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(w, &down);
            QCOMPARE(w->ResizeRegion(), 2);
            QMouseEvent up(QEvent::MouseButtonRelease, press, w->mapToGlobal(press), Qt::LeftButton, Qt::NoButton,
                           Qt::NoModifier);
            QCoreApplication::sendEvent(w, &up);
            const bool fills = r.width() == 1920;
            QCOMPARE(w->NormalPos(), fills ? QPoint(447, 227) : QPoint(5, 5));
            QCOMPARE(w->NormalSize(), fills ? QSize(1024, 585) : QSize(1100, 600));
        }
    }

    void diskCheck_data()
    {
        QTest::addColumn<qint64>("recordMiB");
        QTest::addColumn<qint64>("tempMiB");
        QTest::addColumn<bool>("tempElsewhere");
        QTest::addColumn<int>("queries");
        QTest::addColumn<int>("recFull");
        QTest::addColumn<int>("notices");
        QTest::newRow("one file system at 150 MiB") << qint64(150) << qint64(150) << false << 1 << 1 << 1;
        QTest::newRow("one file system with room") << qint64(5000) << qint64(5000) << false << 1 << 0 << 0;
        QTest::newRow("only the temporary folder short") << qint64(5000) << qint64(150) << true << 2 << 0 << 1;
        // A volume that can't be measured is taken as full: recording stops and the person is told.
        QTest::newRow("failed query") << qint64(-1) << qint64(-1) << false << 1 << 1 << 1;
    }
    void diskCheck()
    {
        QFETCH(qint64, recordMiB);
        QFETCH(qint64, tempMiB);
        QFETCH(bool, tempElsewhere);
        QFETCH(int, queries);
        QFETCH(int, recFull);
        QFETCH(int, notices);
        Fixture f;
        f.WithPopup();
        MainFrame* w = f.Make();
        QSystem* system = QSystem::Instance();
        const QString root = f.sandbox.Root();
        system->strCurCapPath = root + "/Capture/h";
        system->strCurRecPath = root + "/Record/h";
        system->strCurUserTempPath = root + "/User/h/Temp";
        for (const QString& p : {system->strCurCapPath, system->strCurRecPath, system->strCurUserTempPath})
            QVERIFY(QDir().mkpath(p));
        desktop::DiskSpaceDouble disk(recordMiB < 0 ? -1 : recordMiB * 1048576);
        disk.SetBytesBelow(system->strCurUserTempPath, tempMiB < 0 ? -1 : tempMiB * 1048576);
        desktop::DiskSpace* previous = DesktopServices::Install(&disk);
        if (tempElsewhere) {
            MainFrameDiskCheck::Probes probes = MainFrameDiskCheck::SystemProbes();
            probes.fileSystemOf = [system](const QString& folder) {
                return folder == system->strCurUserTempPath ? QStringLiteral("other") : QStringLiteral("main");
            };
            w->SetDiskProbes(probes);
        }
        QSignalSpy full(w, &MainFrame::SignalRecDiskFull);
        w->OnDiskChecker();
        DesktopServices::Install(previous);
        QCOMPARE(disk.Queries().size(), queries);
        QCOMPARE(full.size(), recFull);
        QCOMPARE(f.pages.live->diskFull, recFull);
        QCOMPARE(f.pages.playback->diskFull, recFull);
        QCOMPARE(f.pages.alarm->diskFull, recFull);
        QCOMPARE(f.popup.texts.size(), notices);
        if (notices) {
            QCOMPARE(f.popup.texts.front(), QStringLiteral("The disk is insufficient, you need to free space!"));
            QCOMPARE(f.popup.screens.front(), -1);
        }
    }

    void diskCheckSkipsMissingFolders()
    {
        Fixture f;
        f.WithPopup();
        MainFrame* w = f.Make();
        QSystem* system = QSystem::Instance();
        system->strCurCapPath = f.sandbox.Root() + "/missing";
        system->strCurRecPath = f.sandbox.Root();
        system->strCurUserTempPath = f.sandbox.Root();
        desktop::DiskSpaceDouble disk(0);
        desktop::DiskSpace* previous = DesktopServices::Install(&disk);
        w->OnDiskChecker();
        DesktopServices::Install(previous);
        QCOMPARE(disk.Queries().size(), 0);
        QVERIFY(f.popup.texts.isEmpty());
    }

    // A channel id above 32 bits reaches the live page whole.
    void alarmEntryPoints()
    {
        Fixture f;
        MainFrame* w = f.Make();
        w->OnMinToSystemTray();
        MessageInfo_t msg;
        msg.iChannelUID = (int64_t(1) << 32) + 5;
        msg.iMsgKind = 3;
        w->OnRealVideoByAlarm(msg);
        QCoreApplication::sendPostedEvents();
        QVERIFY(w->isVisible());
        QCOMPARE(w->GetTabCount(), 2);
        QCOMPARE(f.pages.live->played, QList<int64_t>{msg.iChannelUID});
        // No application id for a tab opened from a notification.
        QCOMPARE(f.Args(f.logic.Push().Core(), "SetAppPush"), QStringList{"(null)"});

        w->OnQueryAlarmRecord(msg);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->GetTabCount(), 2);
        QCOMPARE(f.pages.alarm->opened, QList<int64_t>{msg.iChannelUID});

        w->OnAcceptFriendRequest(int64_t(1) << 40);
        w->OnRejectFriendRequest(9);
        QCOMPARE(f.Args(f.logic.User().Core(), "AcceptFriend"),
                 (QStringList{QString::number(int64_t(1) << 40) + "|true", "9|false"}));
    }

    void versionCheck_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("newer") << true << true << true;
        QTest::newRow("none newer") << true << false << false;
        QTest::newRow("failed") << false << false << false;
    }
    void versionCheck()
    {
        QFETCH(bool, success);
        QFETCH(bool, newer);
        QFETCH(bool, kept);
        Fixture f;
        MainFrame* w = f.Make();
        w->OnShowUpdateVersion(success, newer, false);
        QCOMPARE(w->GetVersionUpdateDlg() != nullptr, kept);
        // The pop-up's new-version button brings the window back with the prompt, while there
        // is one; without one the window still comes back.
        w->showMinimized();
        if (QWidget* prompt = w->GetVersionUpdateDlg())
            prompt->hide();
        w->OnShowUpdateDlg();
        QVERIFY(!w->isMinimized());
        if (kept)
            QVERIFY(w->GetVersionUpdateDlg()->isVisible());
    }
    // A pop-up made while the window is up asks the window to connect its requests: the
    // pop-up's new-version button brings the minimised window back.
    void popupRequestsReachTheWindow()
    {
        Fixture f;
        MainFrame* w = f.Make();
        MessageNotification popup;
        w->showMinimized();
        emit popup.SignalUpdateVersion();
        QVERIFY(!w->isMinimized());
    }
};

QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
