// The posters of internal events that no code path calls yet (1128-1130, 1132-1134, 1142-1146):
// each posts its event with the given fields, a new sequence number and result 0 to the
// manager that handles it (the device manager, or the monitor manager for 1142), returns that
// sequence number, and posts nothing (-1) when that manager has no handler. No internal event
// ever reaches an observer; 1134 and 1142 come out as the notifications 1086 and 1125.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceManager/DeviceManager.h"
#include "DeviceManagerEvents.h"
#include "EventTap.h"
#include "IZRLogicObserver.h"
#include "InternalEvents.h"
#include "MonitorManager/MonitorManager.h"
#include "MonitorManagerEvents.h"
#include "PushManager/PushManager.h"
#include "TempDir.h"
#include "UserManager/UserManager.h"
#include "ZRLogicImpl.h"
#include "ZRLogicModule.h"

namespace {

using namespace ZRLogic;
using logictest::EventTap;
using logictest::Fields;
using logictest::RenderAs;

// A manager whose notification handler shows every event to the tap first.
template <class M>
class Tapped : public M {
public:
    // The tap is borrowed, not owned, and has to outlive the manager. The name is copied into a
    // string.
    Tapped(ZRLogicImpl* pImpl, int iModuleId, EventTap* pTap, const char* szWhere)
        : M(pImpl, iModuleId), m_pTap(pTap), m_strWhere(szWhere) {}
    int OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override {
        // Recording comes before the real handler runs, so the tap lists an event ahead of
        // whatever the handler sends out because of it.
        m_pTap->Add(m_strWhere, pEvent);
        return M::OnNotification(refMsg, pEvent);
    }

private:
    EventTap* m_pTap;
    std::string m_strWhere;
};

class TapObserver : public IZRLogicObserver {
public:
    TapObserver(EventTap* pTap, std::string strWhere) : m_pTap(pTap), m_strWhere(std::move(strWhere)) {}
    virtual ~TapObserver() = default;
    // Responses and notifications go into the tap under the same name; the event's own kind is
    // what tells them apart later.
    int OnLogicEvent(ZRLogicEvent* pEvent) override {
        m_pTap->Add(m_strWhere, pEvent);
        return 0;
    }
    int OnNotifyEvent(ZRLogicEvent* pEvent) override {
        m_pTap->Add(m_strWhere, pEvent);
        return 0;
    }

private:
    EventTap* m_pTap;
    std::string m_strWhere;
};

// The library with the user, device, push and monitor managers; bWithTargets false leaves
// out the two managers that receive these events.
class Library {
public:
    Library(EventTap* pTap, const std::string& strDataDir, bool bWithTargets) {
        // The lambda copies pTap and bWithTargets but reaches the members through this, so it
        // fills in the manager pointers of this very object. Their null initializers have already
        // run by the time the constructor body starts, so they cannot wipe out what the factory
        // stores.
        m_impl.reset(new ZRLogicImpl([=](ZRLogicImpl* pImpl, int iModuleId) {
            switch (iModuleId) {
                case MODULE_USER:
                    // The reference goes back to the library, while the raw pointer kept here
                    // gives the tests typed access to the poster methods. It must not be used
                    // after the library is gone.
                    return ZRLogicImpl::MakeManagerRef(m_pUser = new Tapped<UserManager>(pImpl, iModuleId, pTap, "user"));
                case MODULE_PUSH:
                    return ZRLogicImpl::MakeManagerRef(m_pPush = new Tapped<PushManager>(pImpl, iModuleId, pTap, "push"));
                case MODULE_DEVICE:
                    // Without targets the case falls through to the empty reference at the end,
                    // which leaves the module with no manager.
                    if (bWithTargets)
                        return ZRLogicImpl::MakeManagerRef(m_pDevice =
                                                               new Tapped<DeviceManager>(pImpl, iModuleId, pTap, "device"));
                    break;
                case MODULE_MONITOR:
                    if (bWithTargets)
                        return ZRLogicImpl::MakeManagerRef(m_pMonitor =
                                                               new Tapped<MonitorManager>(pImpl, iModuleId, pTap, "monitor"));
                    break;
                default:
                    break;
            }
            return ZRLogicImpl::ManagerRef();
        }));
        LogicParam_t param;
        param.iLogLevel = 6;
        m_impl->Init(param);
        m_impl->SetCurUserDataDir(strDataDir);
        // Modules without a manager give null and are skipped. Both vectors grow together in this
        // loop, so index i in one belongs to index i in the other, which the destructor relies on.
        for (int m : {MODULE_USER, MODULE_DEVICE, MODULE_PUSH, MODULE_MONITOR}) {
            if (IZRLogic* p = m_impl->GetLogicMdl(m)) {
                m_vecObservers.emplace_back(new TapObserver(pTap, "observer"));
                p->AddObserver(m_vecObservers.back().get());
                m_vecWatched.push_back(p);
            }
        }
    }
    ~Library() {
        // Observers are taken off while the managers still exist and before their own objects are
        // freed. UnInit follows, so the shutdown cannot call into an observer that is about to go
        // away.
        for (size_t i = 0; i < m_vecWatched.size(); ++i)
            m_vecWatched[i]->RemoveObserver(m_vecObservers[i].get());
        m_impl->UnInit();
    }
    UserManager& User() { return *m_pUser; }
    PushManager& Push() { return *m_pPush; }
    // A pointer, unlike the two accessors above, because it is null when the library was built
    // without targets.
    DeviceManager* Device() { return m_pDevice; }

private:
    std::unique_ptr<ZRLogicImpl> m_impl;
    UserManager* m_pUser = nullptr;
    PushManager* m_pPush = nullptr;
    DeviceManager* m_pDevice = nullptr;
    MonitorManager* m_pMonitor = nullptr;
    std::vector<std::unique_ptr<TapObserver>> m_vecObservers;
    std::vector<IZRLogic*> m_vecWatched;
};

// One poster call and what it should produce: post makes the call and returns its result, render
// turns the delivered event into text, and strFields is the text expected.
struct Case {
    const char* szName;
    int iType;
    const char* szHandler;  // the manager whose handler receives it
    std::function<int(Library&)> post;
    EventTap::Render render;
    std::string strFields;
};

// The post functions capture nothing and get the library as an argument, so one table serves both
// tests. Each row uses different values, so a mixed-up field or event shows. In the rendered text
// fields are joined by a bar, flags become 1 or 0 and lists stand in brackets: user 88 with
// windows 1, 4 and 9 gives "88|[1,4,9]". Friend deletion has two rows because both managers can
// post it.
std::vector<Case> Cases() {
    return {
        {"UserManager::PostLoadDevice", 1128, "device", [](Library& l) { return l.User().PostLoadDevice(); },
         RenderAs<InternalNotifyLoadDeviceEvent>([](const InternalNotifyLoadDeviceEvent&) { return Fields(); }), ""},
        {"UserManager::PostDelFriend", 1133, "device", [](Library& l) { return l.User().PostDelFriend(77); },
         RenderAs<InternalNotifyDelFriendEvent>([](const InternalNotifyDelFriendEvent& e) { return Fields(e.iFriendId); }),
         "77"},
        {"PushManager::PostAddDevice", 1129, "device", [](Library& l) { return l.Push().PostAddDevice("SN1", 2, 3); },
         RenderAs<InternalNotifyAddDeviceEvent>(
             [](const InternalNotifyAddDeviceEvent& e) { return Fields(e.strDeviceId, e.iChannelId, e.iArg1); }),
         "SN1|2|3"},
        {"PushManager::PostDelDevice", 1130, "device", [](Library& l) { return l.Push().PostDelDevice("SN2", 4, 5); },
         RenderAs<InternalNotifyDelDeviceEvent>(
             [](const InternalNotifyDelDeviceEvent& e) { return Fields(e.strDeviceId, e.iChannelId, e.iArg1); }),
         "SN2|4|5"},
        {"PushManager::PostUpgradeStatus", 1132, "device",
         [](Library& l) { return l.Push().PostUpgradeStatus("SN3", 6, true); },
         RenderAs<InternalNotifyUpgradeStatusEvent>(
             [](const InternalNotifyUpgradeStatusEvent& e) { return Fields(e.strDeviceId, e.iChannelId, e.bSuccess); }),
         "SN3|6|1"},
        {"PushManager::PostDelFriend", 1133, "device", [](Library& l) { return l.Push().PostDelFriend(-5); },
         RenderAs<InternalNotifyDelFriendEvent>([](const InternalNotifyDelFriendEvent& e) { return Fields(e.iFriendId); }),
         "-5"},
        {"PushManager::PostSdState", 1134, "device", [](Library& l) { return l.Push().PostSdState("{\"sd\":1}"); },
         RenderAs<InternalNotifySdStateEvent>([](const InternalNotifySdStateEvent& e) { return Fields(e.strJson); }),
         "{\"sd\":1}"},
        {"PushManager::PostWindowStrategy", 1142, "monitor",
         [](Library& l) { return l.Push().PostWindowStrategy(88, {1, 4, 9}); },
         RenderAs<InternalNotifyWindowStrategy>(
             [](const InternalNotifyWindowStrategy& e) { return Fields(e.lUserId, e.vecWindowNums); }),
         "88|[1,4,9]"},
        {"PushManager::PostSecretKeyChanged", 1143, "device",
         [](Library& l) { return l.Push().PostSecretKeyChanged("SN4", true); },
         RenderAs<InternalNotifySecretKeyChanged>(
             [](const InternalNotifySecretKeyChanged& e) { return Fields(e.strDeviceId, e.bArg1); }),
         "SN4|1"},
        {"PushManager::PostSirenStatus", 1144, "device", [](Library& l) { return l.Push().PostSirenStatus("SN5", 7, true); },
         RenderAs<InternalNotifySirenStatusEvent>(
             [](const InternalNotifySirenStatusEvent& e) { return Fields(e.strDeviceId, e.iChannelId, e.bOn); }),
         "SN5|7|1"},
        {"PushManager::PostWhiteLightStatus", 1145, "device",
         [](Library& l) { return l.Push().PostWhiteLightStatus("SN6", 8, false); },
         RenderAs<InternalNotifyWhiteLightStatusEvent>(
             [](const InternalNotifyWhiteLightStatusEvent& e) { return Fields(e.strDeviceId, e.iChannelId, e.bOn); }),
         "SN6|8|0"},
        {"PushManager::PostCameraStatus", 1146, "device", [](Library& l) { return l.Push().PostCameraStatus("SN7", 9, true); },
         RenderAs<InternalNotifyCameraStatusEvent>(
             [](const InternalNotifyCameraStatusEvent& e) { return Fields(e.strDeviceId, e.iChannelId, e.bOn); }),
         "SN7|9|1"},
    };
}

// Every event posted before has been handled: the bus is one FIFO worker, and the device
// manager answers SetPriority.
void Drain(EventTap& tap, DeviceManager& device) {
    // This request is queued behind the earlier posts, so its response shows that they were
    // handled. A failed assertion here leaves just this function; the calling test goes on with
    // its own checks.
    const int iSeq = device.SetPriority(-1);
    ASSERT_GT(iSeq, 0);
    ASSERT_TRUE(tap.WaitForSeq(iSeq, ZRLogicEvent::KIND_RESPONSE));
}

TEST(InternalEventPostersTest, EachPosterReachesItsHandlerAndNoObserver) {
    logictest::TempDir dir("vesk-internal");
    EventTap tap;
    const std::vector<Case> cases = Cases();
    // Renderers are set before the library exists, so an event cannot arrive on the bus thread
    // while its type still lacks one.
    for (const Case& c : cases)
        tap.SetRender(c.iType, c.render);
    tap.SetRender(DeviceManagerSdStateEvent::kTypeId,
                  RenderAs<DeviceManagerSdStateEvent>([](const DeviceManagerSdStateEvent& e) { return Fields(e.strJson); }));
    tap.SetRender(MonitorNotifyUnlimitWindowExpire::kTypeId,
                  RenderAs<MonitorNotifyUnlimitWindowExpire>(
                      [](const MonitorNotifyUnlimitWindowExpire& e) { return Fields(e.lUserId, e.vecWindowNums); }));
    // Declared after the tap and the folder so that it is destroyed before them: managers and
    // observers write to the tap until the bus has stopped.
    Library lib(&tap, dir.Path(), true);
    ASSERT_NE(lib.Device(), nullptr);

    std::vector<int> seqs;
    // The whole table is posted first and drained once. Results are matched to rows by sequence
    // number afterwards, not by arrival.
    for (const Case& c : cases)
        seqs.push_back(c.post(lib));
    Drain(tap, *lib.Device());

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.szName);
        ASSERT_GT(seqs[i], 0);
        const auto seen = tap.Find(seqs[i], ZRLogicEvent::KIND_NOTIFY);
        // Observers write to the same tap, so a single entry for this number means that a second
        // handler and the observers did not get the event.
        ASSERT_EQ(seen.size(), 1u) << "delivered once, to one handler";
        EXPECT_EQ(seen[0].strWhere, c.szHandler);
        EXPECT_EQ(seen[0].iType, c.iType);
        EXPECT_EQ(seen[0].iResult, 0);
        EXPECT_EQ(seen[0].strFields, c.strFields);
    }
    // What the handlers make of them: 1134 becomes 1086 with the same text, 1142 becomes 1125
    // with the same user and windows; both reach the observers.
    std::vector<std::string> toObservers;
    for (const auto& s : tap.Items()) {
        if (s.strWhere != "observer")
            continue;
        // The range is wider than the table: it also covers the numbers in between that have no
        // row, such as 1131 and 1135 to 1141.
        EXPECT_FALSE(s.iType >= 1128 && s.iType <= 1146) << "internal event " << s.iType << " reached an observer";
        // Only these two types are collected, so that other notifications do not upset the exact
        // comparison below.
        if (s.iType == DeviceManagerSdStateEvent::kTypeId || s.iType == MonitorNotifyUnlimitWindowExpire::kTypeId)
            toObservers.push_back(std::to_string(s.iType) + ":" + s.strFields);
    }
    // The order matters too: the row for 1134 stands before the one for 1142, so the text of 1086
    // has to come first.
    EXPECT_EQ(toObservers, (std::vector<std::string>{"1086:{\"sd\":1}", "1125:88|[1,4,9]"}));
}

TEST(InternalEventPostersTest, WithoutTheTargetManagerNothingIsPosted) {
    logictest::TempDir dir("vesk-internal");
    EventTap tap;
    {
        // The inner scope ends the library before the tap is checked. An event still waiting in
        // the queue would otherwise be missed by a check made too early.
        Library lib(&tap, dir.Path(), false);
        for (const Case& c : Cases()) {
            SCOPED_TRACE(c.szName);
            // The user and push managers exist here, so the -1 comes from the absent receiver and
            // not from a missing poster.
            EXPECT_EQ(c.post(lib), -1);
        }
    }
    // The library is gone, its bus stopped: nothing was delivered anywhere.
    EXPECT_TRUE(tap.Items().empty());
}

}  // namespace
