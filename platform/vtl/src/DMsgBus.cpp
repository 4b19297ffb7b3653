#include "vtl/DMsgBus.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vtl {

// Two locks, never nested:
//  - queueLock guards the posting queue and the worker's run state;
//  - tableLock guards the handler table and the delivery in progress.
// The worker takes the whole posting queue in one swap and delivers the batch without
// holding queueLock, so posters only ever wait for a push_back.
struct DMsgBus::Impl {
    explicit Impl(unsigned maxIds) : maxHandlers(maxIds) {}

    const unsigned maxHandlers;

    // Posting queue and worker state (queueLock).
    std::mutex queueLock;
    std::condition_variable queueCond;
    std::vector<DRef<DMsg>> queue;
    bool workerWaiting = false;
    bool stopAsked = false;
    bool selfStop = false;  // the stop was asked by a handler on the worker
    std::thread worker;
    std::atomic<bool> running{false};
    std::atomic<std::thread::id> workerId{};

    // Handler table and delivery in progress (tableLock).
    std::mutex tableLock;
    std::condition_variable deliveryDone;
    std::vector<DRef<DMsgHandler>> table;  // index = handler id; grows on demand
    unsigned nextId = 1;                   // where the search for a free id starts
    unsigned registered = 0;
    DMsgHandler* delivering = nullptr;
    int delWaiters = 0;

    // Serialises Start and Stop against each other.
    std::mutex runLock;

    void WorkerLoop();
    void Deliver(DRef<DMsg>& msg);
    void JoinWorker();
};

void DMsgBus::Impl::Deliver(DRef<DMsg>& msg) {
    DRef<DMsgHandler> handler;
    {
        std::lock_guard<std::mutex> lock(tableLock);
        unsigned id = msg->GetDstID();
        if (id >= table.size() || !table[id])
            return;  // unknown destination: dropped
        handler = table[id];
        delivering = handler.get();
    }
    handler->HandleMsg(msg);
    {
        std::lock_guard<std::mutex> lock(tableLock);
        delivering = nullptr;
        if (delWaiters > 0)
            deliveryDone.notify_all();
    }
}

namespace {
constexpr int kLookAgainRounds = 64;  // a few tens of microseconds on an idle core
}  // namespace

void DMsgBus::Impl::WorkerLoop() {
    pthread_setname_np(pthread_self(), "DMsgBus");
    std::vector<DRef<DMsg>> batch;
    std::unique_lock<std::mutex> lock(queueLock);
    for (;;) {
        // A burst usually goes on: look again a few times before sleeping, so that a producer
        // posting message after message does not pay a wake-up for each one.
        for (int round = 0; round < kLookAgainRounds && queue.empty() && !stopAsked; ++round) {
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
        }
        while (queue.empty() && !stopAsked) {
            workerWaiting = true;
            queueCond.wait(lock);
            workerWaiting = false;
        }
        if (stopAsked)
            break;
        batch.swap(queue);
        lock.unlock();
        size_t i = 0;
        for (; i < batch.size(); ++i) {
            DRef<DMsg> msg(std::move(batch[i]));
            Deliver(msg);
            // Released here, before the next delivery, unless the handler kept it.
            msg.reset();
            if (!running.load(std::memory_order_relaxed))
                break;  // Stop asked: drop the rest
        }
        batch.clear();  // keeps its capacity for the next swap
        lock.lock();
    }
    lock.unlock();
    batch.clear();
}

void DMsgBus::Impl::JoinWorker() {
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) {
        worker.join();
        workerId.store(std::thread::id());
    }
}

DMsgBus::DMsgBus(int threads, unsigned maxHandlers) : m_impl(new Impl(maxHandlers)) {
    // One worker always: delivery in posting order needs a single consumer.
    (void)threads;
}

DMsgBus::~DMsgBus() {
    Stop();
    // Stop called from the worker itself leaves the thread to be joined here; a bus
    // destroyed on its own worker cannot join, so the thread is let go.
    if (m_impl->worker.joinable()) {
        if (m_impl->worker.get_id() == std::this_thread::get_id()) {
            m_impl->worker.detach();
        } else {
            m_impl->worker.join();
        }
    }
    std::vector<DRef<DMsgHandler>> handlers;
    {
        std::lock_guard<std::mutex> lock(m_impl->tableLock);
        handlers.swap(m_impl->table);
    }
    // Released outside the lock: a handler's destructor may call back into the bus.
    for (auto& h : handlers) {
        if (h)
            h->SetID(DMsgHandler::kNoId);
    }
}

