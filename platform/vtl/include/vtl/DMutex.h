/*
 * Wraps a recursive mutex, which its holding thread may lock again as long as each lock is matched
 * by an unlock; the guard does this at scope end.
 */
#pragma once
// Recursive mutex and its scoped guard.
#include <mutex>

namespace vtl {

class DMutex {
public:
    void Lock() { m_m.lock(); }
    void Unlock() { m_m.unlock(); }
    bool TryLock() { return m_m.try_lock(); }
    // BasicLockable, so std::lock_guard / std::condition_variable_any work too.
    void lock() { m_m.lock(); }
    void unlock() { m_m.unlock(); }

private:
    std::recursive_mutex m_m;
};

class DMutexGuard {
public:
    explicit DMutexGuard(DMutex& m) : m_m(&m) { m_m->Lock(); }
    // A null pointer gives a guard that locks nothing and skips the unlock too.
    explicit DMutexGuard(DMutex* m) : m_m(m) {
        if (m_m)
            m_m->Lock();
    }
    ~DMutexGuard() {
        if (m_m)
            m_m->Unlock();
    }
    DMutexGuard(const DMutexGuard&) = delete;
    DMutexGuard& operator=(const DMutexGuard&) = delete;

private:
    DMutex* m_m;
};

}  // namespace vtl
