#pragma once
// The live-view page over the fake logic library: channels in the fake device manager, the
// fake video player whose registered callbacks a test fires from a thread of its own (as the
// media library's threads would), a hand-moved clock, the prompt answerer, a remembered-key
// store in a temporary folder and the settings sandbox. GUI thread only, except the callbacks.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <thread>

#include "Common/KeyMemory/KeyMemory.h"
#include "DeviceManager/ChannelInfo.h"
#include "FakeLogic.h"
#include "MainFrame/QGRTClientApp.h"
#include "ManualClock.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"

namespace live_test {

// Channel ids of the world. Devices: "SN-A" (two channels, "AudioTalk"), "SN-C" (custom key),
// "SN-T" (device password), "SN-N" (an NVR, custom key, three channels), "SN-O" (offline).
constexpr int64_t kLobby = 101;
constexpr int64_t kBackDoor = 102;
constexpr int64_t kCustom = 201;
constexpr int64_t kTcm = 301;
constexpr int64_t kNvr1 = 401;
constexpr int64_t kNvr2 = 402;
constexpr int64_t kNvr3 = 403;
constexpr int64_t kOffline = 501;
// Differs from kLobby only above bit 31.
constexpr int64_t kLobbyHigh = kLobby + (int64_t(7) << 32);

inline ZRLogic::ChannelInfo_t Channel(int64_t uid, const std::string& device, int number, const std::string& name)
{
    ZRLogic::ChannelInfo_t channel;
    channel.iUniqueID = uid;
    channel.strDeviceId = device;
    channel.iChannelId = number;
    channel.strChannelName = name;
    channel.strDisplayName = name;
    channel.strStatus = "online";
    channel.bOnline = true;
    return channel;
}

struct World {
    World()
    {
        QSystem::Instance()->Native = true;
        QSystem::Instance()->TestVersion = false;
        theClientApp.m_pDeviceManager = &logic.Device();
        theClientApp.m_pVideoPlayer = &logic.Video();
        theClientApp.m_pMonitorManager = &logic.Monitor();
        theClientApp.m_pRecordManager = &logic.Record();
        theClientApp.m_pUserManager = &logic.User();
        keys = std::make_unique<KeyMemory>(folder.path());
        theClientApp.m_pKeyMemory = keys.get();

        auto lobby = Channel(kLobby, "SN-A", 1, "Lobby entrance");
        lobby.strDeviceAbility = "AudioTalk,PTZ";
        logic.Device().AddChannel(lobby);
        logic.Device().AddChannel(Channel(kBackDoor, "SN-A", 2, "Back door"));
        auto custom = Channel(kCustom, "SN-C", 1, "Vault");
        custom.iEncryptMode = 1;
        logic.Device().AddChannel(custom);
        auto tcm = Channel(kTcm, "SN-T", 1, "Garage");
        tcm.strDeviceAbility = "TCM";
        logic.Device().AddChannel(tcm);
        for (int i = 0; i < 3; ++i) {
            auto nvr = Channel(kNvr1 + i, "SN-N", i + 1, "Yard " + std::to_string(i + 1));
            nvr.strCatalog = "NVR";
            nvr.iEncryptMode = 1;
            logic.Device().AddChannel(nvr);
        }
        auto offline = Channel(kOffline, "SN-O", 1, "Shed");
        offline.bOnline = false;
        offline.strStatus = "offline";
        offline.strLastOffLineTime = "20260101T080000Z";
        logic.Device().AddChannel(offline);

        page = std::make_unique<RealMonitor>();
        page->resize(1026, 756);
        page->show();
        const bool exposed = QTest::qWaitForWindowExposed(page.get());
        Q_UNUSED(exposed);
    }
    ~World()
    {
        page.reset();
        theClientApp.m_pKeyMemory = nullptr;
        keys.reset();
        theClientApp.m_pDeviceManager = nullptr;
        theClientApp.m_pVideoPlayer = nullptr;
        theClientApp.m_pMonitorManager = nullptr;
        theClientApp.m_pRecordManager = nullptr;
        theClientApp.m_pUserManager = nullptr;
    }

    QVideoWindow* Video() const { return page->VideoWindow(); }
    QWndManager* Grid() const { return page->VideoWindow()->Manager(); }
    int State(int window) const { return Video()->GetVideoState(window); }
    RealPlayWndInfo_t Record(int window) const
    {
        RealPlayWndInfo_t info;
        page->Engine()->GetWndInfo(window, &info);
        return info;
    }
    int Opens() { return logic.Video().Core().CallCount("OpenVideo"); }
    int Closes() { return logic.Video().Core().CallCount("CloseVideo"); }

    // Runs `fire` with the engine's registered callbacks on a thread of its own, then lets the
    // queued reports reach the page.
    void FromMedia(const std::function<void(const FakeVideoPlayer::Callbacks&, void*)>& fire)
    {
        void* context = page->Engine();
        const auto all = logic.Video().RegisteredCallbacks();
        const auto it = all.find(context);
        QVERIFY2(it != all.end(), "the engine registered no callbacks");
        const FakeVideoPlayer::Callbacks callbacks = it->second;
        std::thread media([&] { fire(callbacks, context); });
        media.join();
        Deliver();
    }
    void Result(int window, int result)
    {
        FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.playerResult(window, result, ctx); });
    }
    void Began(int window)
    {
        FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.playBegan(window, ctx); });
    }
    static void Deliver()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // One tick of the page's one-second re-open timer, at the clock's time.
    void RetryTick() { QMetaObject::invokeMethod(page.get(), "OnRealRetryTimeOut", Qt::DirectConnection); }
    void Refresh(int window, int state)
    {
        QMetaObject::invokeMethod(page.get(), "OnVideoWindowEvent", Qt::DirectConnection, Q_ARG(int, window),
                                  Q_ARG(int, state), Q_ARG(bool, false));
    }

    SettingsSandbox sandbox;
    QTemporaryDir folder;
    FakeLogic logic;
    ManualClock clock;
    PromptAnswerer prompts;
    std::unique_ptr<KeyMemory> keys;
    std::unique_ptr<RealMonitor> page;
};

// Runs one of the page's slots (private ones too) at once.
template <typename... Args>
void Call(World& w, const char* slot, Args... args)
{
    QVERIFY2(QMetaObject::invokeMethod(w.page.get(), slot, Qt::DirectConnection, args...), slot);
}

// Window `window` plays `channel` (opened, then its first picture).
inline void Playing(World& w, int64_t channel, int window)
{
    w.page->PlayChannelInWnd(channel, window, false);
    w.Began(window);
}

}  // namespace live_test
