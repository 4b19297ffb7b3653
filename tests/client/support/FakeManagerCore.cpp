/*
 * Records the calls made on a fake manager and plays queued events to its observers from one
 * thread. Record files a call under m_callMutex, picks its answer, then runs the test's hook,
 * which may in turn call Deliver. Deliver only queues; Run takes the events one at a time, calls
 * the observers and then wakes WaitDelivered. m_queueMutex is free while observers run, so a
 * callback may queue further events.
 */
#include "FakeManagerCore.h"

#include "IZRLogicObserver.h"
#include "ZRLogicEvent.h"

// m_thread is declared last in the class, so the mutexes, queue and observer set that Run uses
// exist before the thread starts.
FakeManagerCore::FakeManagerCore(int iModuleId, std::string name, FakeJournal* journal)
    : m_moduleId(iModuleId), m_name(std::move(name)), m_journal(journal), m_thread([this] { Run(); })
{
}

// Events still queued are delivered before join returns, so observers that are still registered
// can be called during destruction. The manager's own thread must not destroy it, because a thread
// cannot join itself.
FakeManagerCore::~FakeManagerCore()
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_stop = true;
    }
    m_queueChanged.notify_all();
    m_thread.join();
}

int FakeManagerCore::AddObserver(ZRLogic::IZRLogicObserver* observer)
{
    Record("AddObserver", fake::Args(observer), 0);
    if (!observer)
        return -1;
    std::lock_guard<std::recursive_mutex> lock(m_observerMutex);
    // The set keeps one entry per observer, so adding it twice brings one callback per event and
    // needs one removal.
    m_observers.insert(observer);
    return 0;
}

int FakeManagerCore::RemoveObserver(ZRLogic::IZRLogicObserver* observer)
{
    Record("RemoveObserver", fake::Args(observer), 0);
    if (!observer)
        return -1;
    std::lock_guard<std::recursive_mutex> lock(m_observerMutex);
    m_observers.erase(observer);
    return 0;
}

int FakeManagerCore::SetString(const char* key, const char* value)
{
    Record("SetString", fake::Args(key, value), 0);
    std::lock_guard<std::mutex> lock(m_callMutex);
    m_strings[key ? key : ""] = value ? value : "";
    return 0;
}

const char* FakeManagerCore::GetString(const char* key)
{
    std::lock_guard<std::mutex> lock(m_callMutex);
    auto it = m_strings.find(key ? key : "");
    // An unknown key comes back as the caller's own pointer. A stored value is owned by m_strings,
    // and setting the same key again can invalidate the pointer returned earlier.
    return it == m_strings.end() ? key : it->second.c_str();
}

std::vector<ZRLogic::IZRLogicObserver*> FakeManagerCore::Observers() const
{
    std::lock_guard<std::recursive_mutex> lock(m_observerMutex);
    return std::vector<ZRLogic::IZRLogicObserver*>(m_observers.begin(), m_observers.end());
}

int FakeManagerCore::Record(const char* op, const std::string& args, int fallback)
{
    FakeCall call;
    std::function<void(const FakeCall&)> hook;
    int answer = 0;
    bool released = false;
    {
        std::lock_guard<std::mutex> lock(m_callMutex);
        call.op = op;
        call.args = args;
        call.seq = m_nextSeq++;
        m_calls.push_back(call);
        auto a = m_answers.find(call.op);
        // Calls with a fixed fallback use up a number too: if AddObserver is the first call it
        // takes 1 and answers 0, and a request after it answers 2.
        answer = a != m_answers.end() ? a->second : (fallback == kNextSeq ? call.seq : fallback);
        auto h = m_hooks.find(call.op);
        if (h != m_hooks.end())
            hook = h->second;
        released = m_released;
    }
    if (m_journal)
        m_journal->Add(m_name + ":" + op + (released ? ":after-release" : ""));
    // The answer is already chosen, so SetAnswer inside the hook counts from the next call on. A
    // response delivered here can reach observers before the caller has its sequence number.
    if (hook)
        hook(call);
    return answer;
}

std::vector<FakeCall> FakeManagerCore::Calls() const
{
    std::lock_guard<std::mutex> lock(m_callMutex);
    return m_calls;
}

std::vector<FakeCall> FakeManagerCore::Calls(const std::string& op) const
{
    std::lock_guard<std::mutex> lock(m_callMutex);
    std::vector<FakeCall> out;
    for (const FakeCall& c : m_calls) {
        if (c.op == op)
            out.push_back(c);
    }
    return out;
}

int FakeManagerCore::CallCount(const std::string& op) const
{
    return static_cast<int>(Calls(op).size());
}

void FakeManagerCore::SetAnswer(const std::string& op, int answer)
{
    std::lock_guard<std::mutex> lock(m_callMutex);
    m_answers[op] = answer;
}

void FakeManagerCore::OnCall(const std::string& op, std::function<void(const FakeCall&)> hook)
{
    std::lock_guard<std::mutex> lock(m_callMutex);
    m_hooks[op] = std::move(hook);
}

void FakeManagerCore::MarkReleased()
{
    std::lock_guard<std::mutex> lock(m_callMutex);
    m_released = true;
}

bool FakeManagerCore::Released() const
{
    std::lock_guard<std::mutex> lock(m_callMutex);
    return m_released;
}

void FakeManagerCore::Deliver(std::unique_ptr<ZRLogic::ZRLogicEvent> event)
{
    if (!event)
        return;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(std::move(event));
    }
    m_queueChanged.notify_all();
}

void FakeManagerCore::WaitDelivered()
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    // Run pops an event before calling the observers, so an empty queue alone does not mean that
    // the last event is done. Waiting here from an observer callback would never end.
    m_queueChanged.wait(lock, [this] { return m_queue.empty() && !m_delivering; });
}

int FakeManagerCore::DeliveredCount() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_delivered;
}

void FakeManagerCore::Run()
{
    for (;;) {
        std::unique_ptr<ZRLogic::ZRLogicEvent> event;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return;  // stopping with nothing left
            event = std::move(m_queue.front());
            m_queue.pop_front();
            m_delivering = true;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_observerMutex);
            for (ZRLogic::IZRLogicObserver* observer : m_observers) {
                if (event->iKind == ZRLogic::ZRLogicEvent::KIND_RESPONSE)
                    observer->OnLogicEvent(event.get());
                else
                    observer->OnNotifyEvent(event.get());
            }
        }
        // The event is destroyed before m_delivering is cleared, so it is gone by the time
        // WaitDelivered returns.
        event.reset();
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            m_delivering = false;
            ++m_delivered;
        }
        m_queueChanged.notify_all();
    }
}
