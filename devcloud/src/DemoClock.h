#pragma once
// DemoClock: the "now" of devcloud's demo world: how far its records and alarms of today go,
// the days its calendars mark, the moment of the alarms it pushes, when its codes and tokens
// expire. It is the machine's clock, moved by an offset a test sets to meet a midnight or a
// daylight-saving change when it chooses (the program under test moves its own clock alike);
// signed requests are still checked against the machine's own clock.
//   GET  /_control/clock   {"ok": true, "offsetMs": n}
//   POST /_control/clock   {"offsetMs": n} with |n| <= kMaxOffsetMs (ten years)
// Threads: any.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace devcloud {

struct HttpAnswer;  // ApiRouter.h

class DemoClock {
public:
    using Clock = std::function<int64_t()>;  // milliseconds since the epoch

    static constexpr int64_t kMaxOffsetMs = 10LL * 366 * 24 * 3600 * 1000;

    explicit DemoClock(Clock machine) : m_machine(std::move(machine)) {}

    // The demo world's time at the machine's time `machineMs`.
    int64_t At(int64_t machineMs) const { return machineMs + m_offsetMs.load(std::memory_order_relaxed); }
    int64_t NowMs() const { return At(m_machine()); }
    int64_t OffsetMs() const { return m_offsetMs.load(std::memory_order_relaxed); }
    // False (and no change) for an offset beyond kMaxOffsetMs either way.
    bool SetOffsetMs(int64_t offsetMs);

    static bool Serves(const std::string& path) { return path == "/_control/clock"; }
    HttpAnswer Handle(const std::string& method, const std::string& body);

private:
    Clock m_machine;
    std::atomic<int64_t> m_offsetMs{0};
};

}  // namespace devcloud
