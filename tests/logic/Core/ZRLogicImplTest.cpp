// The implementation object: managers by module id, removal, log settings and stored values.
#include <gtest/gtest.h>
#include <mutex>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "VideoPlayer/MediaModule.h"
#include "ZROpenSdk_Utils.h"
#include "vtl/DPrintLog.h"

namespace ZRLogicTest {
namespace {

// Takes the implementation object through making, handing out and shutting down its managers, then
// through its log setup, stored values and sequence numbers. The tests that count managers build
// it with CountingFactory, whose TestManager objects report creation, Init, UnInit and destruction
// to a ManagerCounters that has to outlive the object. A manager is made at the first GetLogicMdl
// for its id and lasts until UnInit or the destruction of the object. Log settings belong to the
// whole process, so the log tests put the library level back and count SDK calls by difference.
TEST(ZRLogicImplTest, ModuleIdsOutsideOneToSevenGiveNull) {
    ManagerCounters counters;
    ZRLogicImpl impl(CountingFactory(&counters));
    // 0 and 8 lie just outside the range 1 to 7.
    for (int id : {0, 8, -1, 100})
        EXPECT_EQ(impl.GetLogicMdl(id), nullptr) << id;
    // A bad id is turned away before the factory is called.
    EXPECT_EQ(counters.created.load(), 0);
    // A valid id has no handler either until its manager has been made.
    for (int id = MODULE_FIRST; id <= MODULE_LAST; ++id)
        EXPECT_EQ(impl.GetHandlerId(id), ZRLogicImpl::kNoHandler);
}

TEST(ZRLogicImplTest, ManagerIsRegisteredAndInitialisedOnce) {
    ManagerCounters counters;
    ZRLogicImpl impl(CountingFactory(&counters));
    // Sets drop duplicates, so two modules sharing one object or one bus id would leave fewer than
    // seven entries.
    std::set<IZRLogic*> seen;
    std::set<unsigned> ids;
    for (int id = MODULE_FIRST; id <= MODULE_LAST; ++id) {
        IZRLogic* p = impl.GetLogicMdl(id);
        ASSERT_NE(p, nullptr);
        // The second request must find the stored manager; the totals of 7 below would rise to 14
        // if each call made a new one.
        EXPECT_EQ(impl.GetLogicMdl(id), p);
        TestManager* pTest = AsTest(p);
        EXPECT_TRUE(pTest->IsInitDone());
        EXPECT_EQ(pTest->GetModuleId(), id);
        EXPECT_EQ(pTest->GetImpl(), &impl);
        EXPECT_NE(pTest->GetID(), vtl::DMsgHandler::kNoId);
        EXPECT_EQ(impl.GetHandlerId(id), pTest->GetID());
        seen.insert(p);
        ids.insert(pTest->GetID());
    }
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(ids.size(), 7u);
    EXPECT_EQ(counters.created.load(), 7);
    EXPECT_EQ(counters.inits.load(), 7);
}

TEST(ZRLogicImplTest, UnInitRemovesManagersSevenDownToOne) {
    ManagerCounters counters;
    ZRLogicImpl impl(CountingFactory(&counters));
    impl.Init(LogicParam_t());
    // Module 4 is made last on purpose: plain reverse creation order would be 4, 7, 6, 5, 3, 2, 1,
    // so the expected 7 down to 1 shows that removal goes by module id.
    for (int id : {1, 2, 3, 5, 6, 7, 4})
        impl.GetLogicMdl(id);
    EXPECT_EQ(impl.UnInit(), 0);
    EXPECT_EQ(counters.uninits.load(), 7);
    EXPECT_EQ(counters.destroyed.load(), 7);
    EXPECT_EQ(counters.unInitOrder, (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
    for (unsigned id : counters.idsAtUnInit)
        EXPECT_EQ(id, vtl::DMsgHandler::kNoId);  // off the bus first
    for (int id = MODULE_FIRST; id <= MODULE_LAST; ++id)
        EXPECT_EQ(impl.GetHandlerId(id), ZRLogicImpl::kNoHandler);
    EXPECT_FALSE(impl.GetMsgBus()->IsRunning());
}

TEST(ZRLogicImplTest, NewManagerAfterUnInit) {
    ManagerCounters counters;
    ZRLogicImpl impl(CountingFactory(&counters));
    // Init has not been called here: a manager can be made without it.
    ASSERT_NE(impl.GetLogicMdl(MODULE_ALARM), nullptr);
    impl.UnInit();
    IZRLogic* p = impl.GetLogicMdl(MODULE_ALARM);
    ASSERT_NE(p, nullptr);
    // The counters tell the two managers apart, which addresses could not do, since the new object
    // may be placed where the old one was. Two were made and one destroyed, so the second is
    // alive.
    EXPECT_EQ(counters.created.load(), 2);
    EXPECT_EQ(counters.inits.load(), 2);
    EXPECT_EQ(counters.destroyed.load(), 1);
    EXPECT_EQ(impl.GetHandlerId(MODULE_ALARM), AsTest(p)->GetID());
}

TEST(ZRLogicImplTest, RealManagersAreMadeAgainAfterUnInit) {
    // Without a factory argument the object makes the real managers, so this covers their own Init
    // and UnInit twice over.
    ZRLogicImpl impl;
    impl.Init(LogicParam_t());
    for (int id = MODULE_FIRST; id <= MODULE_LAST; ++id)
        ASSERT_NE(impl.GetLogicMdl(id), nullptr) << id;
    impl.UnInit();
    for (int id = MODULE_FIRST; id <= MODULE_LAST; ++id) {
        EXPECT_EQ(impl.GetHandlerId(id), ZRLogicImpl::kNoHandler);
        EXPECT_NE(impl.GetLogicMdl(id), nullptr) << id;
        EXPECT_NE(impl.GetHandlerId(id), ZRLogicImpl::kNoHandler);
    }
    impl.UnInit();
}

TEST(ZRLogicImplTest, DestructionUnInitialisesManagersFirst) {
    // Declared outside the block because the managers still write to it while impl is being
    // destroyed.
    ManagerCounters counters;
    {
        ZRLogicImpl impl(CountingFactory(&counters));
        impl.Init(LogicParam_t());
        impl.GetLogicMdl(MODULE_USER);
        impl.GetLogicMdl(MODULE_DEVICE);
    }  // no UnInit
    EXPECT_EQ(counters.uninits.load(), 2);
    EXPECT_EQ(counters.destroyed.load(), 2);
    // The user manager was made first, yet the device manager goes first: the destructor keeps the
    // same descending order as UnInit.
    EXPECT_EQ(counters.unInitOrder, (std::vector<int>{2, 1}));
}

TEST(ZRLogicImplTest, UnInitDoesNotHoldCreationLockWhileManagersShutDown) {
    ManagerCounters counters;
    ZRLogicImpl impl(CountingFactory(&counters));
    impl.Init(LogicParam_t());
    // A made-up non-null value, never dereferenced. Finding null later proves that the thread ran
    // and that GetLogicMdl answered it.
    IZRLogic* asked = reinterpret_cast<IZRLogic*>(1);
    unsigned askedId = 0;
    // The device manager's UnInit waits for a thread that asks the library for managers.
    AsTest(impl.GetLogicMdl(MODULE_DEVICE))->SetOnUnInit([&] {
        std::thread t([&] {
            asked = impl.GetLogicMdl(MODULE_USER);
            askedId = impl.GetHandlerId(MODULE_DEVICE);
        });
        // Joining inside the callback makes UnInit depend on the other thread, so any lock held
        // here that GetLogicMdl or GetHandlerId needs would stop both for good.
        t.join();
    });
    // Module 1 comes after module 2 in the shutdown, so the user manager exists but has not had
    // its UnInit when the thread asks for it. It is still not handed out.
    impl.GetLogicMdl(MODULE_USER);
    impl.UnInit();              // would hang if the creation mutex were held here
    EXPECT_EQ(asked, nullptr);  // no manager is made while the old ones are shutting down
    EXPECT_EQ(askedId, ZRLogicImpl::kNoHandler);
    EXPECT_EQ(counters.created.load(), 2);
    EXPECT_NE(impl.GetLogicMdl(MODULE_USER), nullptr);  // afterwards as usual
    EXPECT_EQ(counters.created.load(), 3);
}

TEST(ZRLogicImplTest, EightThreadsGetOneManagerInitialisedOnce) {
    // A race may not show in a single try, so each round starts again with a fresh object that has
    // no manager yet.
    for (int round = 0; round < 20; ++round) {
        ManagerCounters counters;
        ZRLogicImpl impl(CountingFactory(&counters));
        constexpr int kThreads = 8;
        std::atomic<int> ready{0};
        // Start gate: the threads count themselves in through ready and spin until go is set, so
        // that their first requests fall as close together as possible.
        std::atomic<bool> go{false};
        // Each thread writes only its own slot of these arrays, and they are read after the joins,
        // so they need no lock.
        IZRLogic* results[kThreads] = {};
        bool initSeen[kThreads] = {};
        unsigned idSeen[kThreads] = {};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                while (!go.load())
                    std::this_thread::yield();
                results[i] = impl.GetLogicMdl(MODULE_VIDEO_PLAYER);
                TestManager* p = AsTest(results[i]);
                // Recorded in the thread right after the pointer arrives. A check after the joins
                // would come too late, because Init would have finished by then even if the
                // pointer had been handed out early.
                initSeen[i] = p && p->IsInitDone();
                idSeen[i] = p ? p->GetID() : vtl::DMsgHandler::kNoId;
            });
        }
        while (ready.load() < kThreads)
            std::this_thread::yield();
        go.store(true);
        for (auto& t : threads)
            t.join();
        for (int i = 0; i < kThreads; ++i) {
            ASSERT_NE(results[i], nullptr);
            EXPECT_EQ(results[i], results[0]);
            EXPECT_TRUE(initSeen[i]) << "handed out before its Init returned";
            EXPECT_NE(idSeen[i], vtl::DMsgHandler::kNoId) << "handed out before it was registered";
        }
        EXPECT_EQ(counters.created.load(), 1);
        EXPECT_EQ(counters.inits.load(), 1);
    }
}

// One log level as the client gives it, with the level expected in the media SDK and the one
// expected in the library's own log.
struct LogCase {
    int iLogLevel;
    OpenSDK_LogLevel eSdkLevel;
    int iLibLevel;
};

TEST(ZRLogicImplTest, LogLevelMapping) {
    // The media module is loaded: the settings reach the SDK at once.
    ASSERT_NE(MediaModule::Process().Api(), nullptr);
    // The print log is one object for the whole process, and each Init below changes its level for
    // the tests that follow.
    const int savedLevel = vtl::DPrintLog::instance()->GetLevel();
    // Only 0 selects the detailed levels. Any other value, negative ones included, gives the error
    // level: -3 ends as 4 in the library just as 1 does.
    const LogCase cases[] = {
        {0, OPENSDK_LOG_LEVEL_VERBOSE, 2},
        {1, OPENSDK_LOG_LEVEL_ERROR, 4},
        {5, OPENSDK_LOG_LEVEL_ERROR, 4},
        {-3, OPENSDK_LOG_LEVEL_ERROR, 4},
    };
    for (const LogCase& c : cases) {
        ZRLogicImpl impl;
        LogicParam_t param;
        param.strPublicDir = "/tmp/vesk-public";
        param.iLogLevel = c.iLogLevel;
        // The count runs on through the whole process, so only its increase by one per Init means
        // anything here.
        const int callsBefore = ZROpenSdk_Utils::GetLogInfo().iCalls;
        EXPECT_EQ(impl.Init(param), 0);
        const OpenSdk_LogSettings s = ZROpenSdk_Utils::GetLogInfo();
        EXPECT_EQ(s.iCalls, callsBefore + 1);
        EXPECT_EQ(s.eLevel, c.eSdkLevel) << c.iLogLevel;
        EXPECT_EQ(s.strPath, "/tmp/vesk-public/ZROpenSDK_Log/Log");
        // 10 * 1024 * 1024 bytes, that is 10 MiB.
        EXPECT_EQ(s.lMaxSize, 10485760);
        EXPECT_EQ(s.eMode, OPENSDK_LOG_FILE_ROLLING);
        // Pins the number behind the enumerator as well as its name.
        EXPECT_EQ(static_cast<int>(s.eMode), 1);
        EXPECT_EQ(vtl::DPrintLog::instance()->GetLevel(), c.iLibLevel) << c.iLogLevel;
        EXPECT_TRUE(impl.GetMsgBus()->IsRunning());
        impl.UnInit();
    }
    vtl::DPrintLog::instance()->SetLevel(savedLevel);
}

// The media SDK's log stays below the public folder whatever its length: the whole path (a cut
// one names a file outside the folder), or no SDK log file at all with one line saying so when
// no file may have that path.
TEST(ZRLogicImplTest, LongPublicDirKeepsTheWholeSdkLogPathOrNone) {
    ASSERT_NE(MediaModule::Process().Api(), nullptr);
    const int savedLevel = vtl::DPrintLog::instance()->GetLevel();
    struct PathCase {
        // Length of the whole public folder path, its leading slash included.
        size_t dirChars;
        bool fileLog;
    };
    // The part added to the folder, /ZROpenSDK_Log/Log, has 18 characters. So 240 gives a path of
    // 258, 4071 gives 4089, which is still accepted, and 4072 gives 4090, which is refused.
    const PathCase cases[] = {
        {240, true},   // just under the length that was cut before
        {300, true},   // the length that was cut to 259 characters before
        {4071, true},   // the longest that still leaves room for the SDK's rolled name
        {4072, false},  // the rolled name would not fit a path
        {20000, false},
    };
    for (const PathCase& c : cases) {
        ZRLogicImpl impl;
        LogicParam_t param;
        // The slash and dirChars - 1 letters make exactly dirChars characters.
        param.strPublicDir = "/" + std::string(c.dirChars - 1, 'p');
        std::vector<std::string> lines;
        std::mutex linesLock;
        vtl::DPrintLog::instance()->SetCaptureSink([&](int, const std::string& line) {
            // The sink runs on whichever thread writes a log line, so the vector needs the lock.
            std::lock_guard<std::mutex> l(linesLock);
            lines.push_back(line);
        });
        impl.Init(param);
        // The sink refers to this round's lines and linesLock, so it has to be taken out before
        // they go out of scope.
        vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
        const OpenSdk_LogSettings s = ZROpenSdk_Utils::GetLogInfo();
        // Counts the matching lines rather than looking for one, so a warning that is repeated
        // fails too.
        size_t said = 0;
        for (const std::string& line : lines)
            said += line.find("the media SDK writes no log file") != std::string::npos ? 1 : 0;
        if (c.fileLog) {
            EXPECT_EQ(s.strPath, param.strPublicDir + "/ZROpenSDK_Log/Log") << c.dirChars;
            EXPECT_EQ(said, 0u) << c.dirChars;
        } else {
            EXPECT_EQ(s.strPath, "") << c.dirChars;
            EXPECT_EQ(said, 1u) << c.dirChars;
        }
        impl.UnInit();
    }
    vtl::DPrintLog::instance()->SetLevel(savedLevel);
}

TEST(ZRLogicImplTest, InitCopiesParametersAndDefaultsBefore) {
    ZRLogicImpl impl;
    EXPECT_FALSE(impl.IsNative());
    EXPECT_FALSE(impl.IsTestVersion());
    EXPECT_EQ(impl.GetTimeZone(), 0);
    LogicParam_t param;
    // The parameter block starts with bNative true while the object itself starts with false, so
    // IsNative can turn true below only through Init.
    EXPECT_TRUE(param.bNative);
    EXPECT_FALSE(param.bTestVersion);
    EXPECT_EQ(param.iLogLevel, 0);
    EXPECT_EQ(param.iTimeZone, 0);
    param.strPublicDir = "/tmp/pub";
    param.bTestVersion = true;
    param.iTimeZone = 8;
    param.iLogLevel = 4;
    // Init with level 4 changes the process-wide library level, so it is restored straight after
    // the call.
    const int savedLevel = vtl::DPrintLog::instance()->GetLevel();
    impl.Init(param);
    vtl::DPrintLog::instance()->SetLevel(savedLevel);
    EXPECT_TRUE(impl.IsNative());
    EXPECT_TRUE(impl.IsTestVersion());
    EXPECT_EQ(impl.GetTimeZone(), 8);
    EXPECT_EQ(impl.GetPublicDir(), "/tmp/pub");
    impl.UnInit();
}

TEST(ZRLogicImplTest, StoredValues) {
    ZRLogicImpl impl;
    EXPECT_EQ(impl.GetCurCorpId(), "");
    impl.SetCurUserDataDir("/tmp/user");
    impl.SetCurCorpId("corp-1", "sdk-param", "push-param");
    impl.SetCurAppId("app-9");
    EXPECT_EQ(impl.GetCurUserDataDir(), "/tmp/user");
    EXPECT_EQ(impl.GetCurCorpId(), "corp-1");
    EXPECT_EQ(impl.GetCurCorpSdkParam(), "sdk-param");
    EXPECT_EQ(impl.GetCurCorpPushParam(), "push-param");
    EXPECT_EQ(impl.GetCurAppId(), "app-9");

    // There are four client slots, 0 to 3, and they start at zero.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(impl.GetRestClient(slot), 0u);
    // The value comes first and the slot second; swapped arguments would still compile.
    impl.SetRestClient(0x1234, 1);
    impl.SetRestClient(0x99, 7);  // no such slot
    EXPECT_EQ(impl.GetRestClient(1), 0x1234u);
    // An index outside the slots reads as 0, the same as an unused slot, so a caller cannot tell
    // the two apart.
    EXPECT_EQ(impl.GetRestClient(7), 0u);
    EXPECT_EQ(impl.GetRestClient(-1), 0u);
}

TEST(ZRLogicImplTest, StringsReadWhileMainThreadWrites) {
    ZRLogicImpl impl;
    // Each string is one letter repeated, so a read that mixes an old and a new value equals
    // neither. At 64 characters they are also too long for the usual in-object buffer of
    // std::string, so writes touch heap storage.
    const std::string a(64, 'a'), b(64, 'b');
    impl.SetCurCorpId(a, a, a);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                // Each value is checked by itself. Nothing here demands that the three corp
                // strings come from the same SetCurCorpId call.
                for (const std::string& s :
                     {impl.GetCurCorpId(), impl.GetCurCorpSdkParam(), impl.GetCurCorpPushParam(),
                      impl.GetCurAppId(), impl.GetCurUserDataDir()}) {
                    // Empty is allowed because the app id and the user folder are not set until
                    // the first pass of the writing loop.
                    if (!s.empty() && s != a && s != b)
                        ++bad;
                }
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        const std::string& v = (i % 2) ? a : b;
        impl.SetCurCorpId(v, v, v);
        impl.SetCurAppId(v);
        impl.SetCurUserDataDir(v);
    }
    stop.store(true);
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(ZRLogicImplTest, SequenceCounterIsAtomic) {
    ZRLogicImpl impl;
    constexpr int kThreads = 4, kEach = 5000;
    std::vector<std::vector<int>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread appends to its own vector, which leaves the counter as the only thing
            // the threads share.
            for (int i = 0; i < kEach; ++i)
                got[t].push_back(impl.NextSeq());
        });
    for (auto& t : threads)
        t.join();
    std::set<int> all;
    for (auto& v : got)
        all.insert(v.begin(), v.end());
    // 20000 different numbers with 1 as the lowest and 20000 as the highest leave no room for a
    // gap or a duplicate.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), kThreads * kEach);
}

}  // namespace
}  // namespace ZRLogicTest
