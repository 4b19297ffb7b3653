// The manager base template without the bus thread: observers, texts, dispatch by kind and
// the notification windows of the seven managers.
#include <gtest/gtest.h>

#include <cstring>

#include "AlarmManager/AlarmManager.h"
#include "CoreTestSupport.h"
#include "DeviceManager/DeviceManager.h"
#include "MonitorManager/MonitorManager.h"
#include "PushManager/PushManager.h"
#include "RecordManager/RecordManager.h"
#include "UserManager/UserManager.h"
#include "VideoPlayer/VideoPlayer.h"
#include "ZRLogicMsg.h"

namespace ZRLogicTest {
namespace {

// Calls a manager directly on the test's own thread, with ZRLogicImpl built but its bus not
// started, so each effect is visible as soon as the call returns. TestManager stands in for a
// manager wherever the base template alone matters; the window tests at the end build the seven
// real ones. RecordingObserver counts its calls and, given an EventLog, records them in order,
// which lets the tests check who was called, when and with which kind. Several tests change the
// observer set from inside a callback, because delivery has to cope with observers that come, go
// or are deleted halfway.
class ZRLogicBaseTest : public ::testing::Test {
protected:
    ZRLogicImpl m_impl;
    // Declared after m_impl because the manager is built with its address; members are destroyed
    // in reverse order, so the fixture lets go of the manager while m_impl still exists. The null
    // counters switch the counting off.
    vtl::DRef<TestManager> m_refManager{new TestManager(&m_impl, MODULE_USER, nullptr)};
    TestManager* Mgr() { return m_refManager.get(); }
};

TEST_F(ZRLogicBaseTest, AddAndRemoveObserverResults) {
    RecordingObserver obs;
    EXPECT_EQ(Mgr()->AddObserver(nullptr), -1);
    EXPECT_EQ(Mgr()->RemoveObserver(nullptr), -1);
    EXPECT_EQ(Mgr()->RemoveObserver(&obs), 0);  // never added
    EXPECT_EQ(Mgr()->AddObserver(&obs), 0);
    EXPECT_EQ(Mgr()->RemoveObserver(&obs), 0);
}

TEST_F(ZRLogicBaseTest, AddedTwiceRemovedOnceGetsNothing) {
    RecordingObserver obs;
    ZRLogicEvent ev(1002);
    ASSERT_EQ(Mgr()->AddObserver(&obs), 0);
    // The second add also answers 0, but the observer is held once, so a single remove ends its
    // delivery.
    ASSERT_EQ(Mgr()->AddObserver(&obs), 0);
    Mgr()->NotifyResponse(&ev);
    EXPECT_EQ(obs.Calls(), 1);  // present once
    ASSERT_EQ(Mgr()->RemoveObserver(&obs), 0);
    Mgr()->NotifyResponse(&ev);
    Mgr()->NotifyNotification(&ev);
    EXPECT_EQ(obs.Calls(), 1);
}

TEST_F(ZRLogicBaseTest, ObserversCalledInAscendingAddressOrder) {
    EventLog log;
    // Array elements have ascending addresses, so index order is address order. Adding them as 2,
    // 0, 3, 1 makes sure the order of adding cannot pass for it.
    RecordingObserver obs[4];
    for (auto& o : obs)
        o.SetLog(&log);
    for (int i : {2, 0, 3, 1})
        Mgr()->AddObserver(&obs[i]);

    ZRLogicEvent response(1002);
    EXPECT_EQ(Mgr()->NotifyResponse(&response), 0);
    // Built just like the response event, with no kind set here. The recorded kinds still differ,
    // so each Notify function sets its kind before it calls the observers.
    ZRLogicEvent notification(1003);
    EXPECT_EQ(Mgr()->NotifyNotification(&notification), 0);

    const auto items = log.Items();
    ASSERT_EQ(items.size(), 8u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].pObserver, &obs[i]);
        EXPECT_FALSE(items[i].bNotify);
        EXPECT_EQ(items[i].iKind, ZRLogicEvent::KIND_RESPONSE);
        EXPECT_EQ(items[4 + i].pObserver, &obs[i]);
        EXPECT_TRUE(items[4 + i].bNotify);
        EXPECT_EQ(items[4 + i].iKind, ZRLogicEvent::KIND_NOTIFY);
    }
}

TEST_F(ZRLogicBaseTest, NullEventIsRefused) {
    EXPECT_EQ(Mgr()->NotifyResponse(nullptr), -1);
    EXPECT_EQ(Mgr()->NotifyNotification(nullptr), -1);
}

