// The monitor manager: what each operation posts, that nothing is ever answered, the native
// edition check, and the window-strategy event turned into one notification.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IZRLogicObserver.h"
#include "InternalEvents.h"
#include "MonitorManager/MonitorManager.h"
#include "MonitorManagerEvents.h"
#include "TempDir.h"
#include "ZRLogicImpl.h"
#include "ZRLogicModule.h"
#include "ZRLogicMsg.h"

namespace {

using namespace ZRLogic;

// The real manager, with a look at every request its handler receives (bus thread).
class SpyMonitorManager : public MonitorManager {
public:
    using MonitorManager::MonitorManager;

    // Keeps a copy of the event for four of the request types, because the test reads the fields
    // later from its own thread. A second request of the same type replaces the earlier copy. The
    // inner scope releases the lock before the real handler runs, so that handler never works with
    // the spy's mutex held.
    int OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_vecTypes.push_back(refMsg->GetType());
            if (auto* p = dynamic_cast<MonitorPTZControlEvent*>(pEvent))
                m_ptz.reset(new MonitorPTZControlEvent(*p));
            if (auto* p = dynamic_cast<MonitorSetZoomFocusEvent*>(pEvent))
                m_zoom.reset(new MonitorSetZoomFocusEvent(*p));
            if (auto* p = dynamic_cast<MonitorSetTourSettingEvent*>(pEvent))
                m_tour.reset(new MonitorSetTourSettingEvent(*p));
            if (auto* p = dynamic_cast<MonitorGetZoomFocusEvent*>(pEvent))
                m_getZoom.reset(new MonitorGetZoomFocusEvent(*p));
        }
        return MonitorManager::OnRequest(refMsg, pEvent);
    }
    std::vector<int> Types() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecTypes;
    }

    // These fields are written on the bus thread, so a test that reads them directly must hold
    // this mutex.
    std::mutex m_mutex;
    std::vector<int> m_vecTypes;
    std::unique_ptr<MonitorPTZControlEvent> m_ptz;
    std::unique_ptr<MonitorSetZoomFocusEvent> m_zoom;
    std::unique_ptr<MonitorSetTourSettingEvent> m_tour;
    std::unique_ptr<MonitorGetZoomFocusEvent> m_getZoom;
};

class Watcher : public IZRLogicObserver {
public:
    virtual ~Watcher() = default;
    // Counts without waking anyone, since the tests wait for expiry notifications and look at this
    // number afterwards.
    int OnLogicEvent(ZRLogicEvent*) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_iResponses;
        return 0;
    }
    int OnNotifyEvent(ZRLogicEvent* pEvent) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (auto* p = dynamic_cast<MonitorNotifyUnlimitWindowExpire*>(pEvent))
            m_vecExpire.push_back(*p);
        else
            ++m_iOtherNotifications;
        m_cond.notify_all();
        return 0;
    }
    // The condition is tested before sleeping, so notifications that came in before the call count
    // as well. False means that fewer than n had arrived after thirty seconds.
    bool WaitForExpire(size_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, std::chrono::seconds(30), [&] { return m_vecExpire.size() >= n; });
    }

    std::mutex m_mutex;
    std::condition_variable m_cond;
    int m_iResponses = 0;
    int m_iOtherNotifications = 0;
    std::vector<MonitorNotifyUnlimitWindowExpire> m_vecExpire;
};

class MonitorManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.Path().empty()); }
    // Also runs when set-up or the test body failed, hence the null checks. The watcher must come
    // off before the library shuts down, and the library is released here by hand: m_watcher is
    // declared last and would otherwise be destroyed before m_impl.
    void TearDown() override {
        if (m_impl) {
            if (IZRLogic* p = m_impl->GetLogicMdl(MODULE_MONITOR))
                p->RemoveObserver(&m_watcher);
            m_impl->UnInit();
        }
        m_impl.reset();
    }
    // A library with the spy as module 7, started as the native edition or not.
    SpyMonitorManager* Start(bool bNative) {
        // Other modules get an empty reference, so the monitor manager runs alone. The factory
        // stores the spy in m_pSpy, which stays null if no monitor manager was requested; callers
        // check for that.
        m_impl.reset(new ZRLogicImpl([this](ZRLogicImpl* pImpl, int iModuleId) {
            if (iModuleId != MODULE_MONITOR)
                return ZRLogicImpl::ManagerRef();
            return ZRLogicImpl::MakeManagerRef(m_pSpy = new SpyMonitorManager(pImpl, iModuleId));
        }));
        LogicParam_t param;
        param.bNative = bNative;
        param.strPublicDir = m_dir.Path();
        param.iLogLevel = 1;
        m_impl->Init(param);
        IZRLogic* p = m_impl->GetLogicMdl(MODULE_MONITOR);
        if (p)
            p->AddObserver(&m_watcher);
        return m_pSpy;
    }
    // Posts the internal window-strategy event to the monitor manager.
    void PostWindowStrategy(int64_t lUserId, const std::vector<int>& windows) {
        // The message creates its event from the type number, and the cast confirms that it has
        // the expected class before the fields are filled in. They have to be set before posting,
        // as the bus thread may read them straight after. A failed assertion ends this helper
        // only, so the wait that follows in the test would then time out.
        vtl::DRef<ZRLogicMsg> msg(new ZRLogicMsg(InternalNotifyWindowStrategy::kTypeId));
        auto* e = dynamic_cast<InternalNotifyWindowStrategy*>(msg->GetEvent());
        ASSERT_NE(e, nullptr);
        e->lUserId = lUserId;
        e->vecWindowNums = windows;
        ASSERT_GT(m_impl->PostToModule(MODULE_MONITOR, msg, ZRLogicImpl::kNoHandler), 0);
    }
    logictest::TempDir m_dir{"vesk-monitor"};  // the public data folder
    std::unique_ptr<ZRLogicImpl> m_impl;
    SpyMonitorManager* m_pSpy = nullptr;
    Watcher m_watcher;
};

