#pragma once
// PushAckStore: the clients' acknowledgements of deliveries {"id", "reply"} that devcloud keeps
// for the control API (GET /_control/push/acks), bounded in every way a client could stretch:
//   - an id text or a reply longer than the limits (what the program sends is a few dozen
//     bytes: devcloud's own delivery id and "200") is dropped, not kept;
//   - each push id keeps at most perPushId acknowledgements, its oldest going first, so that
//     one client's flood drops only its own;
//   - all together at most total: beyond it the push id holding the most loses its oldest, so
//     that a client with few keeps them whatever the others send;
//   - the listing is paged: each acknowledgement carries a sequence number, a page holds at most
//     kMaxPage of them after a given one, oldest first.
// Threads: any (one internal lock).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include <vtl/Json.h>

namespace devcloud {

struct PushAckLimits {
    size_t maxIdBytes = 64;     // a text id's length (an integer id always fits)
    size_t maxReplyBytes = 64;  // the reply's length
    size_t perPushId = 1000;
    size_t total = 20000;
};

class PushAckStore {
public:
    static constexpr size_t kMaxPage = 1000;

    explicit PushAckStore(PushAckLimits limits = PushAckLimits());

    // Keeps one acknowledgement of the push id (id: a text or an integer); false, keeping
    // nothing, when the id is neither or the id text or the reply is longer than the limits.
    bool Add(const std::string& pushId, const vtl::Json::Value& id, const std::string& reply, int64_t timeMs);

    struct Page {
        vtl::Json::Value acks{vtl::Json::arrayValue};  // [{"seq", "pushId", "id", "reply", "time"}]
        uint64_t next = 0;  // the last sequence number on the page (the one given when empty)
        bool more = false;  // more follow after next
    };
    // The kept acknowledgements with a sequence number above `after`, oldest first, at most
    // limit (1 to kMaxPage); of one push id only when pushId is not empty.
    Page List(uint64_t after, size_t limit, const std::string& pushId = std::string()) const;
    void Clear();

    size_t Count() const;
    size_t CountOf(const std::string& pushId) const;
    // Bytes of id and reply texts kept (what a client can make the store hold).
    size_t TextBytes() const;
    const PushAckLimits& Limits() const { return m_limits; }

private:
    struct Ack {
        uint64_t seq = 0;
        int64_t timeMs = 0;
        vtl::Json::Value id;
        std::string reply;
    };
    using Acks = std::deque<Ack>;

    static size_t TextBytesOf(const Ack& ack);
    // Drops the oldest acknowledgement of the push id (which holds some).
    void DropOldestLocked(const std::string& pushId);
    static vtl::Json::Value ToJson(const std::string& pushId, const Ack& ack);

    const PushAckLimits m_limits;
    mutable std::mutex m_lock;
    std::unordered_map<std::string, Acks> m_byPushId;    // each oldest first; none empty
    std::set<std::pair<size_t, std::string>> m_holders;  // (count, push id) of every push id kept
    uint64_t m_lastSeq = 0;
    size_t m_count = 0;
    size_t m_textBytes = 0;
};

}  // namespace devcloud
