/*
 * Keeps, for each window, a queue of channel, device and key entries ordered by when they were put
 * in. Put takes out the channel's earlier entry through Forget before it appends, so a channel id
 * occurs at most once per window and the front is the oldest.
 */
#include "Monitor/RealMonitor/ReopenKeys.h"

#include <algorithm>

void ReopenKeys::Put(int iWindowIndex, int iChannelId, const QString& strDeviceId, const QString& key)
{
    if (!IsWindow(iWindowIndex))
        return;
    // Runs ahead of the empty-key test, so an empty key just removes. It matches the channel id
    // alone: an entry of the same id on another device goes too.
    Forget(iWindowIndex, iChannelId);
    if (key.isEmpty())
        return;
    std::deque<Entry>& entries = m_windows[static_cast<size_t>(iWindowIndex)];
    // With 16 held, the front goes and the new entry makes 16 again. A channel put in again was
    // already removed above, leaving 15, so it pushes nobody out.
    if (entries.size() >= kMaxPerWindow)
        entries.pop_front();
    entries.push_back(Entry{iChannelId, strDeviceId, key});
}

bool ReopenKeys::Find(int iWindowIndex, int iChannelId, const QString& strDeviceId, QString* pKey) const
{
    if (!IsWindow(iWindowIndex))
        return false;
    for (const Entry& entry : m_windows[static_cast<size_t>(iWindowIndex)]) {
        // The same channel id of another device is another channel.
        if (entry.iChannelId == iChannelId && entry.strDeviceId == strDeviceId) {
            // A null pKey makes the call a plain presence test; on a miss *pKey is left as it was.
            if (pKey)
                *pKey = entry.strKey;
            return true;
        }
    }
    return false;
}

void ReopenKeys::Forget(int iWindowIndex, int iChannelId)
{
    if (!IsWindow(iWindowIndex))
        return;
    std::deque<Entry>& entries = m_windows[static_cast<size_t>(iWindowIndex)];
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [iChannelId](const Entry& entry) { return entry.iChannelId == iChannelId; }),
                  entries.end());
}

void ReopenKeys::ForgetWindow(int iWindowIndex)
{
    if (IsWindow(iWindowIndex))
        m_windows[static_cast<size_t>(iWindowIndex)].clear();
}

void ReopenKeys::Swap(int iWindowA, int iWindowB)
{
    if (IsWindow(iWindowA) && IsWindow(iWindowB))
        std::swap(m_windows[static_cast<size_t>(iWindowA)], m_windows[static_cast<size_t>(iWindowB)]);
}

void ReopenKeys::Clear()
{
    for (std::deque<Entry>& entries : m_windows)
        entries.clear();
}

size_t ReopenKeys::Count(int iWindowIndex) const
{
    return IsWindow(iWindowIndex) ? m_windows[static_cast<size_t>(iWindowIndex)].size() : 0;
}
