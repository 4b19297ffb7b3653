/*
 * Keeps the callbacks and sinks the client registers and calls them from a delivery thread of its
 * own. Each Fire function and FeedFrame posts a task; RunDeliveries runs the tasks in the order
 * posted, and Deliver passes each report to the registered functions. m_mutex guards the
 * callbacks, m_sinkMutex the sinks and m_fireMutex the task queue. Callbacks run with none of
 * these held by this code, while frames are handed over under m_sinkMutex.
 */
#include "FakeVideoPlayer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ZROpenSDK_VideoSink.h"

std::map<void*, FakeVideoPlayer::Callbacks> FakeVideoPlayer::RegisteredCallbacks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callbacks;
}

template <typename F>
void FakeVideoPlayer::Register(const char* op, void* context, F Callbacks::*slot, F function)
{
    m_core.Record(op, fake::Args(context), 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first function set for a context stays: a second one for the same slot is ignored until
    // RemoveCallbacks drops the context. A null function leaves the slot empty, and Deliver skips
    // it.
    F& current = m_callbacks[context].*slot;
    if (!current)
        current = function;
}

void FakeVideoPlayer::SetPlayerResultCallback(void* c, ZRLogic::PlayerResultCallback f)
{
    Register("SetPlayerResultCallback", c, &Callbacks::playerResult, f);
}
void FakeVideoPlayer::SetResolutionChangedCallback(void* c, ZRLogic::ResolutionChangedCallback f)
{
    Register("SetResolutionChangedCallback", c, &Callbacks::resolutionChanged, f);
}
void FakeVideoPlayer::SetReceiveDataCallback(void* c, ZRLogic::ReceiveDataCallback f)
{
    Register("SetReceiveDataCallback", c, &Callbacks::receiveData, f);
}
void FakeVideoPlayer::SetIVSInfoCallback(void* c, ZRLogic::IVSInfoCallback f)
{
    Register("SetIVSInfoCallback", c, &Callbacks::ivsInfo, f);
}
void FakeVideoPlayer::SetPlayBeganCallback(void* c, ZRLogic::PlayBeganCallback f)
{
    Register("SetPlayBeganCallback", c, &Callbacks::playBegan, f);
}
void FakeVideoPlayer::SetPlayFinishedCallback(void* c, ZRLogic::PlayFinishedCallback f)
{
    Register("SetPlayFinishedCallback", c, &Callbacks::playFinished, f);
}
void FakeVideoPlayer::SetPlayerTimeCallback(void* c, ZRLogic::PlayerTimeCallback f)
{
    Register("SetPlayerTimeCallback", c, &Callbacks::playerTime, f);
}
void FakeVideoPlayer::SetTalkResultCallback(void* c, ZRLogic::TalkResultCallback f)
{
    Register("SetTalkResultCallback", c, &Callbacks::talkResult, f);
}
void FakeVideoPlayer::SetDataLengthCallback(void* c, ZRLogic::DataLengthCallback f)
{
    Register("SetDataLengthCallback", c, &Callbacks::dataLength, f);
}
void FakeVideoPlayer::SetSpareCallbackA(void* c, ZRLogic::SpareCallback f)
{
    Register("SetSpareCallbackA", c, &Callbacks::spareA, f);
}
void FakeVideoPlayer::SetSpareCallbackB(void* c, ZRLogic::SpareCallback f)
{
    Register("SetSpareCallbackB", c, &Callbacks::spareB, f);
}
void FakeVideoPlayer::SetFileTimeCallback(void* c, ZRLogic::FileTimeCallback f)
{
    Register("SetFileTimeCallback", c, &Callbacks::fileTime, f);
}
void FakeVideoPlayer::SetDownloadReceiveDataCallback(void* c, ZRLogic::DownloadReceiveDataCallback f)
{
    Register("SetDownloadReceiveDataCallback", c, &Callbacks::downloadReceiveData, f);
}
void FakeVideoPlayer::SetDownloadStateCallback(void* c, ZRLogic::DownloadStateCallback f)
{
    Register("SetDownloadStateCallback", c, &Callbacks::downloadState, f);
}

void FakeVideoPlayer::RemoveCallbacks(void* c)
{
    m_core.Record("RemoveCallbacks", fake::Args(c), 0);
    std::thread::id fireThread;
    {
        std::lock_guard<std::mutex> lock(m_fireMutex);
        // Post writes the id under m_fireMutex, so it is read under it. Before the first Post it
        // is a default id, which matches no running thread.
        fireThread = m_fireThreadId;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // Erasing comes before waiting: a delivery that starts later no longer finds the context, and
    // one that has already copied it is counted in m_delivering.
    m_callbacks.erase(c);
    // As the library: when this returns, no function of the context runs any more (unless it
    // is called from inside one of them).
    if (std::this_thread::get_id() != fireThread)
        m_deliveryDone.wait(lock, [this] { return m_delivering == 0; });
}

// Tasks still queued are run before join returns, so remaining callbacks and sinks must be alive
// until then. If nothing was ever posted there is no thread to join.
FakeVideoPlayer::~FakeVideoPlayer()
{
    {
        std::lock_guard<std::mutex> lock(m_fireMutex);
        m_stop = true;
    }
    m_fireChanged.notify_all();
    if (m_fireThread.joinable())
        m_fireThread.join();
}

int FakeVideoPlayer::CreatePlayer(int id, void* wnd)
{
    {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        // Stored before the call is recorded, so a hook on CreatePlayer can already feed frames.
        // Creating the same id again replaces its sink.
        m_sinks[id] = wnd;
    }
    return Sync("CreatePlayer", fake::Args(id, wnd), 0);
}

int FakeVideoPlayer::DestoryPlayer(int id)
{
    {
        // FeedFrame holds this lock while it hands over a frame, so this waits for a frame in
        // progress. Frames still queued for the id then find no sink and are dropped.
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        m_sinks.erase(id);
    }
    return Sync("DestoryPlayer", fake::Args(id), 0);
}

void* FakeVideoPlayer::SinkOf(int id) const
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    const auto it = m_sinks.find(id);
    return it == m_sinks.end() ? nullptr : it->second;
}

void FakeVideoPlayer::Post(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(m_fireMutex);
    // The thread starts with the first task. As m_fireMutex is held, two callers cannot both start
    // one, and the new thread cannot run a task before its id is stored.
    if (!m_fireThread.joinable()) {
        m_fireThread = std::thread([this] { RunDeliveries(); });
        m_fireThreadId = m_fireThread.get_id();
    }
    m_tasks.push_back(std::move(task));
    m_fireChanged.notify_all();
}

void FakeVideoPlayer::RunDeliveries()
{
    std::unique_lock<std::mutex> lock(m_fireMutex);
    for (;;) {
        m_fireChanged.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
        if (m_tasks.empty())
            return;  // stopping with nothing left
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // Set before the lock is released, or WaitFired could see an empty queue and return while
        // the last task is still running.
        m_running = true;
        // The task runs unlocked so that a callback can post more tasks or call RemoveCallbacks,
        // which takes m_fireMutex.
        lock.unlock();
        task();
        lock.lock();
        m_running = false;
        m_fireChanged.notify_all();
    }
}

void FakeVideoPlayer::WaitFired()
{
    std::unique_lock<std::mutex> lock(m_fireMutex);
    // Tasks posted by a running task are waited for as well. Calling this from inside a task would
    // never return, since m_running stays true until that task ends.
    m_fireChanged.wait(lock, [this] { return m_tasks.empty() && !m_running; });
}

template <typename F>
void FakeVideoPlayer::Deliver(F Callbacks::*slot, const std::function<void(F, void*)>& call)
{
    std::vector<std::pair<F, void*>> copy;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_callbacks) {
            if (entry.second.*slot)
                copy.emplace_back(entry.second.*slot, entry.first);
        }
        // Counted under the same lock as the copying, so RemoveCallbacks finds either the entry
        // not yet copied or a count above 0.
        ++m_delivering;
    }
    // Works on the copy with m_mutex released, so a callback may register or remove callbacks
    // without a deadlock or a broken loop.
    for (const auto& function : copy)
        call(function.first, function.second);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_delivering;
    }
    m_deliveryDone.notify_all();
}

