/*
 * Keeps a lock-free tally that the posting threads and the bus worker share. A caller sizes a
 * request with BytesOf and has Take count it in before posting; the same size must come back
 * through Give once, or the tally drifts. The sign-out line is a flag and a number, which
 * CutBefore moves forward and IsCut reads.
 */
#include "UserManager/TransmitWaiting.h"

#include <vtl/DPrintLog.h>

#include <cstdint>

namespace ZRLogic {

namespace {

// a before b in the counter's order, across its wrap.
bool Before(int a, int b) {
    // Subtracted as unsigned because signed overflow is undefined: 2147483647 against -2147483648
    // gives -1, so the first comes before.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) < 0;
}

}  // namespace

size_t TransmitWaiting::BytesOf(const std::string& strDefinedData, const std::string& strProtocol,
                                const std::string& strApiName, const std::string& strRequest) {
    return kRequestBytes + strDefinedData.size() + strProtocol.size() + strApiName.size() + strRequest.size();
}

bool TransmitWaiting::Take(size_t uBytes) {
    size_t uWaiting = m_uBytes.load(std::memory_order_relaxed);
    do {
        // Testing uBytes first keeps the subtraction from wrapping. With 4194000 bytes waiting,
        // 304 more fit and 305 do not.
        if (uBytes > kMaxWaitingBytes || uWaiting > kMaxWaitingBytes - uBytes) {
            VTL_LOG("ZRLogic::UserManager::TransmitInfo", 4,
                    "refused: a pass-through request of %zu bytes with %zu bytes of requests waiting for "
                    "their answers (at most %zu)",
                    uBytes, uWaiting, kMaxWaitingBytes);
            return false;
        }
    } while (!m_uBytes.compare_exchange_weak(uWaiting, uWaiting + uBytes, std::memory_order_relaxed));
    return true;
}

void TransmitWaiting::Give(size_t uBytes) {
    m_uBytes.fetch_sub(uBytes, std::memory_order_relaxed);
}

void TransmitWaiting::CutBefore(int iSeq) {
    // The flag is stored after the number, so a thread that sees it set also sees the line.
    if (!m_bHasCut.load(std::memory_order_acquire)) {
        int iExpected = m_iCutBefore.load(std::memory_order_relaxed);
        m_iCutBefore.compare_exchange_strong(iExpected, iSeq, std::memory_order_relaxed);
        m_bHasCut.store(true, std::memory_order_release);
        // A second first cut at the same time is taken by the loop below.
    }
    int iLine = m_iCutBefore.load(std::memory_order_relaxed);
    while (Before(iLine, iSeq) &&
           !m_iCutBefore.compare_exchange_weak(iLine, iSeq, std::memory_order_acq_rel)) {
    }
}

bool TransmitWaiting::IsCut(int iSeq) const {
    return m_bHasCut.load(std::memory_order_acquire) && Before(iSeq, m_iCutBefore.load(std::memory_order_acquire));
}

}  // namespace ZRLogic
