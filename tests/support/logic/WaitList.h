#pragma once
// Items handed over from another thread, kept in arrival order, with a wait for a count.
//
// Threads: Add from any thread (e.g. the bus thread); WaitFor and Items from the test thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace logictest {

template <class T>
class WaitList {
public:
    void Add(T item) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(std::move(item));
        m_cond.notify_all();
    }
    // Waits until at least n items arrived; false when they did not within `wait`.
    bool WaitFor(size_t n, std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, wait, [&] { return m_items.size() >= n; });
    }
    // Waits until pred(items) holds; false when it did not within `wait`.
    template <class Pred>
    bool WaitUntil(Pred pred, std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, wait, [&] { return pred(static_cast<const std::vector<T>&>(m_items)); });
    }
    std::vector<T> Items() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<T> m_items;
};

}  // namespace logictest
