/*
 * Keeps a bounded list of requests in memory and renders it as JSON on demand. Add stores an entry
 * just as it comes, so the caller must pass the body through MaskSecrets and the session id
 * through SessionFingerprint beforehand. One mutex guards the list in every method of the class.
 */
#include "Journal.h"

#include <tamrix/LogMask.h>
#include <tamrix/Signature.h>

namespace devcloud {

std::string SessionFingerprint(const std::string& sessionId) {
    return sessionId.empty() ? std::string() : tamrix::Sha256Hex(sessionId).substr(0, 16);
}

// Rebuilds objects and arrays member by member and returns other values as they are. A secret name
// hides its whole value, even an object or array, without descending into it.
vtl::Json::Value MaskSecrets(const vtl::Json::Value& value) {
    if (value.isObject()) {
        vtl::Json::Value out(vtl::Json::objectValue);
        for (const std::string& name : value.getMemberNames()) {
            out[name] = tamrix::IsSecretName(name) ? vtl::Json::Value(tamrix::kMaskedValue)
                                                   : MaskSecrets(value[name]);
        }
        return out;
    }
    if (value.isArray()) {
        vtl::Json::Value out(vtl::Json::arrayValue);
        for (const auto& v : value) {
            out.append(MaskSecrets(v));
        }
        return out;
    }
    return value;
}

void Journal::Add(JournalEntry entry) {
    // Must stay declared above the guard: locals are destroyed in reverse order, so the lock is
    // released first.
    std::deque<JournalEntry> dropped;  // freed after the lock, which every request takes
    std::lock_guard<std::mutex> l(m_lock);
    m_entries.push_back(std::move(entry));
    // Trimming follows the push, so a capacity of 0 keeps nothing.
    while (m_entries.size() > m_capacity) {
        dropped.push_back(std::move(m_entries.front()));
        m_entries.pop_front();
    }
}

vtl::Json::Value Journal::ToJson() const {
    std::lock_guard<std::mutex> l(m_lock);
    vtl::Json::Value list(vtl::Json::arrayValue);
    for (const JournalEntry& e : m_entries) {
        vtl::Json::Value v(vtl::Json::objectValue);
        v["group"] = e.group;
        v["operation"] = e.operation;
        v["body"] = e.body;
        v["session"] = e.sessionFingerprint.empty() ? "" : tamrix::kMaskedValue;
        v["sessionFingerprint"] = e.sessionFingerprint;
        v["time"] = static_cast<vtl::Json::Int64>(e.timeMs);
        v["code"] = e.code;
        list.append(v);
    }
    return list;
}

void Journal::Clear() {
    std::lock_guard<std::mutex> l(m_lock);
    m_entries.clear();
}

size_t Journal::Size() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_entries.size();
}

}  // namespace devcloud
