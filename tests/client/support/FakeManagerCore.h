#pragma once
// What every fake logic manager shares: the record of calls, the observer set and a delivery
// thread of its own.
//
// Deliveries behave as the library's: an event handed to Deliver is passed, on the manager's
// own thread, to every observer in ascending order of address, OnLogicEvent for a response
// (iKind 1) and OnNotifyEvent otherwise, while the manager's observer lock is held; the event
// lives only during the callbacks. RemoveObserver takes the same lock, so it waits for a
// delivery in progress and the observer is never called after it returns.
//
// Calls are recorded with their operation name and their arguments as text ("a|b|c"); a
// request answers the next sequence number unless the test set another answer, and a hook
// may react to a call (for example by delivering the response). Any thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FakeJournal.h"

namespace ZRLogic {
class IZRLogicObserver;
class ZRLogicEvent;
}  // namespace ZRLogic

struct FakeCall {
    std::string op;    // operation name, e.g. "Connect"
    std::string args;  // arguments as text joined with "|"
    int seq = 0;       // the sequence number the call was given
};

class FakeManagerCore {
public:
    FakeManagerCore(int iModuleId, std::string name, FakeJournal* journal);
    ~FakeManagerCore();
    FakeManagerCore(const FakeManagerCore&) = delete;
    FakeManagerCore& operator=(const FakeManagerCore&) = delete;

    int ModuleId() const { return m_moduleId; }
    const std::string& Name() const { return m_name; }

    // ---- IZRLogic ----
    int AddObserver(ZRLogic::IZRLogicObserver* observer);
    int RemoveObserver(ZRLogic::IZRLogicObserver* observer);
    int SetString(const char* key, const char* value);
    const char* GetString(const char* key);
    std::vector<ZRLogic::IZRLogicObserver*> Observers() const;

    // ---- Calls ----
    // Records the call (and a journal entry "<name>:<op>") and returns its answer: the value
    // set with SetAnswer for the operation, else `fallback`, where a fallback of kNextSeq means
    // the call's own sequence number.
    static constexpr int kNextSeq = -1000000;
    int Record(const char* op, const std::string& args, int fallback = kNextSeq);
    std::vector<FakeCall> Calls() const;
    std::vector<FakeCall> Calls(const std::string& op) const;
    int CallCount(const std::string& op) const;
    void SetAnswer(const std::string& op, int answer);
    // Runs `hook` after every call of `op` (on the calling thread, no lock held).
    void OnCall(const std::string& op, std::function<void(const FakeCall&)> hook);
    // Marks the manager as released by the library: later calls are recorded with
    // "after-release" in the journal so that a test can find them.
    void MarkReleased();
    bool Released() const;

    // ---- Deliveries ----
    // Queues the event for delivery on the manager's thread (takes ownership).
    void Deliver(std::unique_ptr<ZRLogic::ZRLogicEvent> event);
    // Until every queued event has been delivered.
    void WaitDelivered();
    int DeliveredCount() const;

private:
    void Run();

    const int m_moduleId;
    const std::string m_name;
    FakeJournal* m_journal;

    mutable std::mutex m_callMutex;
    std::vector<FakeCall> m_calls;
    std::map<std::string, int> m_answers;
    std::map<std::string, std::function<void(const FakeCall&)>> m_hooks;
    std::map<std::string, std::string> m_strings;
    int m_nextSeq = 1;
    bool m_released = false;

    // The observer lock: held while observers are called, and by Add/RemoveObserver.
    mutable std::recursive_mutex m_observerMutex;
    std::set<ZRLogic::IZRLogicObserver*> m_observers;

    mutable std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<std::unique_ptr<ZRLogic::ZRLogicEvent>> m_queue;
    bool m_delivering = false;
    bool m_stop = false;
    int m_delivered = 0;
    std::thread m_thread;
};

// Argument texts for the record of calls.
namespace fake {

inline std::string Arg(const char* s)
{
    return s ? std::string(s) : std::string("(null)");
}
inline std::string Arg(const std::string& s)
{
    return s;
}
inline std::string Arg(bool b)
{
    return b ? "true" : "false";
}
inline std::string Arg(int v)
{
    return std::to_string(v);
}
inline std::string Arg(long v)
{
    return std::to_string(v);
}
inline std::string Arg(long long v)
{
    return std::to_string(v);
}
inline std::string Arg(double v)
{
    return std::to_string(v);
}
template <typename T>
std::string Arg(const T* p)
{
    return p ? "ptr" : "null";
}

template <typename... T>
std::string Args(const T&... values)
{
    std::string out;
    bool first = true;
    ((out += (first ? "" : "|") + Arg(values), first = false), ...);
    return out;
}

}  // namespace fake
