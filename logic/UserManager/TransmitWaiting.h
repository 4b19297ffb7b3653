#pragma once
// The pass-through requests of embedded pages between their post and their answer. They are
// answered one after the other on the bus, so what a page sends waits there; two things are
// kept about them:
//  - the bytes they hold (their texts and a fixed share for the event and its message), bounded
//    by kMaxWaitingBytes: a request that would go over it is refused, with the reason logged,
//    and the ones waiting are not touched. Thousands of ordinary requests fit, so no count a
//    page really sends is refused; what the bound stops is a page sending without end;
//  - the cut: a sign-out ends the requests posted before it (CutBefore with the sign-out's
//    sequence number). A cut request still waiting is answered with a failure without being
//    sent, and the one in flight stops (IsCut is its abort check).
//
// Threads: Take, CutBefore and IsCut any thread; Give the bus worker (once per request taken).
// Every member is atomic.
#include <atomic>
#include <cstddef>
#include <string>

namespace ZRLogic {

class TransmitWaiting {
public:
    static constexpr size_t kMaxWaitingBytes = 4u * 1024 * 1024;
    // Held by a request besides its texts (event, message, queue entry).
    static constexpr size_t kRequestBytes = 512;

    // The bytes a request of these texts holds while it waits.
    static size_t BytesOf(const std::string& strDefinedData, const std::string& strProtocol,
                          const std::string& strApiName, const std::string& strRequest);

    // Counts the request's bytes in; false (nothing counted, the reason logged) when they would
    // take the bytes waiting over kMaxWaitingBytes.
    bool Take(size_t uBytes);
    // Counts an answered (or not posted) request's bytes out.
    void Give(size_t uBytes);
    size_t WaitingBytes() const { return m_uBytes.load(std::memory_order_relaxed); }

    // The requests with a sequence number before iSeq (in the order of the library's counter,
    // which wraps) are cut. A later cut moves the line on; an earlier one is ignored.
    void CutBefore(int iSeq);
    bool IsCut(int iSeq) const;

private:
    std::atomic<size_t> m_uBytes{0};
    std::atomic<bool> m_bHasCut{false};
    std::atomic<int> m_iCutBefore{0};
};

}  // namespace ZRLogic
