// Requests, responses, notifications and internal events travelling on the real bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "CoreTestSupport.h"
#include "ZRLogicMsg.h"

namespace ZRLogicTest {
namespace {

// Sends requests, notifications and internal events through a running bus and checks who receives
// them, in which order and with which numbers. A test calls Ask, Notify or PostInternal on a
// TestManager; the call returns the sequence number or -1, and the bus thread later calls the
// observers, which write to an EventLog. Delivery is asynchronous, so a test waits with WaitFor
// when it expects events and calls Drain before it claims that none came. Each test gets its own
// implementation object and therefore its own counter and managers.
class ZRLogicRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogicParam_t param;
        param.iLogLevel = 1;
        m_impl.Init(param);
    }
    void TearDown() override { m_impl.UnInit(); }

    // Makes the manager on first use, so calling this also changes which modules exist.
    TestManager* Mgr(int module) { return AsTest(m_impl.GetLogicMdl(module)); }

    // Everything posted before this call has been delivered when it returns: a request
    // to a manager of its own on the same bus, answered after everything before it.
    void Drain() {
        // Put on the bus directly and not through GetLogicMdl, so the object's own monitor manager
        // is neither made nor replaced, and the null counters keep it out of m_counters.
        vtl::DRef<TestManager> refSentinel(new TestManager(&m_impl, MODULE_MONITOR, nullptr));
        ASSERT_NE(m_impl.GetMsgBus()->AddHandler(vtl::DRef<vtl::DMsgHandler>(refSentinel)),
                  vtl::DMsgHandler::kNoId);
        EventLog log;
        RecordingObserver sentinel(&log);
        refSentinel->AddObserver(&sentinel);
        // A failing ASSERT returns from Drain only; the calling test goes on.
        ASSERT_GT(refSentinel->Ask(1118), 0);
        ASSERT_TRUE(log.WaitFor(1));
        // Takes the helper manager off the bus before its log and observer go out of scope.
        m_impl.GetMsgBus()->DelHandler(vtl::DRef<vtl::DMsgHandler>(refSentinel));
    }

    // Has to stay above m_impl: members are destroyed in reverse order, and the managers still
    // report to the counters while m_impl goes away.
    ManagerCounters m_counters;
    ZRLogicImpl m_impl{CountingFactory(&m_counters)};
};

TEST_F(ZRLogicRoadTest, ResponseCarriesTheReturnedSequenceNumber) {
    EventLog log;
    // Both observers write to one log, which makes the order across two managers visible.
    RecordingObserver userObs(&log), recordObs(&log);
    Mgr(MODULE_USER)->AddObserver(&userObs);
    Mgr(MODULE_RECORD)->AddObserver(&recordObs);

    const int s1 = Mgr(MODULE_USER)->Ask(kUserRequestType);
    const int s2 = Mgr(MODULE_RECORD)->Ask(kRecordRequestType);
    const int s3 = Mgr(MODULE_USER)->Ask(kUserRequestType);
    ASSERT_GT(s1, 0);
    EXPECT_LT(s1, s2);  // one counter across managers
    EXPECT_LT(s2, s3);
    ASSERT_TRUE(log.WaitFor(3));

    const auto items = log.Items();
    ASSERT_EQ(items.size(), 3u);
    // One bus thread delivers in posting order.
    const int expectedSeq[] = {s1, s2, s3};
    const void* expectedObserver[] = {&userObs, &recordObs, &userObs};
    const int expectedType[] = {kUserRequestType, kRecordRequestType, kUserRequestType};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].iSeq, expectedSeq[i]);
        EXPECT_EQ(items[i].pObserver, expectedObserver[i]);
        EXPECT_EQ(items[i].iType, expectedType[i]);
        EXPECT_EQ(items[i].iKind, ZRLogicEvent::KIND_RESPONSE);
        EXPECT_EQ(items[i].iResult, 0);
        EXPECT_FALSE(items[i].bNotify);
    }
}

