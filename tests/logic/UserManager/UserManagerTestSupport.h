#pragma once
// Test helpers for the user manager: a collector of answered events (copied on the bus thread,
// waited for on the test's thread), a spy manager standing in for the device and push managers
// that records the internal events it receives, and a library set up with the real user
// manager and the two spies.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IZRLogic.h"
#include "IZRLogicObserver.h"
#include "InternalEvents.h"
#include "UserManager/UserManager.h"
#include "UserManagerEvents.h"
#include "ZRLogicBase.h"
#include "ZRLogicImpl.h"

namespace UserManagerTest {

using namespace ZRLogic;

// A copy of an event of the user manager, of its own class.
inline std::shared_ptr<ZRLogicEvent> CloneUserEvent(const ZRLogicEvent* p) {
#define USER_EVENT_CLONE(T) \
    case T::kTypeId:        \
        return std::make_shared<T>(*static_cast<const T*>(p));
    switch (p->iType) {
        USER_EVENT_CLONE(UserManagerConnectEvent)
        USER_EVENT_CLONE(UserManagerDisconnectEvent)
        USER_EVENT_CLONE(UserManagerLogoutEvent)
        USER_EVENT_CLONE(UserManagerDelFriendEvent)
        USER_EVENT_CLONE(UserManagerGetImageValidCodeEvent)
        USER_EVENT_CLONE(UserManagerVerifyImageValidCodeEvent)
        USER_EVENT_CLONE(UserManagerSetLogReportInfo)
        USER_EVENT_CLONE(UserManagerTransmitInfoEvent)
        USER_EVENT_CLONE(UserManagerGetLoginQRCodeEvent)
        USER_EVENT_CLONE(UserManagerCheckLoginQRCodeEvent)
        USER_EVENT_CLONE(UserManagerLoginAccountEvent)
        USER_EVENT_CLONE(UserManagerModifyUserIconEvent)
        USER_EVENT_CLONE(UserManagerGetTempOSSKeyEvent)
        USER_EVENT_CLONE(UserManagerGetBannerListEvent)
        USER_EVENT_CLONE(UserManagerGetLatestVersionEvent)
        USER_EVENT_CLONE(UserManagerGetCoreMiniAppListEvent)
        USER_EVENT_CLONE(UserManagerRefreshMiniAppListEvent)
        USER_EVENT_CLONE(UserManagerLoginEvent)
        default:
            return std::make_shared<ZRLogicEvent>(*p);
    }
#undef USER_EVENT_CLONE
}

// Observer of the user manager: keeps a copy of every answer by sequence number.
class ResponseCollector : public IZRLogicObserver {
public:
    virtual ~ResponseCollector() = default;
    int OnLogicEvent(ZRLogicEvent* pEvent) override {
        std::shared_ptr<ZRLogicEvent> copy = CloneUserEvent(pEvent);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[pEvent->iSeq] = copy;
        m_cond.notify_all();
        return 0;
    }
    int OnNotifyEvent(ZRLogicEvent*) override { return 0; }

    // The answer with the sequence number, waited for up to two minutes (a bound for a broken
    // build, not for a loaded machine); null when none came.
    template <class T>
    std::shared_ptr<T> Wait(int iSeq) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait_for(lock, std::chrono::seconds(120), [&] { return m_answers.count(iSeq) > 0; });
        auto it = m_answers.find(iSeq);
        return it == m_answers.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
    }
    bool Has(int iSeq) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answers.count(iSeq) > 0;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::map<int, std::shared_ptr<ZRLogicEvent>> m_answers;
};

class ISpyManager : public IZRLogic {
protected:
    ~ISpyManager() = default;
};

// One internal event as a spy received it.
struct SpyRecord {
    int iType = 0;
    int iKind = -1;
    unsigned uSrcId = 0;
    PushStartInfo_t stuStart;  // 1135
    int64_t iFriendId = -1;    // 1133
    long long lWallMs = 0;     // when it arrived (wall clock)
};

