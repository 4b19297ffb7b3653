/*
 * Keeps acknowledgements in one queue per push id, numbered from one shared sequence, and drops
 * old ones when a limit is reached. Add, DropOldestLocked and Clear must keep four things in step:
 * the queues, the set that finds the largest holder, the total count and the text bytes. List
 * merges the queues back into one sequence. Clear leaves the sequence running, so a reader's last
 * position stays good.
 */
#include "PushAckStore.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <vector>

namespace devcloud {

PushAckStore::PushAckStore(PushAckLimits limits) : m_limits(limits) {}

// An integer id counts as 0 bytes. Add and DropOldestLocked both use this sum, so the running
// total comes back to 0 when the store empties.
size_t PushAckStore::TextBytesOf(const Ack& ack) {
    return (ack.id.isString() ? ack.id.asString().size() : 0) + ack.reply.size();
}

bool PushAckStore::Add(const std::string& pushId, const vtl::Json::Value& id, const std::string& reply,
                       int64_t timeMs) {
    // Needs no lock, as it reads only the arguments and the constant limits. A limit of 0 keeps
    // nothing, so the code below can rely on a full store having an entry to drop.
    const bool textId = id.isString();
    if (!(textId || id.isIntegral()) || (textId && id.asString().size() > m_limits.maxIdBytes) ||
        reply.size() > m_limits.maxReplyBytes || m_limits.perPushId == 0 || m_limits.total == 0) {
        return false;
    }
    Ack ack;
    ack.timeMs = timeMs;
    ack.id = id;
    ack.reply = reply;
    std::lock_guard<std::mutex> l(m_lock);
    // Numbered under the lock, so that each queue rises in sequence; the binary search in List
    // depends on it.
    ack.seq = ++m_lastSeq;
    Acks& own = m_byPushId[pushId];
    const size_t held = own.size();
    if (held >= m_limits.perPushId) {
        DropOldestLocked(pushId);
    } else if (m_count >= m_limits.total) {
        // Whoever holds the most gives way (the newcomer's push id when it is among them).
        const auto most = std::prev(m_holders.end());
        // When the store is full with a holding 5 and b holding 2, a new one for b costs a its
        // oldest; a new one for a push id that also holds 5 costs that push id its own.
        const std::string giver = most->first > held ? most->second : pushId;  // a copy: the entry goes
        DropOldestLocked(giver);
    }
    // Looked up again because the drop may have erased this push id's queue, as it does with a
    // limit of 1 per push id, leaving the earlier reference dangling.
    Acks& kept = m_byPushId[pushId];
    // A set entry cannot be changed in place, so the old pair is taken out and the new count put
    // in. For a new push id there is no pair and the erase does nothing.
    m_holders.erase({kept.size(), pushId});
    m_textBytes += TextBytesOf(ack);
    kept.push_back(std::move(ack));
    m_holders.insert({kept.size(), pushId});
    ++m_count;
    return true;
}

void PushAckStore::DropOldestLocked(const std::string& pushId) {
    auto it = m_byPushId.find(pushId);
    if (it == m_byPushId.end() || it->second.empty()) {
        return;
    }
    Acks& acks = it->second;
    // Must come before the pop: the pair is found by the count it was stored with.
    m_holders.erase({acks.size(), pushId});
    m_textBytes -= TextBytesOf(acks.front());
    acks.pop_front();
    --m_count;
    if (!acks.empty()) {
        m_holders.insert({acks.size(), pushId});
    } else {
        m_byPushId.erase(it);
    }
}

vtl::Json::Value PushAckStore::ToJson(const std::string& pushId, const Ack& ack) {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["seq"] = static_cast<vtl::Json::UInt64>(ack.seq);
    v["pushId"] = pushId;
    v["id"] = ack.id;
    v["reply"] = ack.reply;
    v["time"] = static_cast<vtl::Json::Int64>(ack.timeMs);
    return v;
}

PushAckStore::Page PushAckStore::List(uint64_t after, size_t limit, const std::string& pushId) const {
    limit = std::max<size_t>(1, std::min(limit, kMaxPage));
    Page page;
    page.next = after;
    // Each push id's acknowledgements are in sequence: merge them from the first after `after`.
    struct Cursor {
        uint64_t seq;
        const std::string* pushId;
        const Acks* acks;
        size_t index;
    };
    // A priority queue keeps its largest element on top; the reversed comparison brings up the
    // lowest sequence number instead.
    const auto later = [](const Cursor& a, const Cursor& b) { return a.seq > b.seq; };
    std::priority_queue<Cursor, std::vector<Cursor>, decltype(later)> cursors(later);
    // Held through the whole merge, since the cursors point into the map's keys and queues.
    std::lock_guard<std::mutex> l(m_lock);
    for (const auto& entry : m_byPushId) {
        if (!pushId.empty() && entry.first != pushId) {
            continue;
        }
        const Acks& acks = entry.second;
        const auto first = std::upper_bound(acks.begin(), acks.end(), after,
                                            [](uint64_t seq, const Ack& ack) { return seq < ack.seq; });
        if (first != acks.end()) {
            cursors.push(Cursor{first->seq, &entry.first, &acks, static_cast<size_t>(first - acks.begin())});
        }
    }
    while (!cursors.empty()) {
        // Tested while a cursor is still waiting, so a page that ends exactly with the last
        // acknowledgement does not report more.
        if (page.acks.size() == limit) {
            page.more = true;
            break;
        }
        Cursor c = cursors.top();
        cursors.pop();
        const Ack& ack = (*c.acks)[c.index];
        page.acks.append(ToJson(*c.pushId, ack));
        page.next = ack.seq;
        if (++c.index < c.acks->size()) {
            c.seq = (*c.acks)[c.index].seq;
            cursors.push(c);
        }
    }
    return page;
}

void PushAckStore::Clear() {
    std::lock_guard<std::mutex> l(m_lock);
    m_byPushId.clear();
    m_holders.clear();
    m_count = 0;
    m_textBytes = 0;
}

size_t PushAckStore::Count() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_count;
}

size_t PushAckStore::CountOf(const std::string& pushId) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_byPushId.find(pushId);
    return it == m_byPushId.end() ? 0 : it->second.size();
}

size_t PushAckStore::TextBytes() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_textBytes;
}

}  // namespace devcloud