TEST_F(MonitorManagerTest, EachOperationPostsItsRequestAndNoneIsAnswered) {
    SpyMonitorManager* monitor = Start(true);
    ASSERT_NE(monitor, nullptr);
    // Elements of a braced list are evaluated from left to right, so the requests are posted in
    // the order written. The comparison of neighbouring numbers and the expected type list both
    // depend on that.
    const int seqs[] = {monitor->GetAllTourSetting(),   monitor->GetTourSetting(),
                        monitor->SetTourSetting(3, 4),  monitor->PTZControl(77, 0.5, -0.25, 1.5, 9),
                        monitor->GetZoomFocus(78),      monitor->SetZoomFocus(79, 6, 0.75),
                        monitor->GetUnlimitPlayWindow()};
    for (size_t i = 0; i < sizeof(seqs) / sizeof(seqs[0]); ++i) {
        EXPECT_GT(seqs[i], 0);
        if (i > 0) {
            EXPECT_GT(seqs[i], seqs[i - 1]);
        }
    }
    // Handled in order before the strategy event that follows them; none answered.
    PostWindowStrategy(1, {});
    ASSERT_TRUE(m_watcher.WaitForExpire(1));
    // The types stand in call order, which is why 1120 precedes 1118. The strategy event is absent
    // because it arrives as a notification and does not pass through OnRequest.
    EXPECT_EQ(monitor->Types(), (std::vector<int>{1120, 1118, 1119, 1121, 1122, 1123, 1124}));
    {
        // The block frees the spy's mutex before the watcher's is taken, so the two are never held
        // together.
        std::lock_guard<std::mutex> lock(monitor->m_mutex);
        ASSERT_TRUE(monitor->m_tour && monitor->m_ptz && monitor->m_getZoom && monitor->m_zoom);
        EXPECT_EQ(monitor->m_tour->iArg1, 3);
        EXPECT_EQ(monitor->m_tour->iArg2, 4);
        EXPECT_EQ(monitor->m_ptz->iChnlUID, 77);
        // Exact comparison of doubles works here because 0.5, -0.25, 1.5 and 0.75 have exact
        // binary forms.
        EXPECT_EQ(monitor->m_ptz->dArg1, 0.5);
        EXPECT_EQ(monitor->m_ptz->dArg2, -0.25);
        EXPECT_EQ(monitor->m_ptz->dArg3, 1.5);
        EXPECT_EQ(monitor->m_ptz->iArg1, 9);
        EXPECT_EQ(monitor->m_getZoom->iChnlUID, 78);
        EXPECT_EQ(monitor->m_zoom->iChnlUID, 79);
        EXPECT_EQ(monitor->m_zoom->iArg1, 6);
        EXPECT_EQ(monitor->m_zoom->dValue, 0.75);
        // SetZoomFocus has no parameter for this field, so it must keep its zero.
        EXPECT_EQ(monitor->m_zoom->dArg1, 0.0);
    }
    std::lock_guard<std::mutex> lock(m_watcher.m_mutex);
    EXPECT_EQ(m_watcher.m_iResponses, 0);
    EXPECT_EQ(m_watcher.m_iOtherNotifications, 0);
}

