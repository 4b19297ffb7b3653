// The media module loaded when media is first needed: the SDK settings kept until it comes and
// given straight to it after, one load for every caller, the SDK taken from it at the first call
// that needs one (with the listeners set before), and a module that cannot be loaded.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VideoPlayer/DeferredMediaSdk.h"
#include "VideoPlayer/MediaModule.h"
#include "VideoPlayerTestSupport.h"

namespace VideoPlayerTest {
namespace {

using Calls = std::vector<std::string>;

// The module of a test: records the settings it receives; its SDK is a FakeMediaSdk.
struct FakeModule {
    // Guards calls only; pSdk is a plain pointer, and loads is atomic by itself.
    std::mutex mutex;
    Calls calls;
    FakeMediaSdk* pSdk = nullptr;  // the last one made (its taker owns it)
    // Atomic because a test may read it while a loader in another thread raises it.
    std::atomic<int> loads{0};

    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
    // Returns a copy and clears nothing, so a later call shows the whole record since the test
    // began.
    Calls Taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};

// The module's table holds plain function pointers, which carry no state, so the functions below
// find the current test's record through this pointer. It is set only while a test of the fixture
// exists.
FakeModule* g_module = nullptr;

IMediaSdk* NewSdk()
{
    g_module->Record("NewSdk");
    g_module->pSdk = new FakeMediaSdk;
    return g_module->pSdk;
}
// An empty app key leaves the comma before the bracket, as in "InitOpenApi(media.host,8080,)".
void InitOpenApi(const char* szHost, int iPort, const char* szAppKey)
{
    g_module->Record("InitOpenApi(" + std::string(szHost) + "," + std::to_string(iPort) + "," + szAppKey + ")");
}
void UninitOpenApi()
{
    g_module->Record("UninitOpenApi");
}
int SetLogInfo(int iLevel, const char* szPath, int64_t lMaxSize, int iMode)
{
    g_module->Record("SetLogInfo(" + std::to_string(iLevel) + "," + szPath + "," + std::to_string(lMaxSize) + "," +
                     std::to_string(iMode) + ")");
    return 0;
}
// Filled by position, so the order must match the fields of MediaModuleApi. Tests compare its
// address to tell that a load handed out this very table.
const MediaModuleApi kApi = {&NewSdk, &InitOpenApi, &UninitOpenApi, &SetLogInfo};

// The listeners do nothing when called; only their addresses matter, to see which one reached the
// SDK.
struct Talker : ZROpenSDK_TalkerListener {
    void onTalkResult(const char*, int) override {}
};
struct Downloads : ZROpenSDK_DownloadListener {
    void onDownloadReceiveData(int, int) override {}
    void onDownloadState(int, const char*, int) override {}
};

class MediaModuleTest : public ::testing::Test {
protected:
    MediaModuleTest() { g_module = &m_module; }
    ~MediaModuleTest() override { g_module = nullptr; }

    // Counts each run of the loader, which is how the tests prove that a load happened once or not
    // at all. The lambda keeps this, so it must not run after the fixture is gone.
    MediaModule::Loader Loader()
    {
        return [this] {
            ++m_module.loads;
            return &kApi;
        };
    }

    FakeModule m_module;
};

TEST_F(MediaModuleTest, SettingsWaitForTheModuleThenGoStraightToIt) {
    MediaModule module(Loader());
    module.SetLogInfo(1, "/a/Log", 10, 0);
    module.SetLogInfo(5, "/b/Log", 20, 1);  // the last settings count
    module.UninitOpenApi();                 // loads nothing
    EXPECT_FALSE(module.Loaded());
    EXPECT_EQ(m_module.loads.load(), 0);
    EXPECT_TRUE(m_module.Taken().empty());

    // Api() performs the load and hands over what was kept: one SetLogInfo with the second set of
    // values. The earlier UninitOpenApi leaves no trace in the record.
    ASSERT_EQ(module.Api(), &kApi);
    EXPECT_TRUE(module.Loaded());
    EXPECT_EQ(m_module.Taken(), Calls({"SetLogInfo(5,/b/Log,20,1)"}));

    // With the module loaded, each call is recorded at once and in calling order, behind the entry
    // from the load.
    module.InitOpenApi("media.host", 8080, "");
    module.SetLogInfo(1, "/c/Log", 30, 1);
    module.UninitOpenApi();
    EXPECT_EQ(m_module.Taken(), Calls({"SetLogInfo(5,/b/Log,20,1)", "InitOpenApi(media.host,8080,)",
                                       "SetLogInfo(1,/c/Log,30,1)", "UninitOpenApi"}));
    EXPECT_EQ(m_module.loads.load(), 1);
}

TEST_F(MediaModuleTest, TheMediaAddressLoadsNothingAndReachesTheModuleWhenItComes) {
    MediaModule module(Loader());
    module.SetLogInfo(3, "/p/Log", 10, 1);
    module.InitOpenApi("media.host", 8443, "key");
    EXPECT_FALSE(module.Loaded());
    EXPECT_EQ(m_module.loads.load(), 0);
    ASSERT_EQ(module.Api(), &kApi);
    EXPECT_EQ(m_module.loads.load(), 1);
    // Both kept settings arrive during the load, the log settings ahead of the media address.
    EXPECT_EQ(m_module.Taken(), Calls({"SetLogInfo(3,/p/Log,10,1)", "InitOpenApi(media.host,8443,key)"}));
}

// Two background requests and four threads calling Api() compete for the same load. Each thread
// must get the table, whether it came before, during or after the load, while the loader runs
// once.
TEST_F(MediaModuleTest, OneLoadForEveryCaller) {
    MediaModule module(Loader());
    module.LoadInBackground();
    module.LoadInBackground();
    std::atomic<int> answered{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&] {
            if (module.Api() == &kApi)
                ++answered;
        });
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(answered.load(), 4);
    EXPECT_EQ(m_module.loads.load(), 1);
}

// Waiting for the load starts none when nothing loads, and returns only once a load in its
// thread has ended.
TEST_F(MediaModuleTest, WaitingForTheLoadStartsNoneAndOutlastsOneInProgress) {
    std::mutex gateMutex;
    std::condition_variable gateOpened;
    bool open = false;
    MediaModule module([&] {
        // Counted before blocking, so the test can see that the load has begun while the gate is
        // still shut.
        ++m_module.loads;
        std::unique_lock<std::mutex> lock(gateMutex);
        gateOpened.wait(lock, [&] { return open; });
        return &kApi;
    });
    // No load has been asked for yet, so this must return at once; a wait for a future load would
    // hang the test here.
    module.WaitForLoad();
    EXPECT_EQ(m_module.loads.load(), 0);
    EXPECT_FALSE(module.Loaded());

    module.LoadInBackground();
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        module.WaitForLoad();
        waited = true;
    });
    // The load cannot end before the gate opens, so neither can the wait.
    while (m_module.loads.load() == 0)
        std::this_thread::yield();
    // True whether or not the waiter has reached WaitForLoad() yet, so the check does not depend
    // on thread timing.
    EXPECT_FALSE(waited.load());
    EXPECT_FALSE(module.Loaded());
    {
        // Changing open under the mutex keeps the loader from missing the notification between
        // testing the flag and going to sleep.
        std::lock_guard<std::mutex> lock(gateMutex);
        open = true;
    }
    gateOpened.notify_all();
    waiter.join();
    EXPECT_TRUE(waited.load());
    EXPECT_TRUE(module.Loaded());
    EXPECT_EQ(m_module.loads.load(), 1);
}