void FakeVideoPlayer::FirePlayerResult(int id, int status)
{
    // The values are copied into the task, which runs after this function may have returned. The
    // inner lambda can capture by reference because Deliver finishes within the task.
    Post([this, id, status] {
        Deliver<ZRLogic::PlayerResultCallback>(&Callbacks::playerResult,
                                               [&](ZRLogic::PlayerResultCallback f, void* c) { f(id, status, c); });
    });
}

void FakeVideoPlayer::FireResolution(int id, int width, int height)
{
    Post([this, id, width, height] {
        Deliver<ZRLogic::ResolutionChangedCallback>(
            &Callbacks::resolutionChanged,
            [&](ZRLogic::ResolutionChangedCallback f, void* c) { f(id, width, height, c); });
    });
}

void FakeVideoPlayer::FireReceiveData(int id, int length)
{
    Post([this, id, length] {
        Deliver<ZRLogic::ReceiveDataCallback>(&Callbacks::receiveData,
                                              [&](ZRLogic::ReceiveDataCallback f, void* c) { f(id, length, c); });
    });
}

void FakeVideoPlayer::FireIvs(int id, const std::string& payload, int type)
{
    Post([this, id, payload, type] {
        std::vector<char> buffer(payload.begin(), payload.end());
        buffer.push_back('\0');
        const int length = static_cast<int>(payload.size());
        // The terminating zero is not counted: for "abc" the buffer holds four chars and both
        // lengths are 3.
        Deliver<ZRLogic::IVSInfoCallback>(&Callbacks::ivsInfo, [&](ZRLogic::IVSInfoCallback f, void* c) {
            f(id, buffer.data(), type, length, length, c);
        });
        // The SDK reuses its buffer at once.
        std::fill(buffer.begin(), buffer.end(), '#');
    });
}

