#pragma once
// The world of one page of the program over the fake logic library (see FakeLogicWorld): on top
// of it the prompt answerer, a remembered-key store in a temporary folder that the application
// object holds while the world exists, and the native edition's settings. A world whose page has
// a play engine names it (MediaEngine); FromMedia then fires the engine's registered player
// callbacks from a thread of its own, as the media library's threads would. GUI thread only,
// except the callbacks.
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Common/KeyMemory/KeyMemory.h"
#include "DeviceManager/ChannelInfo.h"
#include "FakeLogicWorld.h"
#include "PromptAnswerer.h"
#include "System/QSystem.h"

// An online channel `number` of device `device`, named `name`.
inline ZRLogic::ChannelInfo_t OnlineChannel(int64_t uid, const std::string& device, int number,
                                            const std::string& name)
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

class PageWorld : public FakeLogicWorld {
public:
    using MediaFire = std::function<void(const FakeVideoPlayer::Callbacks&, void*)>;

    explicit PageWorld(unsigned managers, AppObject app = AppObject::kKept) : FakeLogicWorld(managers, app)
    {
        Begin();
    }
    PageWorld(unsigned managers, AppObject app, qint64 clockStartMs)
        : FakeLogicWorld(managers, app, clockStartMs)
    {
        Begin();
    }
    virtual ~PageWorld()
    {
        theClientApp.m_pKeyMemory = nullptr;
        keys.reset();
    }

    // The context with which the page's play engine registered its player callbacks (null: none).
    virtual void* MediaEngine() const { return nullptr; }

    // Runs `fire` with the engine's registered callbacks on a thread of its own, then lets the
    // queued reports reach the page.
    void FromMedia(const MediaFire& fire)
    {
        void* context = MediaEngine();
        const auto all = logic.Video().RegisteredCallbacks();
        const auto it = all.find(context);
        QVERIFY2(it != all.end(), "the engine registered no callbacks");
        const FakeVideoPlayer::Callbacks callbacks = it->second;
        std::thread media([&] { fire(callbacks, context); });
        media.join();
        Deliver();
    }
    void Began(int id)
    {
        FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.playBegan(id, ctx); });
    }
    void Finished(int id)
    {
        FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.playFinished(id, ctx); });
    }
    void Result(int id, int result)
    {
        FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.playerResult(id, result, ctx); });
    }

    // Shows `window` and waits until it is on the screen.
    static void Show(QWidget* window)
    {
        window->show();
        const bool exposed = QTest::qWaitForWindowExposed(window);
        Q_UNUSED(exposed);
    }

    QTemporaryDir folder;
    PromptAnswerer prompts;
    std::unique_ptr<KeyMemory> keys;

private:
    void Begin()
    {
        QSystem::Instance()->Native = true;
        keys = std::make_unique<KeyMemory>(folder.path());
        theClientApp.m_pKeyMemory = keys.get();
    }
};
