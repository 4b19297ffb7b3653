/*
 * Passes packets between threads through a deque guarded by one mutex, with one condition for "has
 * items" and one for "has room". In drop mode a push never waits for room but empties a full
 * queue, while otherwise it blocks until a pop, a flush or a close. Closing is final, yet items
 * already queued can still be popped.
 */
#include "PacketQueue.h"

#include <chrono>

extern "C" {
#include <libavcodec/packet.h>
}

namespace zrsdk {

// A capacity of 0 or 1 becomes 2.
PacketQueue::PacketQueue(size_t capacity, bool dropWhenFull)
    : m_capacity(capacity < 2 ? 2 : capacity), m_bDropWhenFull(dropWhenFull) {}

PacketQueue::~PacketQueue() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ClearLocked();
}

// The caller must hold m_mutex; counting drops and waking pushers is left to it.
void PacketQueue::ClearLocked() {
    for (Item& item : m_items)
        av_packet_free(&item.pPacket);
    m_items.clear();
}

bool PacketQueue::Push(AVPacket* packet, Kind kind) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bDropWhenFull) {
        // True here means the queue is open, not that the packet was kept.
        if (!m_bClosed && kind == kVideo && m_bWaitKey) {
            if (!(packet->flags & AV_PKT_FLAG_KEY)) {
                ++m_dropped;
                av_packet_free(&packet);
                return true;
            }
            m_bWaitKey = false;
        }
        // With capacity 3 and 3 items queued, a non-key video packet adds 3 and then 1 to
        // m_dropped, leaving the queue empty.
        if (!m_bClosed && m_items.size() >= m_capacity) {
            m_dropped += m_items.size();
            ClearLocked();
            // Video restarts at a key frame: either this packet, or a later one.
            if (kind == kVideo && packet && !(packet->flags & AV_PKT_FLAG_KEY)) {
                m_bWaitKey = true;
                ++m_dropped;
                av_packet_free(&packet);
                return true;
            }
        }
    } else {
        m_cvNotFull.wait(lock, [this] { return m_bClosed || m_items.size() < m_capacity; });
    }
    if (m_bClosed) {
        av_packet_free(&packet);
        return false;
    }
    // Stamped under the lock Flush takes, so an item is either cleared by a flush or carries the
    // new generation.
    m_items.push_back(Item{packet, kind, m_iGeneration});
    m_cvNotEmpty.notify_one();
    return true;
}

bool PacketQueue::Pop(Item* item, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cvNotEmpty.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this] { return m_bClosed || !m_items.empty(); })) {
        return false;
    }
    // Empty after the wait means closed and drained.
    if (m_items.empty())
        return false;
    *item = m_items.front();
    m_items.pop_front();
    m_cvNotFull.notify_one();
    return true;
}

int PacketQueue::Flush() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ClearLocked();
    // The next video packet is accepted even if it is not a key frame.
    m_bWaitKey = false;
    ++m_iGeneration;
    m_cvNotFull.notify_all();
    return m_iGeneration;
}

void PacketQueue::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bClosed = true;
    m_cvNotEmpty.notify_all();
    m_cvNotFull.notify_all();
}

size_t PacketQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_items.size();
}

size_t PacketQueue::Dropped() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

int PacketQueue::Generation() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_iGeneration;
}

}  // namespace zrsdk