TEST_F(MediaModuleTest, TheSdkComesAtTheFirstCallThatNeedsItWithTheListenersSetBefore) {
    MediaModule module(Loader());
    DeferredMediaSdk sdk(module);
    Talker talker;
    Downloads downloads;
    sdk.setTalkerListener(&talker);
    sdk.setDownloadListener(&downloads);
    // Clearing the listener and setting it again shows that the last value kept is the one the SDK
    // gets, and that none of these setters triggers a load.
    sdk.setTalkerListener(nullptr);
    sdk.setTalkerListener(&talker);
    EXPECT_EQ(m_module.loads.load(), 0);
    EXPECT_FALSE(sdk.HasSdk());

    // The first call that needs an SDK: it loads the module, makes the SDK and passes on both
    // listeners. The player belongs to the test and, declared last, is destroyed before sdk and
    // module.
    const std::unique_ptr<IMediaPlayer> player(sdk.NewPlayer());
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(sdk.HasSdk());
    EXPECT_EQ(m_module.loads.load(), 1);
    ASSERT_NE(m_module.pSdk, nullptr);
    EXPECT_EQ(m_module.pSdk->Talker(), &talker);
    EXPECT_EQ(m_module.pSdk->Download(), &downloads);

    // From now on every call goes to that one SDK.
    sdk.setDownloadListener(nullptr);
    EXPECT_EQ(m_module.pSdk->Download(), nullptr);
    m_module.pSdk->Script("playTalk", {7});
    EXPECT_EQ(sdk.playTalk("corp", "SN1", "key", true), 7);
    const unsigned char data[] = {1, 2, 3};
    unsigned char out[3] = {};
    int length = 3;
    // The output buffer starts as zeros, so a 3 in its first byte shows that the caller's own
    // buffer was passed through and written.
    EXPECT_EQ(sdk.DecryptPicEx(data, 3, "key", "corp", "pwd", out, &length), 0);
    EXPECT_EQ(out[0], 3);
    // A single NewSdk entry proves that the player, the talk and the decryption shared one SDK.
    EXPECT_EQ(m_module.Taken(), Calls({"NewSdk"}));
}

// A loader that returns null still ends the load. From then on media calls report failure, null
// for a player and -1 for the others, and settings are dropped without an error.
TEST_F(MediaModuleTest, AModuleThatCannotLoadFailsTheMediaCallsAndIsNotTriedAgain) {
    std::atomic<int> tries{0};
    MediaModule module([&tries]() -> const MediaModuleApi* {
        ++tries;
        return nullptr;
    });
    DeferredMediaSdk sdk(module);
    Talker talker;
    sdk.setTalkerListener(&talker);
    module.SetLogInfo(1, "/a/Log", 10, 1);
    EXPECT_EQ(sdk.NewPlayer(), nullptr);
    EXPECT_EQ(sdk.playTalk("corp", "SN1", "key", true), -1);
    EXPECT_EQ(sdk.startDownload(1, "corp", "/tmp/f.mp4", "SN1", 1, "", "", 0, 10), -1);
    const unsigned char data[] = {1, 2, 3};
    unsigned char out[3] = {};
    int length = 3;
    EXPECT_EQ(sdk.DecryptPicEx(data, 3, "key", "corp", "pwd", out, &length), -1);
    module.InitOpenApi("media.host", 8080, "");
    module.UninitOpenApi();
    EXPECT_EQ(module.Api(), nullptr);
    // Loaded() tells that the load has ended, not that it succeeded; a null Api() and HasSdk()
    // show the failure.
    EXPECT_TRUE(module.Loaded());
    EXPECT_FALSE(sdk.HasSdk());
    EXPECT_EQ(tries.load(), 1);
}

}  // namespace
}  // namespace VideoPlayerTest
