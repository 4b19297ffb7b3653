#pragma once
// Journal: the requests devcloud received, newest last, for tests to read through the control
// API. Bodies are stored with their secret members masked (MaskSecrets); a session id only as
// its fingerprint (SessionFingerprint), shown as "***". Bounded: the oldest entries go first.
// Threads: any (one internal lock).
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include <vtl/Json.h>

namespace devcloud {

struct JournalEntry {
    std::string group;
    std::string operation;
    vtl::Json::Value body;  // masked; null when the body was not JSON
    std::string sessionFingerprint;  // SessionFingerprint of the session id sent, "" when none
    int64_t timeMs = 0;
    int code = 0;  // business code of the answer (0 when none was given)
};

class Journal {
public:
    explicit Journal(size_t capacity = 10000) : m_capacity(capacity) {}
    void Add(JournalEntry entry);
    vtl::Json::Value ToJson() const;
    void Clear();
    size_t Size() const;

private:
    size_t m_capacity;
    mutable std::mutex m_lock;
    std::deque<JournalEntry> m_entries;
};

// What the journal keeps of a session id: the first 16 hex digits of its SHA-256, which tells
// sessions apart without revealing them; "" for "".
std::string SessionFingerprint(const std::string& sessionId);

// A copy of value with every secret member's value (tamrix::IsSecretName) replaced by "***",
// at any depth.
vtl::Json::Value MaskSecrets(const vtl::Json::Value& value);

}  // namespace devcloud