// Stands in for another manager and records what reaches its handler.
class SpyManager : public ZRLogicBase<ISpyManager> {
public:
    using ZRLogicBase<ISpyManager>::ZRLogicBase;
    int Init() override { return 0; }
    int UnInit() override { return 0; }
    int OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override {
        SpyRecord r;
        r.iType = pEvent->iType;
        r.iKind = pEvent->iKind;
        r.uSrcId = refMsg->GetSrcID();
        if (auto* p = dynamic_cast<InternalNotifyStartPushEvent*>(pEvent); p && p->pStartInfo)
            r.stuStart = *p->pStartInfo;
        if (auto* p = dynamic_cast<InternalNotifyDelFriendEvent*>(pEvent))
            r.iFriendId = p->iFriendId;
        r.lWallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.push_back(r);
        return 0;
    }
    std::vector<SpyRecord> Records() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    std::vector<SpyRecord> RecordsOf(int iType) {
        std::vector<SpyRecord> out;
        for (const SpyRecord& r : Records())
            if (r.iType == iType)
                out.push_back(r);
        return out;
    }

private:
    std::mutex m_mutex;
    std::vector<SpyRecord> m_records;
};

// The library with the real user manager; the device (2) and push (5) managers are spies,
// made only when asked for.
class UserManagerHarness {
public:
    explicit UserManagerHarness(bool bWithSpies = true, bool bTestVersion = true)
        : m_impl([](ZRLogicImpl* pImpl, int iModuleId) {
              if (iModuleId == MODULE_USER)
                  return ZRLogicImpl::MakeManagerRef(new UserManager(pImpl, iModuleId));
              if (iModuleId == MODULE_DEVICE || iModuleId == MODULE_PUSH)
                  return ZRLogicImpl::MakeManagerRef(new SpyManager(pImpl, iModuleId));
              return ZRLogicImpl::ManagerRef();
          }) {
        LogicParam_t param;
        const char* szTmp = std::getenv("TMPDIR");
        param.strPublicDir = std::string(szTmp ? szTmp : "/tmp") + "/vesk-user-manager-test";
        param.bTestVersion = bTestVersion;
        param.iLogLevel = 0;
        m_impl.Init(param);
        if (bWithSpies) {
            m_pDevice = AsSpy(m_impl.GetLogicMdl(MODULE_DEVICE));
            m_pPush = AsSpy(m_impl.GetLogicMdl(MODULE_PUSH));
        }
        m_pUser = static_cast<UserManager*>(static_cast<IUserManager*>(m_impl.GetLogicMdl(MODULE_USER)));
        m_pUser->AddObserver(&m_answers);
    }
    ~UserManagerHarness() {
        m_pUser->RemoveObserver(&m_answers);
        m_impl.UnInit();
    }
    UserManagerHarness(const UserManagerHarness&) = delete;
    UserManagerHarness& operator=(const UserManagerHarness&) = delete;

    UserManager& User() { return *m_pUser; }
    SpyManager* Push() { return m_pPush; }
    SpyManager* Device() { return m_pDevice; }
    ZRLogicImpl& Impl() { return m_impl; }
    ResponseCollector& Answers() { return m_answers; }

    // Posts through `post` and waits for the answer of class T; null when none came.
    template <class T, class F>
    std::shared_ptr<T> Call(F&& post) {
        const int iSeq = post(*m_pUser);
        if (iSeq < 0)
            return nullptr;
        return m_answers.Wait<T>(iSeq);
    }

private:
    static SpyManager* AsSpy(IZRLogic* p) {
        return p ? static_cast<SpyManager*>(static_cast<ISpyManager*>(p)) : nullptr;
    }

    ZRLogicImpl m_impl;
    ResponseCollector m_answers;
    UserManager* m_pUser = nullptr;
    SpyManager* m_pDevice = nullptr;
    SpyManager* m_pPush = nullptr;
};

}  // namespace UserManagerTest
