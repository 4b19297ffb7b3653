#pragma once
// What the about and version-update tests share: a settings sandbox whose program folder holds
// the client version, the fake logic library as the application object's user manager, the
// prompt answerer, a hand-moved clock, the desktop's URL opener and installer launcher as
// doubles, and answers of the fake user manager delivered from its own thread.
#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <functional>
#include <memory>

#include "ClientAppReset.h"
#include "Common/DesktopServices.h"
#include "FakeLogic.h"
#include "InstallerLauncherDouble.h"
#include "MainFrame/QGRTClientApp.h"
#include "ManualClock.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "System/VersionUpdateDlg.h"
#include "UrlOpenerDouble.h"
#include "UserManagerEvents.h"

namespace settings_test {

struct Fixture {
    explicit Fixture(const QByteArray& clientVersion = "1.2.0", const QByteArray& settingsIni = QByteArray())
    {
        ResetClientApp();
        VersionUpdateDlg::ResetProcessValues();
        QDir().mkpath(sandbox.PublicDir());
        sandbox.WriteProgramFile("Version.ini", "[Version]\nVersion=" + clientVersion + "\n");
        if (!settingsIni.isEmpty())
            sandbox.WriteProgramFile("Settings.ini", settingsIni);
        SettingsSandbox::ReloadSettings();
        theClientApp.m_pUserManager = &logic.User();
        previousOpener = DesktopServices::Install(&opener);
        previousLauncher = DesktopServices::Install(&launcher);
    }
    ~Fixture()
    {
        DesktopServices::Install(previousOpener);
        DesktopServices::Install(previousLauncher);
        ResetClientApp();
        VersionUpdateDlg::ResetProcessValues();
    }

    // Delivers a version answer to request `seq` from the fake's thread and lets the GUI
    // thread handle it.
    void ReplyVersion(int seq, int result, const char* version, const char* force, const char* url = "",
                      const char* detail = "")
    {
        auto event = std::make_unique<ZRLogic::UserManagerGetLatestVersionEvent>();
        event->iKind = 1;
        event->iSeq = seq;
        event->iResult = result;
        event->strNewVersion = version;
        event->strForce = force;
        event->strUrl = url;
        event->strDetail = detail;
        Deliver(std::move(event));
    }
    void Deliver(std::unique_ptr<ZRLogic::ZRLogicEvent> event)
    {
        logic.User().Core().Deliver(std::move(event));
        logic.WaitDelivered();
        QCoreApplication::sendPostedEvents();
    }
    int LastSeq(const char* op)
    {
        const std::vector<FakeCall> calls = logic.User().Core().Calls(op);
        return calls.empty() ? -100 : calls.back().seq;
    }

    SettingsSandbox sandbox;
    FakeLogic logic;
    PromptAnswerer prompts;
    ManualClock clock;
    desktop::UrlOpenerDouble opener;
    desktop::InstallerLauncherDouble launcher;
    desktop::UrlOpener* previousOpener = nullptr;
    desktop::InstallerLauncher* previousLauncher = nullptr;
};

}  // namespace settings_test
