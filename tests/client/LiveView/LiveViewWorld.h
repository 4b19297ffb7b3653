#pragma once
// The live-view page's world (a PageWorld lending the device, video player, monitor, record and
// user managers): channels in the fake device manager, and the page, whose play engine's
// registered callbacks a test fires from a thread of its own (as the media library's threads
// would). GUI thread only, except the callbacks.
#include <QApplication>
#include <memory>

#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "PageWorld.h"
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

struct World : PageWorld {
    World() : PageWorld(kDeviceManager | kVideoPlayer | kMonitorManager | kRecordManager | kUserManager)
    {
        QSystem::Instance()->TestVersion = false;
        // The account's capture and record folders, as a sign-in names them (the person's own).
        QSystem::Instance()->strCurCapPath = Folder(QStringLiteral("Capture"));
        QSystem::Instance()->strCurRecPath = Folder(QStringLiteral("Record"));

        auto lobby = OnlineChannel(kLobby, "SN-A", 1, "Lobby entrance");
        lobby.strDeviceAbility = "AudioTalk,PTZ";
        logic.Device().AddChannel(lobby);
        logic.Device().AddChannel(OnlineChannel(kBackDoor, "SN-A", 2, "Back door"));
        auto custom = OnlineChannel(kCustom, "SN-C", 1, "Vault");
        custom.iEncryptMode = 1;
        logic.Device().AddChannel(custom);
        auto tcm = OnlineChannel(kTcm, "SN-T", 1, "Garage");
        tcm.strDeviceAbility = "TCM";
        logic.Device().AddChannel(tcm);
        for (int i = 0; i < 3; ++i) {
            auto nvr = OnlineChannel(kNvr1 + i, "SN-N", i + 1, "Yard " + std::to_string(i + 1));
            nvr.strCatalog = "NVR";
            nvr.iEncryptMode = 1;
            logic.Device().AddChannel(nvr);
        }
        auto offline = OnlineChannel(kOffline, "SN-O", 1, "Shed");
        offline.bOnline = false;
        offline.strStatus = "offline";
        offline.strLastOffLineTime = "20260101T080000Z";
        logic.Device().AddChannel(offline);

        page = std::make_unique<RealMonitor>();
        page->resize(1026, 756);
        Show(page.get());
    }
    ~World() override { page.reset(); }

    void* MediaEngine() const override { return page->Engine(); }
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

    // One tick of the page's one-second re-open timer, at the clock's time.
    void RetryTick() { QMetaObject::invokeMethod(page.get(), "OnRealRetryTimeOut", Qt::DirectConnection); }
    void Refresh(int window, int state)
    {
        QMetaObject::invokeMethod(page.get(), "OnVideoWindowEvent", Qt::DirectConnection, Q_ARG(int, window),
                                  Q_ARG(int, state), Q_ARG(bool, false));
    }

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
