/*
 * Records which threads are inside a callback for which context, so that WaitIdle can block until
 * the others have left.
 */
#include "VideoPlayer/CallbackGate.h"

#include <algorithm>

namespace ZRLogic {

void CallbackGate::Enter(const void* pContext) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecInside.emplace_back(pContext, std::this_thread::get_id());
}

void CallbackGate::Leave(const void* pContext) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto entry = std::make_pair(pContext, std::this_thread::get_id());
    // Removes one entry only, so nested Enter calls need as many Leave calls on the same thread.
    auto it = std::find(m_vecInside.begin(), m_vecInside.end(), entry);
    if (it != m_vecInside.end())
        m_vecInside.erase(it);
    m_cond.notify_all();
}

void CallbackGate::WaitIdle(const void* pContext) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    // The caller's own entries are ignored, since waiting for itself inside a callback would never
    // end.
    m_cond.wait(lock, [&] {
        return std::none_of(m_vecInside.begin(), m_vecInside.end(), [&](const auto& entry) {
            return entry.first == pContext && entry.second != self;
        });
    });
}

}  // namespace ZRLogic