TEST_F(ZRLogicRoadTest, EveryObserverOfTheManagerGetsTheResponse) {
    EventLog log;
    RecordingObserver obs[2];
    for (auto& o : obs) {
        // Array elements are default-constructed, so the log is set before the observer is added
        // and can be called.
        o.SetLog(&log);
        Mgr(MODULE_USER)->AddObserver(&o);
    }
    const int seq = Mgr(MODULE_USER)->Ask(kUserRequestType);
    ASSERT_TRUE(log.WaitFor(2));
    const auto items = log.Items();
    ASSERT_EQ(items.size(), 2u);
    // Observers are called in the order in which they were added.
    EXPECT_EQ(items[0].pObserver, &obs[0]);
    EXPECT_EQ(items[1].pObserver, &obs[1]);
    EXPECT_EQ(items[0].iSeq, seq);
    EXPECT_EQ(items[1].iSeq, seq);
}

TEST_F(ZRLogicRoadTest, UnregisteredManagerPostsNothing) {
    EventLog log;
    RecordingObserver obs(&log);
    vtl::DRef<TestManager> refLoose(new TestManager(&m_impl, MODULE_ALARM, nullptr));  // never registered
    // Two different ways to be unable to post: refLoose knows the implementation object but has no
    // place on the bus, while this one has no implementation object at all.
    vtl::DRef<TestManager> refNoImpl(new TestManager(nullptr, MODULE_ALARM, nullptr));
    refLoose->AddObserver(&obs);

    const int before = Mgr(MODULE_USER)->Ask(kUserRequestType);
    EXPECT_EQ(refLoose->Ask(1105), -1);
    EXPECT_EQ(refNoImpl->Ask(1105), -1);
    EXPECT_EQ(refLoose->Notify(1105), -1);
    const int after = Mgr(MODULE_USER)->Ask(kUserRequestType);
    EXPECT_EQ(after, before + 1);  // the counter did not move
    // Without this wait, zero calls might only mean that nothing had been delivered yet.
    Drain();
    EXPECT_EQ(obs.Calls(), 0);
    EXPECT_EQ(refLoose->RequestsHandled(), 0);
}

TEST_F(ZRLogicRoadTest, RequestOfTypeWithoutEventPostsNothing) {
    const int before = Mgr(MODULE_USER)->Ask(kUserRequestType);
    // Messages of these two types carry no event, and the sequence number and result travel in the
    // event. The refusal takes no number either: if the first request got 1, the last one gets 2.
    EXPECT_EQ(Mgr(MODULE_DEVICE)->Ask(1075), -1);
    EXPECT_EQ(Mgr(MODULE_DEVICE)->Ask(1034), -1);
    EXPECT_EQ(Mgr(MODULE_USER)->Ask(kUserRequestType), before + 1);
}

TEST_F(ZRLogicRoadTest, NotificationReachesOnlyItsWindow) {
    EventLog log;
    RecordingObserver pushObs(&log), alarmObs(&log);
    Mgr(MODULE_PUSH)->AddObserver(&pushObs);
    Mgr(MODULE_ALARM)->AddObserver(&alarmObs);
    const int seq = Mgr(MODULE_PUSH)->Notify(1110);
    ASSERT_GT(seq, 0);
    EXPECT_GT(Mgr(MODULE_ALARM)->Notify(1110), 0);  // posted, but the alarm window is empty
    Drain();
    const auto items = log.Items();
    // Two notifications of type 1110 were posted but one arrives: whether a type reaches observers
    // depends on the manager that sends it as well as on the type.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].pObserver, &pushObs);
    EXPECT_TRUE(items[0].bNotify);
    EXPECT_EQ(items[0].iKind, ZRLogicEvent::KIND_NOTIFY);
    EXPECT_EQ(items[0].iType, 1110);
    EXPECT_EQ(items[0].iSeq, seq);
    EXPECT_EQ(items[0].iResult, 0);
}

TEST_F(ZRLogicRoadTest, InternalEventsNeverReachObservers) {
    // One slot more than there are modules, so that a module id is the index; slot 0 stays unused.
    RecordingObserver obs[MODULE_LAST + 1];
    for (int m = MODULE_FIRST; m <= MODULE_LAST; ++m)
        Mgr(m)->AddObserver(&obs[m]);
    for (int target = MODULE_FIRST; target <= MODULE_LAST; ++target) {
        // 19 types to 7 managers by two ways make 266 posted events, none of which may reach an
        // observer.
        for (int type = 1128; type <= 1146; ++type) {
            EXPECT_GT(Mgr(MODULE_USER)->PostInternal(target, type), 0);  // to another manager
            EXPECT_GT(Mgr(target)->Notify(type), 0);                     // to itself
        }
    }
    Drain();
    for (int m = MODULE_FIRST; m <= MODULE_LAST; ++m)
        EXPECT_EQ(obs[m].Calls(), 0) << "module " << m;
}

