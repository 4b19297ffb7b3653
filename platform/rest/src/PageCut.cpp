#include "PageCut.h"

#include <cstring>
#include <utility>
#include <vector>

namespace tamrix {
namespace {

class Walker {
public:
    Walker(const char* text, size_t size, const char* list, int keep, int depthLimit)
        : m_begin(text), m_p(text), m_end(text + size), m_list(list), m_listSize(std::strlen(list)), m_keep(keep),
          m_depthLimit(depthLimit) {}

    // The whole text: one value and nothing after it.
    bool Walk() {
        if (!Space()) {
            return false;
        }
        const bool ok = At('{') ? Object(kRoot) : Value();
        return ok && Space() && m_p == m_end;
    }

    const std::vector<std::pair<size_t, size_t>>& Cuts() const { return m_cuts; }
    int Offered() const { return m_offered; }

private:
    enum Where { kRoot, kData, kOther };

    bool At(char c) const { return m_p < m_end && *m_p == c; }

    // White space and comments.
    bool Space() {
        while (m_p < m_end) {
            const char c = *m_p;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++m_p;
            } else if (c == '/' && m_p + 1 < m_end && m_p[1] == '/') {
                while (m_p < m_end && *m_p != '\n' && *m_p != '\r') {
                    ++m_p;
                }
            } else if (c == '/' && m_p + 1 < m_end && m_p[1] == '*') {
                const char* close = nullptr;
                for (const char* q = m_p + 2; q + 1 < m_end; ++q) {
                    if (q[0] == '*' && q[1] == '/') {
                        close = q;
                        break;
                    }
                }
                if (!close) {
                    return false;
                }
                m_p = close + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // A string at m_p; [*from, *to) is its text between the quotes, as written.
    bool String(const char** from, const char** to) {
        if (!At('"')) {
            return false;
        }
        ++m_p;
        *from = m_p;
        while (m_p < m_end && *m_p != '"') {
            if (*m_p == '\\' && ++m_p == m_end) {
                return false;
            }
            ++m_p;
        }
        if (m_p >= m_end) {
            return false;
        }
        *to = m_p++;
        return true;
    }

    bool Value() {
        if (m_p >= m_end) {
            return false;
        }
        switch (*m_p) {
            case '{':
                return Object(kOther);
            case '[':
                return Array(false);
            case '"': {
                const char* from = nullptr;
                const char* to = nullptr;
                return String(&from, &to);
            }
            default:
                return Scalar();
        }
    }

    // A number, true, false or null: a run of the characters they are made of.
    bool Scalar() {
        const char* start = m_p;
        while (m_p < m_end) {
            const char c = *m_p;
            const bool part = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                              c == '-' || c == '+' || c == '.';
            if (!part) {
                break;
            }
            ++m_p;
        }
        return m_p != start;
    }

    bool Enter() { return ++m_depth <= m_depthLimit; }

    bool Object(Where where) {
        if (!Enter()) {
            return false;
        }
        ++m_p;  // '{'
        if (!Space()) {
            return false;
        }
        if (At('}')) {
            return Leave();
        }
        for (;;) {
            const char* from = nullptr;
            const char* to = nullptr;
            if (!String(&from, &to) || !Space() || !At(':')) {
                return false;
            }
            ++m_p;
            if (!Space()) {
                return false;
            }
            const size_t length = static_cast<size_t>(to - from);
            bool ok = false;
            if (where == kRoot && At('{') && length == 4 && std::memcmp(from, "data", 4) == 0) {
                ok = Object(kData);
            } else if (where == kData && At('[') && length == m_listSize && std::memcmp(from, m_list, length) == 0) {
                ok = Array(true);
            } else {
                ok = Value();
            }
            bool more = false;
            if (!ok || !Next('}', &more)) {
                return false;
            }
            if (!more) {
                return Leave();
            }
        }
    }

    // After a member or an element: a comma then the next one (more), or the closing `close`
    // (a comma right before it is a trailing comma, as the reader takes it). m_comma: the
    // last comma passed.
    bool Next(char close, bool* more) {
        if (!Space()) {
            return false;
        }
        if (At(',')) {
            m_comma = m_p++;
            if (!Space()) {
                return false;
            }
        } else if (!At(close)) {
            return false;
        }
        *more = !At(close);
        return true;
    }

    // Past the closing character of an object or array.
    bool Leave() {
        ++m_p;
        --m_depth;
        return true;
    }

    // An array; the page list keeps its first m_keep elements, the text from the comma before
    // the next (or from the first element, when none is kept) to the closing bracket goes.
    bool Array(bool page) {
        if (!Enter()) {
            return false;
        }
        ++m_p;  // '['
        if (!Space()) {
            return false;
        }
        int count = 0;
        const char* cutFrom = nullptr;
        for (bool more = !At(']'); more;) {
            if (page && count == m_keep) {
                cutFrom = m_keep == 0 ? m_p : m_comma;
            }
            if (!Value() || !Next(']', &more)) {
                return false;
            }
            ++count;
        }
        if (page) {
            m_offered = count;
            if (cutFrom) {
                m_cuts.emplace_back(static_cast<size_t>(cutFrom - m_begin), static_cast<size_t>(m_p - m_begin));
            }
        }
        return Leave();
    }

    const char* const m_begin;
    const char* m_p;
    const char* const m_end;
    const char* const m_list;
    const size_t m_listSize;
    const int m_keep;
    const int m_depthLimit;
    int m_depth = 0;
    int m_offered = 0;
    const char* m_comma = nullptr;  // the last comma passed
    std::vector<std::pair<size_t, size_t>> m_cuts;  // [from, to) offsets left out, in order
};

}  // namespace

PageCut::Outcome PageCut::Cut(const char* text, size_t size, const char* list, int keep, int depthLimit,
                              std::string* out, int* offered) {
    *offered = 0;
    if (!text || !list || keep < 0) {
        return Outcome::kWhole;
    }
    Walker walker(text, size, list, keep, depthLimit);
    if (!walker.Walk()) {
        return Outcome::kMalformed;
    }
    *offered = walker.Offered();
    if (walker.Cuts().empty()) {
        return Outcome::kWhole;
    }
    size_t left = size;
    for (const auto& cut : walker.Cuts()) {
        left -= cut.second - cut.first;
    }
    out->clear();
    out->reserve(left);
    size_t at = 0;
    for (const auto& cut : walker.Cuts()) {
        out->append(text + at, cut.first - at);
        at = cut.second;
    }
    out->append(text + at, size - at);
    return Outcome::kCut;
}

}  // namespace tamrix