TEST_F(ZRLogicBaseTest, GetStringReturnsKeyUntilSet) {
    const char* key = "DefaultGroup";
    // Compares pointers, not text: a key without a stored text comes back as the very pointer
    // passed in.
    EXPECT_EQ(Mgr()->GetString(key), key);
    EXPECT_EQ(Mgr()->SetString(key, "Standardgruppe"), 0);
    const char* stored = Mgr()->GetString(key);
    EXPECT_NE(stored, key);
    EXPECT_STREQ(stored, "Standardgruppe");
    char value[] = "Groupe";
    Mgr()->SetString(key, value);
    value[0] = 'X';  // the manager keeps its own copy
    EXPECT_STREQ(Mgr()->GetString("DefaultGroup"), "Groupe");
    const char* other = "Device List";
    EXPECT_EQ(Mgr()->GetString(other), other);
}

TEST_F(ZRLogicBaseTest, HandleMsgDispatchesByKind) {
    EventLog log;
    RecordingObserver obs(&log);
    Mgr()->AddObserver(&obs);
    struct Case {
        int iKind;
        int iExpectedCalls;
        int iExpectedRequests;
    };
    // Kind 0 goes to the request handler; it answers on the bus (not started here), so
    // observers get nothing directly. Kinds 1 and 2 reach observers; kind 3 is ignored.
    const Case cases[] = {{0, 0, 1}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        vtl::DRef<ZRLogicMsg> refMsg(new ZRLogicMsg(1002));
        ASSERT_NE(refMsg->GetEvent(), nullptr);
        refMsg->GetEvent()->iKind = c.iKind;
        // The observer and the manager are shared by all rows and their counters only grow, so
        // each row checks the difference.
        const int callsBefore = obs.Calls();
        const int requestsBefore = Mgr()->RequestsHandled();
        vtl::DRef<vtl::DMsg> refDMsg(refMsg);
        EXPECT_EQ(Mgr()->HandleMsg(refDMsg), 0) << "kind " << c.iKind;
        EXPECT_EQ(obs.Calls() - callsBefore, c.iExpectedCalls) << "kind " << c.iKind;
        EXPECT_EQ(Mgr()->RequestsHandled() - requestsBefore, c.iExpectedRequests) << "kind " << c.iKind;
    }
}

TEST_F(ZRLogicBaseTest, HandleMsgWithoutEventIsRefused) {
    RecordingObserver obs;
    Mgr()->AddObserver(&obs);
    // A message of one of these types is made without an event, so there is nothing to dispatch
    // and HandleMsg answers -1.
    for (int type : {1075, 1076, 0}) {
        vtl::DRef<ZRLogicMsg> refMsg(new ZRLogicMsg(type));
        ASSERT_EQ(refMsg->GetEvent(), nullptr);
        vtl::DRef<vtl::DMsg> refDMsg(refMsg);
        EXPECT_EQ(Mgr()->HandleMsg(refDMsg), -1) << type;
    }
    vtl::DRef<vtl::DMsg> refPlain(new vtl::DMsg(1002, 0, 0));  // not a logic message
    EXPECT_EQ(Mgr()->HandleMsg(refPlain), -1);
    EXPECT_EQ(obs.Calls(), 0);
}

TEST_F(ZRLogicBaseTest, ObserverRemovingLaterObserverInsideCallback) {
    EventLog log;
    RecordingObserver obs[3];
    for (auto& o : obs) {
        o.SetLog(&log);
        Mgr()->AddObserver(&o);
    }
    // obs[0] has the lowest address and is called first, so obs[1] leaves while its own turn is
    // still to come. Delivery must skip it and still reach obs[2].
    obs[0].onEvent = [&](ZRLogicEvent*) { EXPECT_EQ(Mgr()->RemoveObserver(&obs[1]), 0); };
    ZRLogicEvent ev(1002);
    Mgr()->NotifyResponse(&ev);
    auto items = log.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].pObserver, &obs[0]);
    EXPECT_EQ(items[1].pObserver, &obs[2]);  // obs[1] was removed before its turn
}

TEST_F(ZRLogicBaseTest, ObserverAddingAndRemovingItselfInsideCallback) {
    EventLog log;
    RecordingObserver obs[3];
    for (auto& o : obs)
        o.SetLog(&log);
    Mgr()->AddObserver(&obs[1]);
    Mgr()->AddObserver(&obs[2]);
    bool bFirst = true;
    obs[1].onEvent = [&](ZRLogicEvent*) {
        if (!bFirst)
            return;
        bFirst = false;
        // obs[0] joins while obs[1] is being served and must wait for the next event. The first
        // event therefore reaches obs[1] and obs[2], the second obs[0] and obs[2], which makes
        // four items.
        Mgr()->AddObserver(&obs[0]);     // joins from the next event on
        Mgr()->RemoveObserver(&obs[1]);  // leaves after this call
        Mgr()->AddObserver(&obs[1]);     // and comes back
        Mgr()->RemoveObserver(&obs[1]);  // and leaves for good
    };
    ZRLogicEvent ev(1002);
    Mgr()->NotifyResponse(&ev);
    Mgr()->NotifyResponse(&ev);
    auto items = log.Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].pObserver, &obs[1]);
    EXPECT_EQ(items[1].pObserver, &obs[2]);
    EXPECT_EQ(items[2].pObserver, &obs[0]);
    EXPECT_EQ(items[3].pObserver, &obs[2]);
}