TEST_F(ZRLogicRoadTest, InternalEventToMissingManagerIsDropped) {
    // A separate object, so that the push manager has certainly not been made and the counter
    // covers this test alone.
    ManagerCounters counters;
    ZRLogicImpl impl(CountingFactory(&counters));
    impl.Init(LogicParam_t());
    TestManager* pUser = AsTest(impl.GetLogicMdl(MODULE_USER));
    ASSERT_NE(pUser, nullptr);
    EXPECT_EQ(impl.GetHandlerId(MODULE_PUSH), ZRLogicImpl::kNoHandler);
    const int before = pUser->Ask(kUserRequestType);
    EXPECT_EQ(pUser->PostInternal(MODULE_PUSH, 1135), -1);
    EXPECT_EQ(pUser->Ask(kUserRequestType), before + 1);  // dropped before taking a number
    // Still only the user manager: posting to a missing module does not create it.
    EXPECT_EQ(counters.created.load(), 1);
    impl.UnInit();
}

TEST_F(ZRLogicRoadTest, RemovedObserverIsNeverCalledAfterRemoveReturns) {
    // A stream of responses on the bus thread while this thread adds and removes an observer.
    struct GuardedObserver : RecordingObserver {
        // Atomic because the test thread sets it while the bus thread may be reading it in a
        // callback.
        std::atomic<bool> bRemoved{false};
        std::atomic<int> iLateCalls{0};
        GuardedObserver() {
            onEvent = [this](ZRLogicEvent*) {
                if (bRemoved.load())
                    ++iLateCalls;
            };
        }
    };
    EventLog log;
    // Stays registered throughout. Its calls show that responses really were flowing, without
    // which zero late calls would prove nothing.
    RecordingObserver counter(&log);
    TestManager* pMgr = Mgr(MODULE_USER);
    pMgr->AddObserver(&counter);
    std::atomic<bool> bStop{false};
    std::thread poster([&] {
        while (!bStop.load()) {
            pMgr->Ask(kUserRequestType);
            std::this_thread::yield();
        }
    });
    int late = 0;
    for (int round = 0; round < 300; ++round) {
        GuardedObserver guarded;
        pMgr->AddObserver(&guarded);
        for (int i = 0; i < 20; ++i)
            std::this_thread::yield();
        pMgr->RemoveObserver(&guarded);
        // Set only after RemoveObserver has returned, so a callback that ran during the removal
        // does not count as late.
        guarded.bRemoved.store(true);
        // Gives the bus thread time to make a late call while the observer still exists and can
        // count it.
        for (int i = 0; i < 20; ++i)
            std::this_thread::yield();
        late += guarded.iLateCalls.load();
    }  // each observer is destroyed right after its removal; ASan would see a late call
    bStop.store(true);
    poster.join();
    pMgr->RemoveObserver(&counter);  // responses may still be queued
    EXPECT_EQ(late, 0);
    EXPECT_GT(counter.Calls(), 0);
}

TEST_F(ZRLogicRoadTest, ObserversChangingObserversInsideCallbacksOnBusThread) {
    TestManager* pMgr = Mgr(MODULE_USER);
    EventLog log;
    RecordingObserver extra;
    RecordingObserver changer(&log);
    // A plain int is enough, as it is touched only in the callback on the bus thread.
    int calls = 0;
    changer.onEvent = [&](ZRLogicEvent*) {
        // Runs with the observer lock held; must neither deadlock nor break the walk.
        if (++calls % 2) {
            pMgr->AddObserver(&extra);
        } else {
            pMgr->RemoveObserver(&extra);
        }
    };
    pMgr->AddObserver(&changer);
    for (int i = 0; i < 50; ++i)
        pMgr->Ask(kUserRequestType);
    // Counts the calls of changer alone, since extra was given no log.
    ASSERT_TRUE(log.WaitFor(50));
    pMgr->RemoveObserver(&changer);
    pMgr->RemoveObserver(&extra);
    EXPECT_EQ(changer.Calls(), 50);
    // Just an upper limit: the test leaves open whether an observer added during the walk still
    // gets the event being delivered.
    EXPECT_LE(extra.Calls(), 50);
}

}  // namespace
}  // namespace ZRLogicTest
