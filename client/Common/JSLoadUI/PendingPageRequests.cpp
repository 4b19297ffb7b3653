/*
 * Keeps a running total beside the map of pending requests, so HasRoomFor need not sum them.
 */
#include "Common/JSLoadUI/PendingPageRequests.h"

bool PendingPageRequests::HasRoomFor(qint64 chars) const
{
    // The new request is counted as Add will count it: 1000 characters take 1256.
    return m_chars.size() < kMaxRequests && m_totalChars + chars + kEntryChars <= kMaxChars;
}

void PendingPageRequests::Add(int seq, qint64 chars)
{
    Remove(seq);  // a number given again replaces what it held
    m_chars.insert(seq, chars + kEntryChars);
    m_totalChars += chars + kEntryChars;
}

bool PendingPageRequests::Remove(int seq)
{
    const auto it = m_chars.find(seq);
    if (it == m_chars.end())
        return false;
    // The stored figure already includes kEntryChars, so this undoes exactly what Add added.
    m_totalChars -= it.value();
    m_chars.erase(it);
    return true;
}

QSet<int> PendingPageRequests::Numbers() const
{
    QSet<int> numbers;
    for (auto it = m_chars.cbegin(); it != m_chars.cend(); ++it)
        numbers.insert(it.key());
    return numbers;
}
