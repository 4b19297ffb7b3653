#pragma once
// For tests over the real logic library: an observer that keeps the result of every response by
// its sequence number (called on the library's bus thread, read by the test's thread), and the
// typed manager of a module. Header only.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "IZRLogicObserver.h"
#include "ZRLogicEvent.h"
#include "ZRLogicInterface.h"

class LogicResponses : public ZRLogic::IZRLogicObserver {
public:
    virtual ~LogicResponses() = default;
    int OnLogicEvent(ZRLogic::ZRLogicEvent* e) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results[e->iSeq] = e->iResult;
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
};
