#pragma once
// What the main-window tests share: the sign-in fixture (settings sandbox, fake logic delivering
// from its own threads, prompt answerer, machine id, clock) with two organisations, monitor
// pages that record what reaches them, the stacking and tray doubles, a fixed work area, a
// notification pop-up that keeps what it is shown, and the event-loop exit recorded instead of
// run.
#include <QDir>
#include <QLabel>
#include <QList>
#include <memory>

#include "../Login/LoginFixture.h"
#include "Common/Notify/INotificationPopup.h"
#include "Common/Notify/MessageInfo.h"
#include "Common/SosAlarmDlg.h"
#include "MainFrame/MainFrame.h"
#include "Monitor/AlarmPageBase.h"
#include "Monitor/IDeviceConfigPage.h"
#include "Monitor/LivePageBase.h"
#include "Monitor/MonitorPageFactory.h"
#include "Monitor/PlaybackPageBase.h"
#include "SystemTrayMakerDouble.h"
#include "WindowStackingDouble.h"

namespace main_window_test {

// The live page: records played channels and disk-full calls.
class LiveDouble : public LivePageBase {
public:
    bool HasOpenWnd() override { return false; }
    void PlayChannel(int64_t id) override { played << id; }
    void ReLayoutVideo() override {}
    void ResetPage() override { ++resets; }
    void SetLeftBarMode(int) override {}
    void SetPageActive(bool) override {}
    bool IsTourMode() const override { return false; }
    void ExitTourMode() override {}
    void StopTour() override {}
    void PlayChannelInWnd(int64_t, int, bool) override {}
    void PlayAndTalk(int64_t) override {}
    void OnAcceptDropEvent(int, QByteArray) override {}
    void OnRecDiskFull() override { ++diskFull; }
    QList<int64_t> played;
    int resets = 0;
    int diskFull = 0;
};

class PlaybackDouble : public PlaybackPageBase {
public:
    bool CheckDownloadTasks() override { return keepDownloads; }
    void InitTreeState(int) override {}
    void Reset() override {}
    void SetActive(bool) override {}
    void UpdatePopupPosition() override {}
    void OnRecDiskFull() override { ++diskFull; }
    bool keepDownloads = false;
    int diskFull = 0;
};

class AlarmDouble : public AlarmPageBase {
public:
    void AddAlarmMessage(const MessageInfo_t&) override {}
    void InitTreeState(int) override {}
    void OpenAlarmMessage(int64_t id, QString, QString, int64_t) override { opened << id; }
    void Reset() override {}
    void SetActive(bool) override {}
    void UpdatePopupPosition() override {}
    void OnRecDiskFull() override { ++diskFull; }
    QList<int64_t> opened;
    int diskFull = 0;
};

class DeviceConfigDouble : public IDeviceConfigPage {
public:
    void LoadPage() override {}
    // What the page would hand its web page, in order.
    void PushSilenceMessage(QString strJson) override { silenced << strJson; }
    QStringList silenced;
    // Owned by the monitor page's stack once handed over.
    QWidget* PageWidget() override { return label; }
    QLabel* label = new QLabel(QStringLiteral("device configuration"));
};

class PageFactory : public MonitorPageFactory {
public:
    LivePageBase* CreateLivePage(QWidget*) override { return live = new LiveDouble; }
    PlaybackPageBase* CreatePlaybackPage(QWidget*) override { return playback = new PlaybackDouble; }
    AlarmPageBase* CreateAlarmPage(QWidget*) override { return alarm = new AlarmDouble; }
    // The label goes with the monitor page's stack; the double itself stays here.
    IDeviceConfigPage* CreateDeviceConfigPage() override
    {
        auto* page = new DeviceConfigDouble;
        configs.emplace_back(page);
        return page;
    }
    LiveDouble* live = nullptr;
    PlaybackDouble* playback = nullptr;
    AlarmDouble* alarm = nullptr;
    std::vector<std::unique_ptr<DeviceConfigDouble>> configs;
};

// The program's own monitor pages, but the device-configuration page (a web page) stood in for.
class ProgramPages : public MonitorPageFactory {
public:
    IDeviceConfigPage* CreateDeviceConfigPage() override
    {
        auto* page = new DeviceConfigDouble;
        configs.emplace_back(page);
        return page;
    }
    std::vector<std::unique_ptr<DeviceConfigDouble>> configs;
};

class PopupDouble : public INotificationPopup {
public:
    QWidget* Widget() override { return &widget; }
    void AddMessage(const MessageInfo_t& msg, int screen) override
    {
        texts << msg.strText;
        screens << screen;
    }
    QWidget widget;
    QStringList texts;
    QList<int> screens;
};

struct Fixture : login_test::Fixture {
    Fixture()
    {
        sandbox.WritePublicFile("Settings.ini", "[Function]\nCurCopId=corp-a\n");
        SettingsSandbox::ReloadSettings();
        ZRLogic::CorpInfo_t a = login_test::Corp("corp-a", "Alpha");
        a.strSdkParam = "sdk-a";
        a.strPushParam = "push-a";
        ZRLogic::MiniAppInfo_t monitor;
        monitor.strAppId = "1";
        monitor.strAppName = "Monitor";
        a.vecMiniApp.push_back(monitor);
        ZRLogic::CorpInfo_t b = login_test::Corp("corp-b", "Beta");
        b.strSdkParam = "sdk-b";
        b.strPushParam = "push-b";
        theClientApp.m_vecCorpInfo = {a, b};
        theClientApp.m_pDeviceManager = &logic.Device();
        previousPages = MonitorPageFactory::Install(&pages);
        previousStacking = desktop::WindowStacking::Install(&stacking);
        previousTray = desktop::SystemTrayMaker::Install(&trays);
        QSystem::Instance()->AskExitChoice = false;
    }
    ~Fixture()
    {
        window.reset();
        theClientApp.m_pMainFrame = nullptr;
        theClientApp.m_pMessageNotification = nullptr;
        delete theClientApp.m_pSosAlarmDlg;
        theClientApp.m_pSosAlarmDlg = nullptr;
        MonitorPageFactory::Install(previousPages);
        desktop::WindowStacking::Install(previousStacking);
        desktop::SystemTrayMaker::Install(previousTray);
    }

