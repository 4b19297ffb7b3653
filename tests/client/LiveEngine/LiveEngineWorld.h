#pragma once
// The world of a live-engine test: a fake logic whose managers the application object holds,
// a hand-moved clock, capture/record/temp folders in a sandbox, a notification pop-up and a
// main window that record what reaches them, a capture sound that counts its plays, and the
// print log captured. GUI thread.
#include <QDir>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ClientAppReset.h"
#include "Common/Notify/INotificationPopup.h"
#include "Common/Notify/MessageInfo.h"
#include "Common/TonePreview.h"
#include "FakeLogic.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "ManualClock.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "vtl/DPrintLog.h"

class SosAlarmDlg;

namespace live_test {

class NoticeSpy : public INotificationPopup {
public:
    QWidget* Widget() override { return nullptr; }
    void AddMessage(const MessageInfo_t& msg, int) override { notices.push_back(msg); }
    std::vector<MessageInfo_t> notices;
};

class MainWindowStandIn : public IMainWindow {
public:
    QWidget* Widget() override { return nullptr; }
    void OnLogout() override {}
    void OnQuit() override {}
    ILiveView* GetRealMonitor() override { return nullptr; }
    bool IsTitleBarEnabled() const override { return true; }
    void SetTitleBarEnabled(bool) override {}
};

// A capture sound that counts instead of sounding.
class CountingTone : public TonePreview {
public:
    CountingTone(const QString& file, QObject* parent, int* plays) : TonePreview(file, parent), m_plays(plays) {}
    void Play() override { ++*m_plays; }
    void Stop() override {}

private:
    int* m_plays;
};

struct World {
    World()
    {
        ResetClientApp();
        theClientApp.m_pVideoPlayer = &logic.Video();
        theClientApp.m_pDeviceManager = &logic.Device();
        theClientApp.m_pUserManager = &logic.User();
        theClientApp.m_pMessageNotification = &popup;
        theClientApp.m_pMainFrame = &window;
        theClientApp.m_pSosAlarmDlg = reinterpret_cast<SosAlarmDlg*>(&sosStandIn);
        previousTone = TonePreview::Install([this](const QString& file, QObject* parent) -> TonePreview* {
            toneFiles << file;
            return new CountingTone(file, parent, &tonePlays);
        });
        QSystem* system = QSystem::Instance();
        system->strCurCapPath = Folder("Capture");
        system->strCurRecPath = Folder("Record");
        system->strCurUserTempPath = Folder("Temp");
        vtl::DPrintLog::instance()->SetCaptureSink([this](int, const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log += line + "\n";
        });
    }
    ~World()
    {
        vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
        TonePreview::Install(previousTone);
        ResetClientApp();
    }

    QString Folder(const QString& name) const
    {
        const QString path = sandbox.Root() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
    std::string Log()
    {
        std::lock_guard<std::mutex> lock(logMutex);
        return log;
    }
    // The path arguments of the player's calls of one operation, in order.
    std::vector<std::string> PathsOf(const std::string& op)
    {
        std::vector<std::string> paths;
        for (const FakeCall& call : logic.Video().Core().Calls(op))
            paths.push_back(call.args.substr(call.args.find('|') + 1));
        return paths;
    }
    void AddChannel(int64_t uid, const std::string& serial, int channelNo, const std::string& name,
                    const std::string& deviceName = "Device")
    {
        ZRLogic::ChannelInfo_t info;
        info.iUniqueID = uid;
        info.strDeviceId = serial;
        info.iChannelId = channelNo;
        info.strChannelName = name;
        info.strDisplayName = name;
        info.strDeviceName = deviceName;
        logic.Device().AddChannel(info);
    }

    SettingsSandbox sandbox;
    FakeLogic logic;
    ManualClock clock;
    NoticeSpy popup;
    MainWindowStandIn window;
    int sosStandIn = 0;  // the application object only tests that the SOS dialog exists
    int tonePlays = 0;
    QStringList toneFiles;
    TonePreview::Maker previousTone;
    std::mutex logMutex;
    std::string log;
};

}  // namespace live_test
