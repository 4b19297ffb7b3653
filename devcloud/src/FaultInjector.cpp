/*
 * Checks fault orders given as JSON, keeps one per group and operation, and hands them to calls
 * until their count is used up. A call takes its fault with Take and passes that copy to Delay or
 * Hang, which sleep until the time is over or until Clear or Shutdown wakes them. One mutex guards
 * the faults, the shutdown flag and the count of clears that ties a waiting call to the moment it
 * took its fault.
 */
#include "FaultInjector.h"

#include "HostileAnswers.h"

namespace devcloud {

namespace {
// An absent or null member succeeds and leaves *out as it was, so the defaults of Fault stay in
// force.
bool IntMember(const vtl::Json::Value& v, const char* key, int low, int high, int* out, std::string* error) {
    const vtl::Json::Value& m = v[key];
    if (m.isNull()) {
        return true;
    }
    if (!m.isInt() || m.asInt() < low || m.asInt() > high) {
        *error = std::string("\"") + key + "\" must be an integer from " + std::to_string(low) + " to " +
                 std::to_string(high);
        return false;
    }
    *out = m.asInt();
    return true;
}
bool BoolMember(const vtl::Json::Value& v, const char* key, bool* out, std::string* error) {
    const vtl::Json::Value& m = v[key];
    if (m.isNull()) {
        return true;
    }
    if (!m.isBool()) {
        *error = std::string("\"") + key + "\" must be true or false";
        return false;
    }
    *out = m.asBool();
    return true;
}
}  // namespace

// Stops at the first problem. The outputs may be partly filled by then, so they count only after
// true.
bool FaultFromJson(const vtl::Json::Value& v, std::string* group, std::string* operation, Fault* f,
                   std::string* error) {
    if (!v.isObject()) {
        *error = "the fault must be a JSON object";
        return false;
    }
    if (!v["group"].isString() || !v["operation"].isString() || v["group"].asString().empty() ||
        v["operation"].asString().empty()) {
        *error = "\"group\" and \"operation\" are required texts";
        return false;
    }
    *group = v["group"].asString();
    *operation = v["operation"].asString();
    if (!IntMember(v, "code", 0, 2000000000, &f->code, error) ||
        !IntMember(v, "httpStatus", 0, 599, &f->httpStatus, error) ||
        !IntMember(v, "delayMs", 0, 600000, &f->delayMs, error) || !BoolMember(v, "hang", &f->hang, error) ||
        !BoolMember(v, "drop", &f->drop, error) || !BoolMember(v, "repeatCursor", &f->repeatCursor, error) ||
        !BoolMember(v, "malformed", &f->malformed, error) ||
        !BoolMember(v, "oversize", &f->oversize, error) || !BoolMember(v, "notUtf8", &f->notUtf8, error) ||
        !IntMember(v, "times", -1, 1000000, &f->times, error) ||
        !IntMember(v, "after", 0, 1000000, &f->after, error) ||
        !IntMember(v, "listEntries", 0, kMaxHostileEntries, &f->listEntries, error) ||
        !IntMember(v, "longText", 0, kMaxHostileTextLength, &f->longText, error)) {
        return false;
    }
    if (f->longText > 0) {
        const vtl::Json::Value& members = v["members"];
        if (!members.isArray() || members.empty()) {
            *error = "\"longText\" needs \"members\": the names of the texts to lengthen";
            return false;
        }
        for (const auto& name : members) {
            if (!name.isString()) {
                *error = "\"members\" must list texts";
                return false;
            }
            f->longTextMembers.insert(name.asString());
        }
    }
    // IntMember had to let 0 through, as it means no status; this refuses the gap from 1 to 99.
    if (f->httpStatus != 0 && f->httpStatus < 100) {
        *error = "\"httpStatus\" must be a valid HTTP status";
        return false;
    }
    if (f->times == 0) {
        *error = "\"times\" must be positive, or -1 for until cleared";
        return false;
    }
    // A repeated cursor may go with long lists (a cloud that pages for ever with new ids).
    const bool endlessLists = f->repeatCursor && f->listEntries != 0;
    // Each bool adds 0 or 1. A code with a delay counts 1 and passes, hang with drop counts 2 and
    // fails, and repeatCursor with listEntries counts once, through listEntries. A delay alone
    // counts 0 and passes thanks to delayMs.
    int kinds = (f->code != 0) + (f->httpStatus != 0) + f->hang + f->drop + (f->repeatCursor && !endlessLists) +
                f->malformed + f->oversize + f->notUtf8 + (f->listEntries != 0) + (f->longText != 0);
    if (kinds > 1 || (kinds == 0 && f->delayMs == 0)) {
        *error =
            "give one of code, httpStatus, hang, drop, repeatCursor, malformed, oversize, notUtf8, listEntries "
            "or longText (a delay "
            "may go with any, or alone)";
        return false;
    }
    return true;
}

void FaultInjector::Arm(const std::string& group, const std::string& operation, const Fault& fault) {
    std::lock_guard<std::mutex> l(m_lock);
    // Replaces a fault already armed for the operation, along with its remaining counts. Calls
    // waiting on the old one keep waiting.
    m_faults[group + "/" + operation] = fault;
}

// With after = 2 and times = 3, calls 1 and 2 get nothing, calls 3 to 5 get the fault, and call 6
// finds the entry gone.
std::optional<Fault> FaultInjector::Take(const std::string& group, const std::string& operation) {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_faults.find(group + "/" + operation);
    if (it == m_faults.end()) {
        return std::nullopt;
    }
    if (it->second.after > 0) {
        --it->second.after;
        return std::nullopt;
    }
    // Copied before the countdown, since erase destroys the entry. The count of clears is read
    // under the same lock, so no Clear can slip in between.
    Fault f = it->second;
    f.clearsBefore = m_generation;
    // A negative times is not counted down, so that fault stays until Clear or a new Arm.
    if (it->second.times > 0 && --it->second.times == 0) {
        m_faults.erase(it);
    }
    return f;
}

// True also while after is still counting down; asking uses nothing up.
bool FaultInjector::Armed(const std::string& group, const std::string& operation) {
    std::lock_guard<std::mutex> l(m_lock);
    return m_faults.count(group + "/" + operation) > 0;
}

void FaultInjector::Clear() {
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_faults.clear();
        // Emptying the map does not reach calls that already hold a copy; the changed count is
        // what ends their waits.
        ++m_generation;
    }
    m_wake.notify_all();
}

void FaultInjector::Shutdown() {
    {
        std::lock_guard<std::mutex> l(m_lock);
        // The flag stays set, so later waits end at once too. Armed faults are kept.
        m_shutdown = true;
    }
    m_wake.notify_all();
}

// Both wait on the count of clears as it was when the call took its fault, never as it is when
// the wait begins: a Clear between the two ends the wait at once.
bool FaultInjector::Delay(const Fault& taken) {
    std::unique_lock<std::mutex> l(m_lock);
    // True when the full delay passed, false when Clear or Shutdown cut it short.
    return !m_wake.wait_for(l, std::chrono::milliseconds(taken.delayMs),
                            [&] { return m_shutdown || m_generation != taken.clearsBefore; });
}

// Has no time limit: the calling thread is held until Clear or Shutdown, so one of them must come
// before anyone joins that thread.
void FaultInjector::Hang(const Fault& taken) {
    std::unique_lock<std::mutex> l(m_lock);
    m_wake.wait(l, [&] { return m_shutdown || m_generation != taken.clearsBefore; });
}

}  // namespace devcloud
