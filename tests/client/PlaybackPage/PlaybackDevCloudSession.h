#pragma once
// The whole program's playback page against devcloud and its media server, offscreen, for the
// time axis's devcloud test and its benchmark: devcloud starts with its media server, the demo
// account signs in through the real sign-in dialog, the monitor tile opens the monitor page,
// which shows the playback page switched to its time axis. The device-configuration page, the
// machine id, the window stacking, the tray and the pop-up are stood in for (ProgramSession).
// Other pages' devcloud tests sign in the same way (SignIn) against a devcloud of their own
// (started with a broker or a fixture of their own), and may keep the program's own pop-up.
//
// One per program: the logic library cannot come back after UnInstance. GUI thread only.
#include <QAbstractItemView>
#include <QDataStream>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "../MainWindow/MainWindowFixture.h"
#include "ChannelRows.h"
#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "DevCloudFixture.h"
#include "DeviceManager/IDeviceManager.h"
#include "Monitor/Monitor.h"
#include "Monitor/Playback/Playback.h"
#include "Monitor/Playback/PlaybackTimeAxis.h"
#include "Monitor/Playback/PlaybackBottomBar.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "ProgramSession.h"
#include "VideoWindow/QVideoWindow.h"

namespace playback_devcloud {

constexpr int kWaitMs = 120000;  // bounds a broken build; a loaded machine takes its time

// A channel drop's bytes, as the tree's drag carries them.
inline QByteArray DropBytes(int64_t channel)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint64(channel);
    return bytes;
}

class Session {
public:
    // What a session runs against and keeps of the program.
    struct Options {
        // A devcloud started by the caller (outliving the session); null: the session starts
        // devcloud with its media server.
        devcloudtest::DevCloudFixture* cloud = nullptr;
        // Written as SystemConfig.ini when not empty.
        QByteArray systemConfig;
        // The program's own pop-up stays (pushed alarms reach the alarm page through it).
        bool keepPopup = false;
    };

    Session() : Session(Options()) {}
    explicit Session(const Options& options) : m_keepPopup(options.keepPopup)
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        cloud = options.cloud;
        if (!cloud) {
            m_ownedCloud = std::make_unique<devcloudtest::DevCloudFixture>(
                devcloudtest::DevCloudFixture::SignInArgs(), devcloudtest::DevCloudFixture::Media::kOn);
            cloud = m_ownedCloud.get();
        }
        if (!cloud->Started())
            return;
        sandbox = std::make_unique<SettingsSandbox>();
        QDir().mkpath(sandbox->PublicDir());
        ProgramSession::WriteCloudSettings(*sandbox, cloud->HttpPort());
        if (!options.systemConfig.isEmpty())
            sandbox->WritePublicFile("SystemConfig.ini", options.systemConfig);
        SettingsSandbox::ReloadSettings();
        ResetClientApp();
        m_program = std::make_unique<ProgramSession>(&pages);
        prompts = &m_program->Prompts();
    }
    ~Session()
    {
        if (theClientApp.m_pMessageNotification == &m_popup)
            theClientApp.m_pMessageNotification = m_realPopup;
        prompts = nullptr;
        m_program.reset();  // closes the program, then puts back what it replaced
        sandbox.reset();
        m_ownedCloud.reset();
        cloud = nullptr;
    }

    // Signs in and opens the playback page's time axis; the reason when it did not.
    std::string Open()
    {
        const std::string failed = SignIn();
        if (!failed.empty())
            return failed;
        window->MonitorPage()->OnShowView(1);
        page = dynamic_cast<Playback*>(window->MonitorPage()->GetPlayback());
        if (!page)
            return "the playback page is not the program's";
        page->Button("btnMode")->setChecked(false);
        page->OnRecordModeChanged();
        QAbstractItemView* tree = page->LeftBar()->Panel()->MainTree()->View();
        if (!QTest::qWaitFor([&] { return FindChannel(*tree->model(), QStringLiteral("Lobby entrance")).isValid(); },
                             kWaitMs))
            return "the tree has no Lobby entrance";
        return std::string();
    }

    // Signs the demo account in through the sign-in dialog and opens the monitor page with the
    // organisation loaded; the reason when it did not.
    std::string SignIn()
    {
        if (!cloud->Started())
            return cloud->StartError();
        if (!m_program->SignInAsDemo(*cloud))
            return "sign-in failed";
        window = m_program->Window();
        if (!window)
            return "no main window";
        m_realPopup = theClientApp.m_pMessageNotification;
        if (!m_keepPopup)
            theClientApp.m_pMessageNotification = &m_popup;
        return ProgramSession::OpenMonitor(window).toStdString();
    }

    // The unique id of a device's channel, -1 when the device manager does not know it.
    static int64_t ChannelId(const char* szDeviceId, int iChannelNo)
    {
        return theClientApp.m_pDeviceManager ? theClientApp.m_pDeviceManager->GetChannelUID(szDeviceId, iChannelNo)
                                             : -1;
    }

    // Drops a channel on window `w` of mode `mode` and waits for a day with records (going a
    // day back from today while a day has none) to play. False when none played.
    bool DropAndPlay(int mode, int w, int64_t channel)
    {
        PlaybackTimeAxis* axis = page->TimeAxis();
        axis->SetMode(mode);
        axis->VideoWindow(mode)->SetSelectedWnd(w);
        axis->OnAcceptDropEvent(DropBytes(channel), 8);
        QVideoWindow* video = axis->VideoWindow(mode);
        for (int back = 0; back < 6; ++back) {
            if (!QTest::qWaitFor([&] { return video->GetVideoState(w) != 2; }, kWaitMs))
                return false;
            if (video->GetVideoState(w) != 18 && video->GetVideoState(w) != 9)
                break;
            axis->BottomBar(mode)->OnPrevBtnClicked();
        }
        return QTest::qWaitFor([&] { return video->GetVideoState(w) == 1; }, kWaitMs);
    }

    devcloudtest::DevCloudFixture* cloud = nullptr;
    std::unique_ptr<SettingsSandbox> sandbox;
    // The program session's answerer (null when devcloud did not start).
    PromptAnswerer* prompts = nullptr;
    MainFrame* window = nullptr;
    Playback* page = nullptr;
    main_window_test::ProgramPages pages;

private:
    std::unique_ptr<devcloudtest::DevCloudFixture> m_ownedCloud;
    bool m_keepPopup = false;
    std::unique_ptr<ProgramSession> m_program;
    main_window_test::PopupDouble m_popup;
    INotificationPopup* m_realPopup = nullptr;
};

}  // namespace playback_devcloud
