#pragma once
// Test helpers for the push manager: a stand-in for the device manager that keeps the channel
// status events (1131) it receives, an observer that keeps copies of the push messages (1110)
// and of the answers, a restart timer the test fires by hand, and the library set-up with the
// push manager as module 5 and the stand-in as module 2.
//
// Threads: the test thread builds and asks; the stand-in and the observer are called on the
// bus thread and hand copies over under their own locks; the hand timer is called from the
// push client's thread (status callback) and fired on the test thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "IZRLogic.h"
#include "IZRLogicObserver.h"
#include "InternalEvents.h"
#include "PushManager/IPushRestartTimer.h"
#include "PushManager/PushManager.h"
#include "PushManager/PushRestartTimer.h"
#include "PushManagerEvents.h"
#include "TempDir.h"
#include "WaitList.h"
#include "ZRLogicBase.h"
#include "ZRLogicImpl.h"
#include "ZRLogicModule.h"

namespace PushManagerTest {

using namespace ZRLogic;

// Bounds a broken build; on a loaded machine with the sanitizers an answer or a delivery takes
// many times its usual moment.
constexpr auto kWait = std::chrono::seconds(60);

// A copy of one channel status event.
struct ChannelStatus {
    std::string strDeviceId;
    int iChannelId = -1;
    bool bOnline = false;
    int64_t iTime = 0;
};

class IDeviceStandIn : public IZRLogic {
protected:
    ~IDeviceStandIn() = default;
};

// Module 2 as the push manager sees it: a bus handler that receives 1131.
class DeviceStandIn : public ZRLogicBase<IDeviceStandIn> {
public:
    DeviceStandIn(ZRLogicImpl* pImpl, int iModuleId) : ZRLogicBase<IDeviceStandIn>(pImpl, iModuleId) {}
    int Init() override { return 0; }
    int UnInit() override { return 0; }

    int OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override {
        if (auto* p = dynamic_cast<InternalNotifyChannelStatusEvent*>(pEvent)) {
            m_status.Add(ChannelStatus{p->strDeviceId, p->iChannelId, p->bOnline, p->iTime});
        }
        return ZRLogicBase<IDeviceStandIn>::OnNotification(refMsg, pEvent);
    }
    // Waits until at least n events arrived; returns what arrived.
    std::vector<ChannelStatus> WaitFor(size_t n) {
        m_status.WaitFor(n, kWait);
        return m_status.Items();
    }
    std::vector<ChannelStatus> Received() { return m_status.Items(); }

private:
    logictest::WaitList<ChannelStatus> m_status;
};

// Keeps copies of the push messages and the answers of the push manager.
class PushObserver : public IZRLogicObserver {
public:
    virtual ~PushObserver() = default;
    int OnLogicEvent(ZRLogicEvent* pEvent) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapResults[pEvent->iSeq] = pEvent->iResult;
        m_cond.notify_all();
        return 0;
    }
    int OnNotifyEvent(ZRLogicEvent* pEvent) override {
        auto* p = dynamic_cast<PushManagerNotifyMessageEvent*>(pEvent);
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_iNotifications;
        if (p && p->pPushMessage) {
            m_vecMessages.push_back(*p->pPushMessage);
            if (m_onMessage)
                m_onMessage(*p->pPushMessage);
        }
        m_cond.notify_all();
        return 0;
    }
    // Called on the bus thread for each message, under the observer's lock.
    void SetOnMessage(std::function<void(const PushMessage_t&)> fn) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_onMessage = std::move(fn);
    }
    // The result of the answer to request iSeq; -100 when none came within `wait`.
    int WaitResult(int iSeq, std::chrono::milliseconds wait = kWait) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait_for(lock, wait, [&] { return m_mapResults.count(iSeq) > 0; });
        auto it = m_mapResults.find(iSeq);
        return it == m_mapResults.end() ? -100 : it->second;
    }
    std::vector<PushMessage_t> WaitMessages(size_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait_for(lock, kWait, [&] { return m_vecMessages.size() >= n; });
        return m_vecMessages;
    }
    std::vector<PushMessage_t> Messages() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecMessages;
    }
    int Notifications() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_iNotifications;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::map<int, int> m_mapResults;
    std::vector<PushMessage_t> m_vecMessages;
    int m_iNotifications = 0;
    std::function<void(const PushMessage_t&)> m_onMessage;
};

