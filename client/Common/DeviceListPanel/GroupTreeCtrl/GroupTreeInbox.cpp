/*
 * Queues notifications under one mutex; the emptiness test and the append share one lock, so just
 * the first Post after a Take returns true.
 */
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeInbox.h"

bool GroupTreeInbox::Post(const GroupTreeNotification& notification)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    const bool wasEmpty = m_items.empty();
    m_items.push_back(notification);
    return wasEmpty;
}

std::vector<GroupTreeNotification> GroupTreeInbox::Take()
{
    std::vector<GroupTreeNotification> taken;
    const std::lock_guard<std::mutex> hold(m_lock);
    taken.swap(m_items);
    return taken;
}
