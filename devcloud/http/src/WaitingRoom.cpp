#include "WaitingRoom.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace devcloud {
namespace http {

WaitingRoom::WaitingRoom(Limit limit, int graceMs, TakeIn takeIn, Refuse refuse)
    : m_limit(std::move(limit)),
      m_graceMs(graceMs),
      m_takeIn(std::move(takeIn)),
      m_refuse(std::move(refuse)),
      m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    m_thread = std::thread([this] { Run(); });
}

WaitingRoom::~WaitingRoom() {
    Stop();
    if (m_wake >= 0)
        close(m_wake);
}

void WaitingRoom::Enter(int fd) {
    Guest refused;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_stopped) {
            // The room's thread makes way for newcomers among the guests, oldest first. However
            // fast they come, and however late that thread is, the newcomers not yet in the room
            // are bounded too: as many as the room holds, the oldest of them making way.
            if (m_arrivals.size() >= Capacity()) {
                refused = m_arrivals.front();
                m_arrivals.erase(m_arrivals.begin());
            }
            Guest guest;
            guest.fd = fd;
            guest.acceptedAt = Clock::now();
            m_arrivals.push_back(guest);
            fd = -1;
        }
    }
    if (refused.fd >= 0)
        m_refuse(refused);
    if (fd >= 0)
        close(fd);
    else
        Wake();
}

void WaitingRoom::Wake() {
    if (m_wake >= 0)
        eventfd_write(m_wake, 1);
}

void WaitingRoom::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopped)
            return;
        m_stopped = true;
    }
    Wake();
    if (m_thread.joinable())
        m_thread.join();
}

size_t WaitingRoom::Count() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_count + m_arrivals.size();
}

void WaitingRoom::Tend(std::vector<Guest>* guests, Clock::time_point now) {
    std::vector<Guest> arrivals;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        arrivals.swap(m_arrivals);
        m_count = guests->size() + arrivals.size();
    }
    // Oldest first; at the limit the oldest make room for the newest.
    const size_t limit = arrivals.empty() ? 0 : Capacity();
    for (const Guest& guest : arrivals) {
        if (guests->size() >= limit) {
            m_refuse(guests->front());
            guests->erase(guests->begin());
        }
        guests->push_back(guest);
    }
    // Places, newest and oldest by turns: a prompt client is the newest when it comes, and is
    // not kept behind the many still waiting that came before it; and however fast others come
    // after it, it is the oldest before its grace is over (those before it are refused by
    // then), so it has a place by then. One that finds none tells that every other guest of
    // its kind finds none either (a guest that has sent something may push out more than one
    // that has not).
    bool noneForSent = false;
    bool noneForSilent = false;
    const Clock::time_point expired = now - std::chrono::milliseconds(m_graceMs);
    std::deque<Guest> waiting(guests->begin(), guests->end());
    guests->clear();
    while (!waiting.empty()) {
        const Guest guest = m_newestFirst ? waiting.back() : waiting.front();
        if (m_newestFirst)
            waiting.pop_back();
        else
            waiting.pop_front();
        bool& none = guest.sent ? noneForSent : noneForSilent;
        if (!none && m_takeIn(guest)) {
            m_newestFirst = !m_newestFirst;
            continue;
        }
        none = true;
        if (guest.acceptedAt <= expired)
            m_refuse(guest);
        else
            guests->push_back(guest);
    }
    std::sort(guests->begin(), guests->end(),
              [](const Guest& a, const Guest& b) { return a.acceptedAt < b.acceptedAt; });
    std::lock_guard<std::mutex> lock(m_lock);
    m_count = guests->size();
}

void WaitingRoom::Run() {
    std::vector<Guest> guests;
    std::vector<pollfd> fds;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopped)
                break;
        }
        Tend(&guests, Clock::now());
        fds.clear();
        fds.push_back(pollfd{m_wake, POLLIN, 0});
        for (const Guest& guest : guests)
            fds.push_back(pollfd{guest.fd, static_cast<short>(guest.sent ? 0 : POLLIN), 0});
        const int ready = poll(fds.data(), fds.size(), guests.empty() ? -1 : kLookAgainMs);
        if (ready <= 0)
            continue;
        if (fds[0].revents) {
            eventfd_t count = 0;
            eventfd_read(m_wake, &count);
        }
        for (size_t i = 0; i < guests.size(); ++i) {
            const short revents = fds[i + 1].revents;
            if (revents & POLLIN) {
                guests[i].sent = true;
            } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
                // Gone without a word: nothing to answer.
                close(guests[i].fd);
                guests[i].fd = -1;
            }
        }
        guests.erase(std::remove_if(guests.begin(), guests.end(), [](const Guest& g) { return g.fd < 0; }),
                     guests.end());
    }
    std::vector<Guest> arrivals;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        arrivals.swap(m_arrivals);
        m_count = 0;
    }
    for (const Guest& guest : guests)
        close(guest.fd);
    for (const Guest& guest : arrivals)
        close(guest.fd);
}

}  // namespace http
}  // namespace devcloud