int DMsgBus::Start() {
    if (IsWorkerThread()) {
        // From inside a handler: running already, or stopped by a handler and started
        // again before the worker ended, in which case the same worker simply goes on.
        // A stop asked by another thread can't be undone from here.
        std::lock_guard<std::mutex> lock(m_impl->queueLock);
        if (!m_impl->stopAsked)
            return 0;
        if (!m_impl->selfStop)
            return -1;
        m_impl->stopAsked = false;
        m_impl->selfStop = false;
        m_impl->running.store(true);
        return 0;
    }
    std::lock_guard<std::mutex> run(m_impl->runLock);
    if (m_impl->running.load())
        return 0;
    m_impl->JoinWorker();  // a worker that stopped itself
    {
        std::lock_guard<std::mutex> lock(m_impl->queueLock);
        m_impl->stopAsked = false;
        m_impl->selfStop = false;
    }
    m_impl->running.store(true);
    try {
        m_impl->worker = std::thread([impl = m_impl.get()] { impl->WorkerLoop(); });
    } catch (const std::system_error&) {
        m_impl->running.store(false);
        return -1;
    }
    m_impl->workerId.store(m_impl->worker.get_id());
    return 0;
}

int DMsgBus::Stop() {
    Impl& d = *m_impl;
    std::vector<DRef<DMsg>> dropped;
    if (IsWorkerThread()) {
        // A handler stopping its own bus: the worker ends after this delivery and is
        // joined by the next Start or by the destructor.
        std::lock_guard<std::mutex> lock(d.queueLock);
        d.running.store(false);
        if (!d.stopAsked)
            d.selfStop = true;
        d.stopAsked = true;
        dropped.swap(d.queue);
    } else {
        std::lock_guard<std::mutex> run(d.runLock);
        d.running.store(false);
        {
            std::lock_guard<std::mutex> lock(d.queueLock);
            d.stopAsked = true;
            d.selfStop = false;
            d.queueCond.notify_all();
        }
        d.JoinWorker();
        std::lock_guard<std::mutex> lock(d.queueLock);
        dropped.swap(d.queue);
    }
    // The queued messages are released here, outside every lock: their destructors may post.
    dropped.clear();
    return 0;
}

unsigned DMsgBus::AddHandler(DRef<DMsgHandler> handler) {
    if (!handler)
        return DMsgHandler::kNoId;
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> lock(d.tableLock);
    if (handler->GetID() != DMsgHandler::kNoId)
        return DMsgHandler::kNoId;
    if (d.maxHandlers == 0 || d.registered >= d.maxHandlers)
        return DMsgHandler::kNoId;
    // Ids are handed out in rising order and wrap around only when the top is reached,
    // so a message still queued for a removed handler does not reach its successor.
    unsigned id = d.nextId < d.maxHandlers ? d.nextId : 0;
    for (;;) {
        if (id >= d.table.size() || !d.table[id])
            break;
        id = id + 1 < d.maxHandlers ? id + 1 : 0;
    }
    if (id >= d.table.size())
        d.table.resize(static_cast<size_t>(id) + 1);
    d.table[id] = handler;
    d.nextId = id + 1;
    ++d.registered;
    handler->SetID(id);
    return id;
}

int DMsgBus::DelHandler(DRef<DMsgHandler> handler) {
    if (!handler)
        return -1;
    Impl& d = *m_impl;
    std::unique_lock<std::mutex> lock(d.tableLock);
    unsigned id = handler->GetID();
    if (id >= d.table.size() || d.table[id] != handler)
        return -1;
    d.table[id].reset();  // the handler itself stays alive through `handler`
    --d.registered;
    if (d.workerId.load() != std::this_thread::get_id()) {
        ++d.delWaiters;
        d.deliveryDone.wait(lock, [&] { return d.delivering != handler.get(); });
        --d.delWaiters;
    }
    handler->SetID(DMsgHandler::kNoId);
    return 0;
}

int DMsgBus::PushMsg(DRef<DMsg> msg, int flags) {
    (void)flags;
    if (!msg)
        return -1;
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> lock(d.queueLock);
    d.queue.push_back(std::move(msg));
    if (d.workerWaiting)
        d.queueCond.notify_one();
    return 0;
}

bool DMsgBus::IsRunning() const {
    return m_impl->running.load();
}

bool DMsgBus::IsWorkerThread() const {
    return m_impl->workerId.load() == std::this_thread::get_id();
}

}  // namespace vtl
