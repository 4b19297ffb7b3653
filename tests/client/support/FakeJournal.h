#pragma once
// One ordered list of what happened, shared by the fake logic, its managers and a test's own
// spies (windows' destructors, observers), so that a test can check the order of steps across
// objects. Any thread.
#include <mutex>
#include <string>
#include <vector>

class FakeJournal {
public:
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(entry);
    }
    std::vector<std::string> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    // The entries that start with `prefix`, in order.
    std::vector<std::string> Matching(const std::string& prefix) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> out;
        for (const std::string& e : m_entries) {
            if (e.compare(0, prefix.size(), prefix) == 0)
                out.push_back(e);
        }
        return out;
    }
    // Position of the first entry equal to `entry`, or -1.
    int IndexOf(const std::string& entry) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i] == entry)
                return static_cast<int>(i);
        }
        return -1;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};
