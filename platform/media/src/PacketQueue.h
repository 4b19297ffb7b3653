#pragma once
// PacketQueue: the bounded queue between a player's demux thread and its decode thread.
// It never holds more than its capacity. Live plays drop instead of waiting: when the queue
// is full everything queued is dropped and video restarts at the next key frame (stale
// frames are worth nothing). Record plays wait for room instead, so nothing is lost.
// Threads: Push from the demux thread, Pop from the decode thread, the rest from any.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

struct AVPacket;

namespace zrsdk {

class PacketQueue {
public:
    enum Kind { kVideo = 0, kAudio = 1, kEnd = 2 };
    struct Item {
        AVPacket* pPacket = nullptr;  // owned by the holder; null for kEnd
        Kind eKind = kEnd;
        int iGeneration = 0;  // bumped by Flush (seek)
    };

    PacketQueue(size_t capacity, bool dropWhenFull);
    ~PacketQueue();
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    // Takes ownership of packet (may be null for kEnd). False when the queue is closed (the
    // packet is freed then).
    bool Push(AVPacket* packet, Kind kind);
    // Waits up to timeoutMs for an item. False on time-out or when closed and empty.
    bool Pop(Item* item, int timeoutMs);
    // Drops everything queued and starts a new generation; returns it.
    int Flush();
    // Wakes every waiter; later pushes fail.
    void Close();
    size_t Size() const;
    size_t Capacity() const { return m_capacity; }
    size_t Dropped() const;
    int Generation() const;

private:
    void ClearLocked();

    const size_t m_capacity;
    const bool m_bDropWhenFull;
    mutable std::mutex m_mutex;
    std::condition_variable m_cvNotEmpty;
    std::condition_variable m_cvNotFull;
    std::deque<Item> m_items;
    bool m_bClosed = false;
    bool m_bWaitKey = false;
    size_t m_dropped = 0;
    int m_iGeneration = 0;
};

}  // namespace zrsdk