// A restart timer that keeps what it is asked to do; the test fires the action.
class HandTimer : public IPushRestartTimer {
public:
    void Schedule(int iDelayMs, std::function<void()> action) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecDelays.push_back(iDelayMs);
        m_action = std::move(action);
        m_cond.notify_all();
    }
    void Cancel() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_action = nullptr;
        ++m_iCancels;
    }
    std::vector<int> Delays() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecDelays;
    }
    bool Fire() {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            action = std::move(m_action);
            m_action = nullptr;
        }
        if (!action)
            return false;
        action();
        return true;
    }
    int Cancels() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_iCancels;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<int> m_vecDelays;
    std::function<void()> m_action;
    int m_iCancels = 0;
};

// The real restart timer, keeping the delays it is asked for.
class RecordingTimer : public IPushRestartTimer {
public:
    void Schedule(int iDelayMs, std::function<void()> action) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_vecDelays.push_back(iDelayMs);
        }
        m_timer.Schedule(iDelayMs, std::move(action));
    }
    void Cancel() override { m_timer.Cancel(); }
    std::vector<int> Delays() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecDelays;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_vecDelays;
    PushRestartTimer m_timer;
};

// The library with the push manager (module 5) and the device stand-in (module 2), bus
// started. pTimer: the push manager's restart timer (null: its own).
class PushLibrary {
public:
    explicit PushLibrary(std::unique_ptr<IPushRestartTimer> pTimer = nullptr, int iLogLevel = 1,
                         bool bTestVersion = false)
        : m_pTimer(std::move(pTimer)),
          m_dir("vesk-push"),
          m_impl([this](ZRLogicImpl* pImpl, int iModuleId) { return Make(pImpl, iModuleId); }) {
        LogicParam_t param;
        param.strPublicDir = m_dir.Path();
        param.iLogLevel = iLogLevel;
        param.bTestVersion = bTestVersion;
        m_impl.Init(param);
        m_pDevice =
            static_cast<DeviceStandIn*>(static_cast<IDeviceStandIn*>(m_impl.GetLogicMdl(MODULE_DEVICE)));
        m_impl.GetLogicMdl(MODULE_PUSH);
        if (m_pPush)
            m_pPush->AddObserver(&m_observer);
    }
    ~PushLibrary() {
        if (m_pPush)
            m_pPush->RemoveObserver(&m_observer);
        m_impl.UnInit();
    }
    PushLibrary(const PushLibrary&) = delete;
    PushLibrary& operator=(const PushLibrary&) = delete;

    bool Ready() const { return m_pDevice && m_pPush; }
    ZRLogicImpl& Impl() { return m_impl; }
    PushManager& Push() { return *m_pPush; }
    IPushManager* Interface() { return static_cast<IPushManager*>(m_impl.GetLogicMdl(MODULE_PUSH)); }
    DeviceStandIn& Device() { return *m_pDevice; }
    PushObserver& Observer() { return m_observer; }

    // Posts an internal event to the push manager, as another manager would.
    template <class TEvent, class TFill>
    bool PostToPush(TFill&& fill) {
        vtl::DRef<ZRLogicMsg> refMsg(new ZRLogicMsg(TEvent::kTypeId));
        auto* pEvent = dynamic_cast<TEvent*>(refMsg->GetEvent());
        if (!pEvent)
            return false;
        fill(*pEvent);
        return m_impl.PostToModule(MODULE_PUSH, refMsg, ZRLogicImpl::kNoHandler) > 0;
    }
    // Hands a delivery to the push manager as the push client does; returns the reply.
    std::string Deliver(const std::string& strText) {
        std::string strCopy = strText;
        char szReply[16] = {0};
        int iReplyLen = static_cast<int>(sizeof(szReply));
        char szTopic[] = "push/test";
        PushManager::PushMessageCallback(szTopic, 1, &strCopy[0], static_cast<int>(strCopy.size()), szReply,
                                         iReplyLen, m_pPush);
        return std::string(szReply, static_cast<size_t>(iReplyLen > 0 ? iReplyLen : 0));
    }

private:
    ZRLogicImpl::ManagerRef Make(ZRLogicImpl* pImpl, int iModuleId) {
        if (iModuleId == MODULE_DEVICE)
            return ZRLogicImpl::MakeManagerRef(new DeviceStandIn(pImpl, iModuleId));
        if (iModuleId == MODULE_PUSH)
            return ZRLogicImpl::MakeManagerRef(m_pPush =
                                                   new PushManager(pImpl, iModuleId, std::move(m_pTimer)));
        return ZRLogicImpl::ManagerRef();
    }

    std::unique_ptr<IPushRestartTimer> m_pTimer;
    PushManager* m_pPush = nullptr;
    DeviceStandIn* m_pDevice = nullptr;
    PushObserver m_observer;
    logictest::TempDir m_dir;  // the public data folder; goes after the library
    ZRLogicImpl m_impl;
};

}  // namespace PushManagerTest
