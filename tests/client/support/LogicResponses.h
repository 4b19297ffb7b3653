#pragma once
// For tests over the real logic library: an observer that keeps the result of every response by
// its sequence number and the session id of the last sign-in (called on the library's bus
// thread, read by the test's thread), loading and releasing the library, and the typed manager
// of a module. Header only.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "IZRLogicObserver.h"
#include "UserManagerEvents.h"
#include "ZRLogicEvent.h"
#include "ZRLogicInterface.h"

class LogicResponses : public ZRLogic::IZRLogicObserver {
public:
    virtual ~LogicResponses() = default;
    int OnLogicEvent(ZRLogic::ZRLogicEvent* e) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results[e->iSeq] = e->iResult;
        if (e->iType == ZRLogic::UserManagerLoginAccountEvent::kTypeId)
            m_session = static_cast<ZRLogic::UserManagerLoginAccountEvent*>(e)->strSessionId;
        m_changed.notify_all();
        return 0;
    }
    int OnNotifyEvent(ZRLogic::ZRLogicEvent*) override { return 0; }
    // The result of the response to `seq`, or -100 when none came within a minute.
    int ResultOf(int seq)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_results.count(seq) > 0; }))
            return -100;
        return m_results[seq];
    }
    // The session id the last sign-in answered with; empty before one.
    std::string Session()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_session;
    }

    // Loads the library with its public folder at publicDir, logging state changes (level 4);
    // what Init returned (0 when loaded).
    static int Load(const std::string& publicDir)
    {
        ZRLogic::LogicParam_t param;
        param.strPublicDir = publicDir;
        param.iLogLevel = 4;
        return ZRLogic::ZRLogic::Instance()->Init(param);
    }
    // Stops observing `observed` (when given), then releases the library (when there is one).
    void Unload(ZRLogic::IZRLogic* observed)
    {
        if (observed)
            observed->RemoveObserver(this);
        if (ZRLogic::ZRLogic::Instance()) {
            ZRLogic::ZRLogic::Instance()->UnInit();
            ZRLogic::ZRLogic::UnInstance();
        }
    }

    // The manager of module `id` of the loaded library, as its interface type.
    template <class Manager>
    static Manager* Module(int id)
    {
        return static_cast<Manager*>(const_cast<ZRLogic::IZRLogic*>(ZRLogic::ZRLogic::Instance()->GetLogicMdl(id)));
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<int, int> m_results;
    std::string m_session;
};
