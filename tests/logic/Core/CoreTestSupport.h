#pragma once
// Test helpers for the logic core: a small manager on the real base template, observers
// that record what they receive, and a factory that counts what it makes.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "IZRLogic.h"
#include "IZRLogicObserver.h"
#include "WaitList.h"
#include "ZRLogicBase.h"
#include "ZRLogicEvent.h"
#include "ZRLogicImpl.h"

namespace ZRLogicTest {

using namespace ZRLogic;

// Request type ids used by the test manager; each has an event class in the factory.
constexpr int kUserRequestType = 1002;
constexpr int kRecordRequestType = 1096;

class ITestManager : public IZRLogic {
public:
    // Posts a request of the type on the request road; the sequence number or -1.
    virtual int Ask(int iType) = 0;

protected:
    ~ITestManager() = default;
};

struct ManagerCounters {
    std::atomic<int> created{0};
    std::atomic<int> inits{0};
    std::atomic<int> uninits{0};
    std::atomic<int> destroyed{0};
    std::mutex mutex;
    std::vector<int> unInitOrder;       // module ids in the order of their UnInit
    std::vector<unsigned> idsAtUnInit;  // each manager's handler id seen inside its UnInit
};

// A manager whose request handler answers every request with result 0.
class TestManager : public ZRLogicBase<ITestManager> {
public:
    TestManager(ZRLogicImpl* pImpl, int iModuleId, ManagerCounters* pCounters)
        : ZRLogicBase<ITestManager>(pImpl, iModuleId), m_pCounters(pCounters) {
        if (m_pCounters)
            ++m_pCounters->created;
    }
    ~TestManager() override {
        if (m_pCounters)
            ++m_pCounters->destroyed;
    }

    int Init() override {
        // Give other threads a chance to race for the same module meanwhile.
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        if (m_pCounters)
            ++m_pCounters->inits;
        m_bInitDone.store(true);
        return 0;
    }
    int UnInit() override {
        if (m_pCounters) {
            ++m_pCounters->uninits;
            std::lock_guard<std::mutex> lock(m_pCounters->mutex);
            m_pCounters->unInitOrder.push_back(m_iModuleId);
            m_pCounters->idsAtUnInit.push_back(GetID());
        }
        if (m_onUnInit)
            m_onUnInit();
        return 0;
    }
    int Ask(int iType) override {
        return PostRequest<ZRLogicEvent>(iType, [](ZRLogicEvent& e) { e.iTimeout = 10; });
    }
    int Notify(int iType) {
        return PostNotification<ZRLogicEvent>(iType, [](ZRLogicEvent&) {});
    }
    int PostInternal(int iTargetModule, int iType) {
        return PostInternalEvent<ZRLogicEvent>(iTargetModule, iType, [](ZRLogicEvent&) {});
    }
    int OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override {
        ++m_iRequestsHandled;
        pEvent->iResult = 0;
        return AnswerRequest(refMsg, pEvent);
    }

    bool IsInitDone() const { return m_bInitDone.load(); }
    int RequestsHandled() const { return m_iRequestsHandled.load(); }
    void SetOnUnInit(std::function<void()> fn) { m_onUnInit = std::move(fn); }

private:
    ManagerCounters* m_pCounters;
    std::atomic<bool> m_bInitDone{false};
    std::atomic<int> m_iRequestsHandled{0};
    std::function<void()> m_onUnInit;
};

inline TestManager* AsTest(IZRLogic* p) {
    return p ? static_cast<TestManager*>(static_cast<ITestManager*>(p)) : nullptr;
}

// A factory that makes a TestManager for every module id and counts.
inline ZRLogicImpl::ManagerFactory CountingFactory(ManagerCounters* pCounters) {
    return [pCounters](ZRLogicImpl* pImpl, int iModuleId) {
        return ZRLogicImpl::MakeManagerRef(new TestManager(pImpl, iModuleId, pCounters));
    };
}

struct Received {
    const void* pObserver;
    bool bNotify;  // OnNotifyEvent (else OnLogicEvent)
    int iKind;
    int iType;
    int iSeq;
    int iResult;
};

// What several observers received, in order, with a wait for a count.
class EventLog {
public:
    void Add(const Received& r) { m_items.Add(r); }
    // Waits until at least n items arrived; false when they did not come at all.
    bool WaitFor(size_t n) { return m_items.WaitFor(n, std::chrono::seconds(30)); }
    std::vector<Received> Items() { return m_items.Items(); }

private:
    logictest::WaitList<Received> m_items;
};

class RecordingObserver : public IZRLogicObserver {
public:
    explicit RecordingObserver(EventLog* pLog = nullptr) : m_pLog(pLog) {}
    virtual ~RecordingObserver() = default;

    int OnLogicEvent(ZRLogicEvent* pEvent) override { return Record(pEvent, false); }
    int OnNotifyEvent(ZRLogicEvent* pEvent) override { return Record(pEvent, true); }

    void SetLog(EventLog* pLog) { m_pLog = pLog; }
    // Runs inside each callback, before recording.
    std::function<void(ZRLogicEvent*)> onEvent;
    int Calls() const { return m_iCalls.load(); }

private:
    int Record(ZRLogicEvent* pEvent, bool bNotify) {
        ++m_iCalls;
        if (onEvent)
            onEvent(pEvent);
        if (m_pLog) {
            m_pLog->Add({this, bNotify, pEvent->iKind, pEvent->iType, pEvent->iSeq, pEvent->iResult});
        }
        return 0;
    }
    EventLog* m_pLog;
    std::atomic<int> m_iCalls{0};
};

}  // namespace ZRLogicTest
