#include "ConnectionTable.h"

#include <sys/socket.h>

namespace devcloud {
namespace http {

uint64_t ConnectionTable::Admit(int fd) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_closed)
        return 0;
    if (m_holding >= m_limit) {
        Entry* oldest = nullptr;
        for (auto& item : m_entries) {
            Entry& e = item.second;
            if (!e.pushedOut && e.phase != Phase::kBusy && (!oldest || e.since < oldest->since))
                oldest = &e;
        }
        if (!oldest)
            return 0;
        oldest->pushedOut = true;
        shutdown(oldest->fd, SHUT_RDWR);
        --m_holding;
        ++m_pushedOut;
    }
    Entry entry;
    entry.fd = fd;
    entry.since = Clock::now();
    m_entries[++m_lastId] = entry;
    ++m_holding;
    return m_lastId;
}

void ConnectionTable::SetPhase(uint64_t id, Phase phase) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    it->second.phase = phase;
    it->second.since = Clock::now();
}

void ConnectionTable::Remove(uint64_t id) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    if (!it->second.pushedOut)
        --m_holding;
    m_entries.erase(it);
}

void ConnectionTable::Close() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_closed = true;
    for (auto& item : m_entries)
        shutdown(item.second.fd, SHUT_RDWR);
}

size_t ConnectionTable::Count() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_holding;
}

size_t ConnectionTable::Busy() const {
    std::lock_guard<std::mutex> lock(m_lock);
    size_t busy = 0;
    for (const auto& item : m_entries)
        busy += !item.second.pushedOut && item.second.phase == Phase::kBusy;
    return busy;
}

uint64_t ConnectionTable::PushedOut() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pushedOut;
}

}  // namespace http
}  // namespace devcloud
