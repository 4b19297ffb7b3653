#pragma once
// Intrusive reference count. Classes derive from it (virtually where a class has
// several reference-counted bases). addref/release are safe from any thread.
#include <atomic>

namespace vtl {

class DRefObj {
public:
    DRefObj() = default;
    DRefObj(const DRefObj&) : m_count(0) {}
    DRefObj& operator=(const DRefObj&) { return *this; }
    virtual ~DRefObj() = default;

    // Adds one reference; returns the new count.
    long addref() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Drops one reference; at zero calls destroy(). Returns the new count.
    long release();
    long refcount() const { return m_count.load(std::memory_order_acquire); }

protected:
    // Called once when the count reaches zero; deletes the object.
    virtual void destroy() { delete this; }

private:
    std::atomic<long> m_count{0};
};

inline long DRefObj::release() {
    long left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        destroy();
    return left;
}

}  // namespace vtl
