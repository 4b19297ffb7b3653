#include "WaitingRoom.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "GuestProgress.h"

namespace devcloud {
namespace http {

namespace {

constexpr uint64_t kWakeId = 0;

}  // namespace

WaitingRoom::WaitingRoom(Limit limit, const Settings& settings, TakeIn takeIn, Refuse refuse)
    : m_limit(std::move(limit)),
      m_settings(settings),
      m_takeIn(std::move(takeIn)),
      m_refuse(std::move(refuse)),
      m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_epoll(epoll_create1(EPOLL_CLOEXEC)) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kWakeId;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
    m_thread = std::thread([this] { Run(); });
}

WaitingRoom::~WaitingRoom() {
    Stop();
    if (m_epoll >= 0)
        close(m_epoll);
    if (m_wake >= 0)
        close(m_wake);
}

void WaitingRoom::Enter(int fd) {
    Guest refused;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_stopped) {
            // However fast newcomers come, and however late the room's thread is, those not yet
            // looked at are bounded too: as many as the room holds, the oldest of them making way.
            if (m_arrivals.size() >= Capacity()) {
                refused = std::move(m_arrivals.front());
                m_arrivals.erase(m_arrivals.begin());
            }
            Guest guest;
            guest.fd = fd;
            guest.acceptedAt = Clock::now();
            m_arrivals.push_back(std::move(guest));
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

size_t WaitingRoom::WholeCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_wholeCount;
}

uint64_t WaitingRoom::MadeRoom() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_madeRoom;
}

void WaitingRoom::Watch(uint64_t id, Guest& guest, bool modify) {
    epoll_event event{};
    event.events = guest.head && guest.head->WantsWrite() ? EPOLLOUT : EPOLLIN;
    event.data.u64 = id;
    epoll_ctl(m_epoll, modify ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, guest.fd, &event);
    guest.watched = true;
}

void WaitingRoom::Unwatch(Guest& guest) {
    if (guest.watched)
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, guest.fd, nullptr);
    guest.watched = false;
}

void WaitingRoom::Forget(uint64_t id) {
    auto it = m_guests.find(id);
    if (it == m_guests.end())
        return;
    Unwatch(it->second);
    Leave(it);
}

void WaitingRoom::Leave(std::map<uint64_t, Guest>::iterator it) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        --m_count;
        if (it->second.whole)
            --m_wholeCount;
    }
    m_guests.erase(it);
}

bool WaitingRoom::ReadHead(uint64_t id, Guest& guest) {
    const size_t before = guest.head->Progress();
    const GuestHead::State state = guest.head->Read(guest.fd);
    m_bytesRead += guest.head->Progress() - before;
    if (state == GuestHead::State::kMore) {
        Watch(id, guest, guest.watched);
        return true;
    }
    // Gone before its head was whole, or before the body its whole head declares came (that
    // body can come no more): nothing to answer.
    if (state == GuestHead::State::kGone || (guest.head->Ended() && !guest.head->Complete())) {
        const int fd = guest.fd;
        Forget(id);  // frees its session before its descriptor goes
        close(fd);
        return false;
    }
    if (!guest.whole) {
        guest.whole = true;
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_wholeCount;
    }
    if (guest.head->Complete()) {
        // Whole with its body: nothing more to read here, and a place before heads whose
        // bodies are still to come.
        Unwatch(guest);
        m_complete.push_back(id);
        return true;
    }
    // Its body may still come with it while it waits: read on, within what is kept.
    if (guest.head->Full() || guest.head->Ended())
        Unwatch(guest);
    else
        Watch(id, guest, guest.watched);
    if (!guest.listed) {
        guest.listed = true;
        m_whole.push_back(id);
    }
    return true;
}

GuestStanding WaitingRoom::Standing(Clock::time_point now, uint64_t id, const Guest& guest) const {
    GuestStanding standing;
    standing.young = guest.acceptedAt > now - std::chrono::milliseconds(m_settings.youngMs);
    standing.rate = GuestRate(guest.head->Progress(), now - guest.acceptedAt);
    standing.id = id;
    return standing;
}

