/*
 * Collects what the push client's callbacks deliver and lets a test thread wait for it. The static
 * callbacks get the recorder back through the user pointer, append to the lists under m_mutex and
 * wake the waiters, which search the whole list again. An entry that came before the wait
 * therefore counts at once, until Clear drops it. The constructor hands the client a raw this, so
 * the recorder must live as long as the client may call back.
 */
#include "CpmRecorder.h"

#include <algorithm>
#include <chrono>
#include <cstring>

using Tarvolin::SDK::loginStatus;

CpmRecorder::CpmRecorder(Tarvolin::SDK::CPManager& client, std::string reply) : m_reply(std::move(reply)) {
    client.cpm_setStatusCb(&CpmRecorder::OnStatus, this);
    client.cpm_setMsgCb(&CpmRecorder::OnMessage, this);
}

bool CpmRecorder::WaitStatus(loginStatus status, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&]() {
        return std::find(m_statuses.begin(), m_statuses.end(), status) != m_statuses.end();
    });
}

bool CpmRecorder::WaitMessages(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&]() { return m_messages.size() >= count; });
}

std::vector<loginStatus> CpmRecorder::Statuses() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_statuses;
}

std::vector<std::string> CpmRecorder::Messages() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

void CpmRecorder::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statuses.clear();
    m_messages.clear();
}

void CpmRecorder::SetListener(StatusListener listener) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listener = std::move(listener);
}

void CpmRecorder::OnStatus(loginStatus status, void* user) {
    auto* self = static_cast<CpmRecorder*>(user);
    if (self->m_stopped.load()) {
        self->m_late.fetch_add(1);
    }
    // The listener is copied under the lock and called after its release, so it may call back into
    // the recorder without deadlocking on m_mutex.
    StatusListener listener;
    {
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_statuses.push_back(status);
        listener = self->m_listener;
        self->m_cv.notify_all();
    }
    if (listener) {
        listener(status);
    }
}

void CpmRecorder::OnMessage(char*, int, char* message, int messageLen, char* reply, int& replyLen,
                            void* user) {
    auto* self = static_cast<CpmRecorder*>(user);
    if (self->m_stopped.load()) {
        self->m_late.fetch_add(1);
    }
    {
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_messages.emplace_back(message, static_cast<size_t>(messageLen));
        self->m_cv.notify_all();
    }
    // replyLen comes in as the room in reply and goes out as the bytes written. With room for 2,
    // the reply 200 is cut to 20; no terminator is added.
    const size_t n = std::min(self->m_reply.size(), static_cast<size_t>(replyLen));
    std::memcpy(reply, self->m_reply.data(), n);
    replyLen = static_cast<int>(n);
}
