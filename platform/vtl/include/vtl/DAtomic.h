#pragma once
// Atomic counter, starting at 0.
#include <atomic>

namespace vtl {

class DAtomic {
public:
    int Inc() { return m_v.fetch_add(1, std::memory_order_acq_rel) + 1; }  // the new value
    int Dec() { return m_v.fetch_sub(1, std::memory_order_acq_rel) - 1; }  // the new value
    int Get() const { return m_v.load(std::memory_order_acquire); }
    void Set(int v) { m_v.store(v, std::memory_order_release); }

private:
    std::atomic<int> m_v{0};
};

}  // namespace vtl