void WaitingRoom::Admit(Clock::time_point now) {
    std::vector<Guest> arrivals;
    {
        // They are the room's guests from now on, counted as such while they are moved in.
        std::lock_guard<std::mutex> lock(m_lock);
        arrivals.swap(m_arrivals);
        m_count += arrivals.size();
    }
    if (arrivals.empty())
        return;
    const size_t limit = Capacity();
    // The guests that may be closed for a newcomer (heads not whole), the first to go on top;
    // made when the first newcomer finds the room full. Nothing in it changes within a batch but
    // what is taken from it and the newcomers added.
    const auto later = [](const GuestStanding& a, const GuestStanding& b) { return ClosedBefore(b, a); };
    std::vector<GuestStanding> closable;
    bool ranked = false;
    for (Guest& arrival : arrivals) {
        const uint64_t id = ++m_lastId;
        // Its reads never wait, nor its handshake's writes.
        const int flags = fcntl(arrival.fd, F_GETFL, 0);
        if (flags >= 0)
            fcntl(arrival.fd, F_SETFL, flags | O_NONBLOCK);
        arrival.head = std::make_unique<GuestHead>(m_settings.tls, m_settings.maxHeadBytes);
        Guest& guest = m_guests.emplace(id, std::move(arrival)).first->second;
        Watch(id, guest, false);
        // An ordinary client sends its head at once: read what is there before making room.
        if (!ReadHead(id, guest))
            continue;
        if (m_guests.size() > limit && !ranked) {
            // Every guest but the newcomer, which has had no time to send (see GuestRate);
            // a guest whose head is whole is never closed for one whose head is not.
            for (const auto& [otherId, other] : m_guests) {
                if (!other.whole && otherId != id)
                    closable.push_back(Standing(now, otherId, other));
            }
            std::make_heap(closable.begin(), closable.end(), later);
            ranked = true;
        }
        bool refusedItself = false;
        while (m_guests.size() > limit) {
            auto out = m_guests.end();
            while (out == m_guests.end() && !closable.empty()) {
                std::pop_heap(closable.begin(), closable.end(), later);
                out = m_guests.find(closable.back().id);
                closable.pop_back();
            }
            if (out == m_guests.end())
                out = m_guests.find(id);  // only whole heads are left: the newcomer is refused
            const uint64_t outId = out->first;
            Guest refused = std::move(out->second);
            Forget(outId);
            {
                std::lock_guard<std::mutex> lock(m_lock);
                ++m_madeRoom;
            }
            m_refuse(refused);
            if (outId == id) {
                refusedItself = true;
                break;
            }
        }
        // The newcomer may go for the next ones, as any guest may.
        if (ranked && !refusedItself && !guest.whole) {
            closable.push_back(Standing(now, id, guest));
            std::push_heap(closable.begin(), closable.end(), later);
        }
    }
}

void WaitingRoom::Tend(Clock::time_point now) {
    // Past their deadline: refused, oldest first (the map's order is the order they came).
    const Clock::time_point expired = now - std::chrono::milliseconds(m_settings.deadlineMs);
    while (!m_guests.empty() && m_guests.begin()->second.acceptedAt <= expired) {
        Guest refused = std::move(m_guests.begin()->second);
        Forget(m_guests.begin()->first);
        m_refuse(refused);
    }
    // Places for whole requests first, then for whole heads (see OfferPlaces).
    if (OfferPlaces(&m_complete))
        OfferPlaces(&m_whole);
    // Whole heads that found no place by their wait's end: refused.
    const Clock::time_point waited = now - std::chrono::milliseconds(m_settings.placeWaitMs);
    for (std::deque<uint64_t>* order : {&m_complete, &m_whole}) {
        for (uint64_t id : *order) {
            auto it = m_guests.find(id);
            if (it != m_guests.end() && it->second.acceptedAt <= waited) {
                Guest refused = std::move(it->second);
                Forget(id);
                m_refuse(refused);
            }
        }
        while (!order->empty() && m_guests.find(order->front()) == m_guests.end())
            order->pop_front();
        while (!order->empty() && m_guests.find(order->back()) == m_guests.end())
            order->pop_back();
    }
}

bool WaitingRoom::OfferPlaces(std::deque<uint64_t>* order) {
    // Newest and oldest by turns: a prompt client is the newest when it comes, and is not kept
    // behind the many still waiting that came before it; and however fast others come after
    // it, it is the oldest before its deadline is over. When one finds no place, none does.
    while (!order->empty()) {
        const uint64_t id = m_newestFirst ? order->back() : order->front();
        if (m_newestFirst)
            order->pop_back();
        else
            order->pop_front();
        auto it = m_guests.find(id);
        if (it == m_guests.end())
            continue;
        // Its socket is the place's once taken in: the room looks at it no more.
        const bool watched = it->second.watched;
        Unwatch(it->second);
        if (!m_takeIn(it->second)) {
            if (watched)
                Watch(id, it->second, false);
            if (m_newestFirst)
                order->push_back(id);
            else
                order->push_front(id);
            return false;
        }
        Leave(it);
        m_newestFirst = !m_newestFirst;
    }
    return true;
}

void WaitingRoom::Run() {
    std::vector<epoll_event> events(256);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopped)
                break;
        }
        Admit(Clock::now());
        Tend(Clock::now());
        const int ready = epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()),
                                     m_guests.empty() ? -1 : kLookAgainMs);
        for (int i = 0; i < ready; ++i) {
            const uint64_t id = events[i].data.u64;
            if (id == kWakeId) {
                eventfd_t count = 0;
                eventfd_read(m_wake, &count);
                continue;
            }
            auto it = m_guests.find(id);
            if (it != m_guests.end() && it->second.watched)
                ReadHead(id, it->second);
        }
    }
    std::vector<Guest> arrivals;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        arrivals.swap(m_arrivals);
        m_count = 0;
        m_wholeCount = 0;
    }
    for (auto& item : m_guests) {
        const int fd = item.second.fd;
        item.second.head.reset();
        close(fd);
    }
    m_guests.clear();
    m_whole.clear();
    m_complete.clear();
    for (const Guest& guest : arrivals)
        close(guest.fd);
}

}  // namespace http
}  // namespace devcloud