TEST_F(MonitorManagerTest, UnlimitedWindowsOnlyInTheNativeEdition) {
    SpyMonitorManager* monitor = Start(false);
    ASSERT_NE(monitor, nullptr);
    // The refusal happens in the call itself: 1124 is missing from the handler's list below, while
    // the tour request made next goes through as usual.
    EXPECT_EQ(monitor->GetUnlimitPlayWindow(), -1);
    EXPECT_GT(monitor->GetTourSetting(), 0);
    PostWindowStrategy(1, {});
    ASSERT_TRUE(m_watcher.WaitForExpire(1));
    EXPECT_EQ(monitor->Types(), std::vector<int>{1118});
}

TEST_F(MonitorManagerTest, WindowStrategyGivesOneNotificationWithTheSameValues) {
    ASSERT_NE(Start(true), nullptr);
    PostWindowStrategy(5, {0, 3});
    ASSERT_TRUE(m_watcher.WaitForExpire(1));
    // If the first event had produced two notifications, the second entry would carry user 5 and
    // the check for user 6 below would fail.
    PostWindowStrategy(6, {});  // a second event: the first gave exactly one notification
    ASSERT_TRUE(m_watcher.WaitForExpire(2));
    std::lock_guard<std::mutex> lock(m_watcher.m_mutex);
    ASSERT_EQ(m_watcher.m_vecExpire.size(), 2u);
    const MonitorNotifyUnlimitWindowExpire& first = m_watcher.m_vecExpire[0];
    EXPECT_EQ(first.iType, 1125);
    EXPECT_EQ(first.iKind, ZRLogicEvent::KIND_NOTIFY);
    EXPECT_EQ(first.iResult, 0);
    EXPECT_GT(first.iSeq, 0);
    EXPECT_EQ(first.lUserId, 5);
    EXPECT_EQ(first.vecWindowNums, (std::vector<int>{0, 3}));
    EXPECT_EQ(m_watcher.m_vecExpire[1].lUserId, 6);
    EXPECT_GT(m_watcher.m_vecExpire[1].iSeq, first.iSeq);
    // The internal event itself never reaches observers.
    EXPECT_EQ(m_watcher.m_iOtherNotifications, 0);
    EXPECT_EQ(m_watcher.m_iResponses, 0);
}

TEST(MonitorManagerUnregisteredTest, OperationsPostNothingWithoutAHandler) {
    // The factory gives an empty reference for each module, so the manager made on the next line
    // is known to nobody but this test.
    ZRLogicImpl impl([](ZRLogicImpl*, int) { return ZRLogicImpl::ManagerRef(); });
    vtl::DRef<MonitorManager> monitor(new MonitorManager(&impl, MODULE_MONITOR));
    EXPECT_EQ(monitor->GetAllTourSetting(), -1);
    EXPECT_EQ(monitor->GetTourSetting(), -1);
    EXPECT_EQ(monitor->SetTourSetting(1, 2), -1);
    EXPECT_EQ(monitor->PTZControl(1, 0, 0, 0, 0), -1);
    EXPECT_EQ(monitor->GetZoomFocus(1), -1);
    EXPECT_EQ(monitor->SetZoomFocus(1, 2, 0.5), -1);
    // NextSeq hands out a number itself, so getting 1 shows that the six refused calls before it
    // used none.
    EXPECT_EQ(impl.NextSeq(), 1);  // nothing took a sequence number
    // With no library behind it, an operation must return -1 instead of following the null
    // pointer.
    vtl::DRef<MonitorManager> orphan(new MonitorManager(nullptr, MODULE_MONITOR));
    EXPECT_EQ(orphan->GetTourSetting(), -1);
    EXPECT_EQ(orphan->GetUnlimitPlayWindow(), -1);
}

struct TimeCase {
    std::string in;
    std::string out;
};

class MonitorTimeText : public ::testing::TestWithParam<TimeCase> {};

// Length alone decides. Exactly twenty characters, the size of a date and time with dashes, colons
// and a closing Z, lose their dashes and colons and shrink to sixteen; any other length comes back
// unchanged.
TEST_P(MonitorTimeText, DropsSeparatorsOnlyFromTwentyCharacterTexts) {
    EXPECT_EQ(MonitorManager::NormalizeTimeText(GetParam().in), GetParam().out);
}

// The second and third texts have 19 and 21 characters, just either side of the limit. Twenty
// dashes pass the length test and leave nothing, and the last text has twenty characters but no
// separator to drop.
INSTANTIATE_TEST_SUITE_P(Texts, MonitorTimeText,
                         ::testing::Values(TimeCase{"2020-04-11T08:55:11Z", "20200411T085511Z"},
                                           TimeCase{"2020-04-11T08:55:11", "2020-04-11T08:55:11"},
                                           TimeCase{"2020-04-11T08:55:11ZZ", "2020-04-11T08:55:11ZZ"},
                                           TimeCase{"", ""}, TimeCase{"--------------------", ""},
                                           TimeCase{"20200411T085511Zabcd", "20200411T085511Zabcd"}));

}  // namespace