TEST_F(ZRLogicBaseTest, ObserverDeletingAnotherObserverInsideCallback) {
    RecordingObserver first;
    auto* pSecond = new RecordingObserver;
    auto* pThird = new RecordingObserver;
    // Whatever their addresses, the one called first removes and deletes the other two.
    RecordingObserver* all[] = {&first, pSecond, pThird};
    for (auto* p : all) {
        p->onEvent = [&, p](ZRLogicEvent*) {
            // Taken by reference so that setting q to null changes the array itself: later
            // callbacks and the cleanup below then see that the observer is gone. An observer
            // leaves itself out, since deleting itself would destroy the function that is running,
            // and leaves out first, which lives on the stack.
            for (auto*& q : all) {
                if (q && q != p && q != &first) {
                    Mgr()->RemoveObserver(q);
                    delete q;
                    q = nullptr;
                }
            }
        };
        Mgr()->AddObserver(p);
    }
    ZRLogicEvent ev(1002);
    Mgr()->NotifyResponse(&ev);  // ASan reports a call on a deleted observer
    // Frees a heap observer that the callbacks have left; those already deleted are null here.
    // Removal comes before the delete so that the manager keeps no pointer to a dead object.
    for (auto* q : all)
        if (q && q != &first) {
            Mgr()->RemoveObserver(q);
            delete q;
        }
    SUCCEED();
}

TEST(ZRLogicNotifyWindowTest, InternalEventsPassNoWindow) {
    ZRLogicImpl impl;
    for (int module = 0; module <= 8; ++module) {
        // TestManager does not override OnNotification, so this exercises the base template's own
        // filter, once for each module id.
        vtl::DRef<TestManager> refMgr(new TestManager(&impl, module, nullptr));
        RecordingObserver obs;
        refMgr->AddObserver(&obs);
        // Type 0 makes a message without an event. It only fills the first parameter; the event
        // under test is passed separately.
        vtl::DRef<vtl::DMsg> refMsg(new ZRLogicMsg(0));
        for (int type = 1128; type <= 1146; ++type) {
            ZRLogicEvent ev(type);
            ev.iKind = ZRLogicEvent::KIND_NOTIFY;
            EXPECT_EQ(refMgr->OnNotification(refMsg, &ev), 0);
        }
        EXPECT_EQ(obs.Calls(), 0) << "module " << module;
    }
}

// Every type id from 1000 to 1150 outside the internal block, on the real manager: passed to
// observers exactly when it lies in the manager's window.
template <class M>
void CheckWindow(int iModule, int iFirst, int iLast) {
    // The manager is only constructed, never initialised, and OnNotification is called directly,
    // so nothing but the window decides what the observer gets.
    ZRLogicImpl impl;
    vtl::DRef<M> refMgr(new M(&impl, iModule));
    RecordingObserver obs;
    refMgr->AddObserver(&obs);
    vtl::DRef<vtl::DMsg> refMsg(new ZRLogicMsg(0));
    for (int type = 1000; type <= 1150; ++type) {
        if (type >= 1128 && type <= 1146)
            continue;  // internal events: the managers' own handlers
        ZRLogicEvent ev(type);
        ev.iKind = ZRLogicEvent::KIND_NOTIFY;
        const int before = obs.Calls();
        refMgr->OnNotification(refMsg, &ev);
        // Both bounds belong to the window. The alarm manager's 1 and 0 form an empty range: no
        // type is at least 1 and at most 0, so no call is expected.
        const bool bExpected = type >= iFirst && type <= iLast;
        EXPECT_EQ(obs.Calls() - before, bExpected ? 1 : 0) << "module " << iModule << " type " << type;
    }
}

TEST(ZRLogicNotifyWindowTest, EachManagerPassesItsOwnWindow) {
    // The windows do not touch: 1034 and 1035, for example, lie between the user and device
    // windows and must pass neither. The video player's window is the single type 1115.
    CheckWindow<UserManager>(MODULE_USER, 1002, 1033);
    CheckWindow<DeviceManager>(MODULE_DEVICE, 1036, 1093);
    CheckWindow<RecordManager>(MODULE_RECORD, 1096, 1102);
    CheckWindow<AlarmManager>(MODULE_ALARM, 1, 0);  // none
    CheckWindow<PushManager>(MODULE_PUSH, 1110, 1112);
    CheckWindow<VideoPlayer>(MODULE_VIDEO_PLAYER, 1115, 1115);
    CheckWindow<MonitorManager>(MODULE_MONITOR, 1118, 1125);
}

}  // namespace
}  // namespace ZRLogicTest
