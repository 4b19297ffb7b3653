#pragma once
// The fault kinds the drills inject into devcloud, as table rows: what devcloud does to the
// call and the result code the library answers it with. The transport rows (a 5xx status, a
// dropped connection, a body that is not JSON, not UTF-8 or too large to take, a hang) answer 1
// on every road; each drill adds the business codes of its own road.
//
// Threads: plain data and pure functions; any thread.
#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include <DevCloudFixture.h>

namespace FaultDrill {

// Time the library and the test machine may add to a request beyond its time-out (start-up of
// the bus hand-over, sanitizer builds on a loaded machine). It only bounds the wait of a drill
// that fails: devcloud holds a hung call until the faults are cleared, so a request that is never
// timed out is not answered at all.
constexpr auto kGrace = std::chrono::seconds(60);

// One fault kind; exactly one of code, httpStatus, hang, drop, malformed, oversize and notUtf8
// is set.
struct FaultKind {
    const char* name;
    int code;        // business code answered with HTTP 200 (0: none)
    int httpStatus;  // HTTP status answered instead of 200 (0: none)
    bool hang;
    bool drop;
    bool malformed;
    bool oversize;
    bool notUtf8;  // the real answer with bytes that are not UTF-8 in its texts
    int result;    // the result code of the library's answer
};

// clang-format off
constexpr FaultKind kServerError       {"server error",       0, 503, false, false, false, false, false, 1};
constexpr FaultKind kInternalError     {"internal error",     0, 500, false, false, false, false, false, 1};
constexpr FaultKind kDroppedConnection {"dropped connection", 0, 0,   false, true,  false, false, false, 1};
constexpr FaultKind kMalformedJson     {"malformed JSON",     0, 0,   false, false, true,  false, false, 1};
constexpr FaultKind kOversizeBody      {"oversize body",      0, 0,   false, false, false, true,  false, 1};
constexpr FaultKind kNotUtf8           {"not UTF-8",          0, 0,   false, false, false, false, true,  1};
constexpr FaultKind kHang              {"hang",               0, 0,   true,  false, false, false, false, 1};
// clang-format on

// A business code answered with HTTP 200, and the result code the library maps it to.
constexpr FaultKind BusinessCode(const char* name, int code, int result) {
    return FaultKind{name, code, 0, false, false, false, false, false, result};
}

// The transport rows, then the drill's own rows.
inline std::vector<FaultKind> TransportFaultsAnd(std::initializer_list<FaultKind> own) {
    std::vector<FaultKind> rows{
        kServerError, kInternalError, kDroppedConnection, kMalformedJson, kOversizeBody, kNotUtf8, kHang};
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

// The devcloud fault of a row for the next `times` calls of one operation (< 0: until cleared).
inline devcloudtest::DevCloudFault FaultFor(const FaultKind& k, const std::string& group,
                                            const std::string& operation, int times = 1) {
    devcloudtest::DevCloudFault f;
    f.group = group;
    f.operation = operation;
    f.code = k.code;
    f.httpStatus = k.httpStatus;
    f.hang = k.hang;
    f.drop = k.drop;
    f.malformed = k.malformed;
    f.oversize = k.oversize;
    f.notUtf8 = k.notUtf8;
    f.times = times;
    return f;
}

}  // namespace FaultDrill
