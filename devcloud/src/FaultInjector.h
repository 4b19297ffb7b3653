#pragma once
// FaultInjector: faults that tests arm per operation through the control API: a business code,
// an HTTP status, a delay, a hang (no answer until devcloud stops or the faults are cleared),
// a dropped connection, a body that is not JSON, an oversize body (HTTP 200 with more bytes
// than any client takes), or the real answer with bytes that are not UTF-8 at the end of its
// message and of every text of its data, or the real answer with lists of many entries or
// very long texts (HostileAnswers.h). Each fault applies to a number of calls or until cleared,
// from the first call or after a number of calls that pass untouched.
// Threads: any (one internal lock). Hanging request threads wait on a condition variable that
// Clear and Shutdown wake.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <vtl/Json.h>

namespace devcloud {

// Length of an oversize answer: 33 MiB, above the REST client's 32 MiB cap on answers. The
// body is streamed, never held whole in memory.
constexpr size_t kOversizeBodyBytes = size_t{33} * 1024 * 1024;

// What a notUtf8 fault appends to the message and every text of an answer's data: an overlong
// "/", which is not UTF-8.
constexpr const char* kNotUtf8Bytes = "\xC0\xAF";

struct Fault {
    int code = 0;        // business code (HTTP 200)
    int httpStatus = 0;  // HTTP status instead of 200
    int delayMs = 0;
    bool hang = false;
    bool drop = false;
    bool repeatCursor = false;  // list APIs answer as if no paging cursor had been sent
    bool malformed = false;     // HTTP 200 with a body that is not JSON
    bool oversize = false;      // HTTP 200 with a body of kOversizeBodyBytes
    bool notUtf8 = false;       // the real answer, its message and every text of its data ending in
                                // kNotUtf8Bytes
    int listEntries = 0;        // the real answer with every list of its data at this many entries
                                // (HostileAnswers.h: FillLists); may go with repeatCursor
    int longText = 0;           // the real answer with the texts named in longTextMembers this long
    std::set<std::string> longTextMembers;
    int times = -1;             // calls left; < 0: until cleared
    int after = 0;              // calls that pass untouched before the fault applies
    unsigned clearsBefore = 0;  // set by Take: how often the faults had been cleared when this call
                                // took it (a Clear after that ends its delay or hang)
};

// Reads a fault from the control API's JSON; false with *error when it is not one.
bool FaultFromJson(const vtl::Json::Value& v, std::string* group, std::string* operation, Fault* fault,
                   std::string* error);

class FaultInjector {
public:
    void Arm(const std::string& group, const std::string& operation, const Fault& fault);
    // The fault for this call, counting it against its number of calls.
    std::optional<Fault> Take(const std::string& group, const std::string& operation);
    // Whether a fault is armed for the operation (nothing is counted).
    bool Armed(const std::string& group, const std::string& operation);
    void Clear();
    // Wakes every waiting request for good (devcloud is stopping).
    void Shutdown();

    // Waits the fault's delay, or less when the faults are cleared after Take gave it out, or
    // devcloud stops. Returns false when woken early.
    bool Delay(const Fault& taken);
    // Waits until the faults are cleared after Take gave this one out, or devcloud stops.
    void Hang(const Fault& taken);

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::map<std::string, Fault> m_faults;  // "group/operation" -> fault
    unsigned m_generation = 0;              // increases with every Clear
    bool m_shutdown = false;
};

}  // namespace devcloud
