/*
 * Stores each callback with its user pointer under a mutex and calls it from a copy after the lock
 * is released. A callback can therefore replace itself without deadlock, but a pair copied just
 * before a change may still be called once after the setter returns.
 */
#include "PushDispatcher.h"

namespace Tarvolin {
namespace SDK {

void PushDispatcher::SetStatusCb(CPMStatusCallback cb, void* user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statusCb = cb;
    m_statusUser = user;
}

void PushDispatcher::SetMsgCb(CPMMessageCallback cb, void* user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_msgCb = cb;
    m_msgUser = user;
}

void PushDispatcher::ReportStatus(loginStatus status) {
    CPMStatusCallback cb;
    void* user;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        cb = m_statusCb;
        user = m_statusUser;
    }
    CPM_LOG(*this, CPM_LOG_NOTICE, 4, "CPManager::ReportStatus", "push status %d", static_cast<int>(status));
    if (cb != nullptr) {
        cb(status, user);
    }
}

bool PushDispatcher::Deliver(std::string& topic, int qos, std::string& message, char* reply, int& replyLen) {
    CPMMessageCallback cb;
    void* user;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        cb = m_msgCb;
        user = m_msgUser;
    }
    if (cb == nullptr) {
        return false;
    }
    // An empty text still gives a valid pointer, to its terminator. The length fits an int because
    // Parse limits a payload to 1 MiB.
    cb(&topic[0], qos, &message[0], static_cast<int>(message.size()), reply, replyLen, user);
    return true;
}

}  // namespace SDK
}  // namespace Tarvolin