void FakeVideoPlayer::FirePlayBegan(int id)
{
    Post([this, id] {
        Deliver<ZRLogic::PlayBeganCallback>(&Callbacks::playBegan,
                                            [&](ZRLogic::PlayBeganCallback f, void* c) { f(id, c); });
    });
}

void FakeVideoPlayer::FireTalkResult(int result)
{
    // The report carries no player id, so every context with a talk function gets it.
    Post([this, result] {
        Deliver<ZRLogic::TalkResultCallback>(&Callbacks::talkResult,
                                             [&](ZRLogic::TalkResultCallback f, void* c) { f(result, c); });
    });
}

void FakeVideoPlayer::FireTalkDataLength(int length)
{
    Post([this, length] {
        Deliver<ZRLogic::DataLengthCallback>(&Callbacks::dataLength,
                                             [&](ZRLogic::DataLengthCallback f, void* c) { f(length, c); });
    });
}

void FakeVideoPlayer::FeedFrame(int id, int width, int height, uint32_t argb)
{
    Post([this, id, width, height, argb] {
        if (width <= 0 || height <= 0)
            return;
        // Widening to size_t before multiplying keeps the pixel count from overflowing int.
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
        // Held until OnFrame returns, so the sink stays registered during the call. OnFrame must
        // not call CreatePlayer, DestoryPlayer or SinkOf on this thread, as the mutex is not
        // recursive.
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        const auto it = m_sinks.find(id);
        if (it == m_sinks.end() || !it->second)
            return;
        // The cast from void* adjusts nothing, so CreatePlayer must have been given a
        // ZROpenSDK_VideoSink pointer. The last argument is the bytes per row: a 4 by 2 frame has
        // 8 pixels and rows of 16 bytes.
        static_cast<ZROpenSDK_VideoSink*>(it->second)
            ->OnFrame(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 4);
    });
}