    // The main window on a 1920 x 1040 work area (or `area`), with the loop exit recorded.
    MainFrame* Make(const QRect& area = QRect(0, 0, 1920, 1040))
    {
        workArea = area;
        window.reset(new MainFrame(nullptr));
        window->SetWorkAreaSource([this](const QWidget*) { return workArea; });
        window->SetExitLoop([this](int code) { exits << code; });
        theClientApp.m_pMainFrame = window.get();
        QCoreApplication::sendPostedEvents();
        return window.get();
    }
    // The pop-up and the SOS dialog the notices need.
    void WithPopup()
    {
        theClientApp.m_pMessageNotification = &popup;
        theClientApp.m_pSosAlarmDlg = new SosAlarmDlg();
    }
    desktop::SystemTrayDouble* Tray() { return trays.Last(); }
    QStringList Journal(const std::string& prefix = std::string())
    {
        QStringList out;
        for (const std::string& e : logic.Journal().Matching(prefix))
            out << QString::fromStdString(e);
        return out;
    }
    QStringList Args(FakeManagerCore& core, const char* op)
    {
        QStringList out;
        for (const FakeCall& c : core.Calls(op))
            out << QString::fromStdString(c.args);
        return out;
    }

    PageFactory pages;
    MonitorPageFactory* previousPages = nullptr;
    desktop::WindowStackingDouble stacking;
    desktop::WindowStacking* previousStacking = nullptr;
    desktop::SystemTrayMakerDouble trays;
    desktop::SystemTrayMaker* previousTray = nullptr;
    PopupDouble popup;
    QRect workArea;
    QList<int> exits;
    std::unique_ptr<MainFrame> window;
};

}  // namespace main_window_test
