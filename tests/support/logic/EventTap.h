#pragma once
// Keeps a text of every event it is shown, rendered on the thread that shows it (the bus
// thread), so that a test compares what was posted without touching an event the bus still
// owns. The rendering of a type is set before events of that type flow; other types keep only
// their header.
//
// Threads: SetRender on the test thread before posting; Add from any thread (bus thread);
// WaitFor, Items and Find from the test thread.
#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "WaitList.h"
#include "ZRLogicEvent.h"

namespace logictest {

// "a|b|c": texts as they are, flags as 0 or 1, vectors as [x,y].
inline void AppendField(std::ostringstream& out, const std::string& v) {
    out << v;
}
inline void AppendField(std::ostringstream& out, bool v) {
    out << (v ? 1 : 0);
}
template <class T>
void AppendField(std::ostringstream& out, const std::vector<T>& v) {
    out << '[';
    for (size_t i = 0; i < v.size(); ++i)
        out << (i ? "," : "") << v[i];
    out << ']';
}
template <class T>
void AppendField(std::ostringstream& out, const T& v) {
    out << v;
}
inline std::string Fields() {
    return std::string();
}
template <class First, class... Rest>
std::string Fields(const First& first, const Rest&... rest) {
    std::ostringstream out;
    AppendField(out, first);
    (void)std::initializer_list<int>{(out << '|', AppendField(out, rest), 0)...};
    return out.str();
}

class EventTap {
public:
    using Render = std::function<std::string(const ZRLogic::ZRLogicEvent&)>;

    struct Seen {
        std::string strWhere;  // who showed it: "request", "response", "notify", a handler name
        int iKind = -1;
        int iType = 0;
        int iSeq = 0;
        int iResult = 0;
        std::string strFields;  // the rendering of the type, empty without one
    };

    void SetRender(int iType, Render render) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapRender[iType] = std::move(render);
    }
    void Add(const std::string& strWhere, const ZRLogic::ZRLogicEvent* pEvent) {
        if (!pEvent)
            return;
        Seen s;
        s.strWhere = strWhere;
        s.iKind = pEvent->iKind;
        s.iType = pEvent->iType;
        s.iSeq = pEvent->iSeq;
        s.iResult = pEvent->iResult;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_mapRender.find(pEvent->iType);
            if (it != m_mapRender.end())
                s.strFields = it->second(*pEvent);
        }
        m_items.Add(std::move(s));
    }
    bool WaitFor(size_t n, std::chrono::milliseconds wait = std::chrono::seconds(30)) {
        return m_items.WaitFor(n, wait);
    }
    // Waits until an event with this sequence number and kind was shown; false after `wait`.
    bool WaitForSeq(int iSeq, int iKind, std::chrono::milliseconds wait = std::chrono::seconds(30)) {
        return m_items.WaitUntil(
            [&](const std::vector<Seen>& v) {
                for (const Seen& s : v) {
                    if (s.iSeq == iSeq && s.iKind == iKind)
                        return true;
                }
                return false;
            },
            wait);
    }
    std::vector<Seen> Items() { return m_items.Items(); }
    // Everything seen with this sequence number and kind, in arrival order.
    std::vector<Seen> Find(int iSeq, int iKind) {
        std::vector<Seen> v;
        for (const Seen& s : m_items.Items()) {
            if (s.iSeq == iSeq && s.iKind == iKind)
                v.push_back(s);
        }
        return v;
    }

private:
    std::mutex m_mutex;
    std::map<int, Render> m_mapRender;
    WaitList<Seen> m_items;
};

// A rendering for events of class T: f(const T&) gives the text.
template <class T, class F>
EventTap::Render RenderAs(F f) {
    return [f](const ZRLogic::ZRLogicEvent& e) -> std::string {
        const T* p = dynamic_cast<const T*>(&e);
        return p ? f(*p) : std::string("<another class>");
    };
}

}  // namespace logictest
