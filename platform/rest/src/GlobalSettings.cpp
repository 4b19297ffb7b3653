/*
 * Keeps the client settings as a snapshot that each identity or logger setter replaces with a
 * changed copy. Setters take the mutex and go through Update, which rebuilds the header lines; Get
 * hands out the current snapshot, which later changes leave untouched. The default CA file is
 * stored beside the snapshot, so it is not part of what Get returns.
 */
#include "GlobalSettings.h"

#include <cstdlib>

#include "tamrix/Signature.h"

namespace tamrix {

namespace {

// The eleven ua values are encoded one by one and then joined, so the separating commas stay
// literal. Empty values keep their place: ten commas are always present, even when all values are
// empty.
std::vector<std::string> HeaderLinesOf(const GlobalSettings::Snapshot& values) {
    std::string ua;
    for (size_t i = 0; i < values.ua.size(); ++i) {
        ua += (i ? "," : "") + PercentEncode(values.ua[i]);
    }
    return {
        HeaderLine(kHeaderClientType, PercentEncode(values.type)),
        HeaderLine(kHeaderClientId, PercentEncode(values.clientId)),
        HeaderLine(kHeaderClientVersion, PercentEncode(values.version)),
        HeaderLine(kHeaderProject, PercentEncode(values.project)),
        HeaderLine(kHeaderClientUa, ua),
        HeaderLine(kHeaderPushId, PercentEncode(values.pushId)),
    };
}

}  // namespace

// With name "X-Id", the value "7" gives "X-Id: 7" and an empty value gives "X-Id;".
std::string HeaderLine(const char* name, const std::string& value) {
    return value.empty() ? std::string(name) + ";" : std::string(name) + ": " + value;
}

GlobalSettings& GlobalSettings::Instance() {
    static GlobalSettings* instance = new GlobalSettings();
    return *instance;
}

// An unchanged Update creates the first snapshot, so Get does not return null even before a setter
// runs. No lock is needed, as no other thread can reach the object yet.
GlobalSettings::GlobalSettings() {
    Update([](Snapshot&) {});
}

template <typename Change>
void GlobalSettings::Update(Change change) {
    // Only the first call, from the constructor, finds m_values null.
    auto values = m_values ? std::make_shared<Snapshot>(*m_values) : std::make_shared<Snapshot>();
    change(*values);
    // Has to follow the change, since the lines are made from the new texts. The snapshot is
    // published last, so an exception before that leaves the old one current.
    values->headerLines = HeaderLinesOf(*values);
    m_values = std::move(values);
}

// Both texts change in one Update, so no reader sees a new type with an old id.
void GlobalSettings::SetClient(const std::string& type, const std::string& clientId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Update([&](Snapshot& v) {
        v.type = type;
        v.clientId = clientId;
    });
}

void GlobalSettings::SetVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Update([&](Snapshot& v) { v.version = version; });
}

void GlobalSettings::SetProject(const std::string& project) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Update([&](Snapshot& v) { v.project = project; });
}

void GlobalSettings::SetUa(const std::array<std::string, 11>& ua) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Update([&](Snapshot& v) { v.ua = ua; });
}

void GlobalSettings::SetPushId(const std::string& pushId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Update([&](Snapshot& v) { v.pushId = pushId; });
}

void GlobalSettings::SetLogger(tamrix_log_function logger) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Update([&](Snapshot& v) { v.logger = logger; });
}

void GlobalSettings::SetDefaultCaFile(const std::string& caFile) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultCaFile = caFile;
}

std::shared_ptr<const GlobalSettings::Snapshot> GlobalSettings::Get() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values;
}

// The environment is read on each call that finds no file set, and an unset variable gives an
// empty string.
std::string GlobalSettings::DefaultCaFile() const {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_defaultCaFile.empty()) {
            return m_defaultCaFile;
        }
    }
    const char* fromEnvironment = std::getenv(kCaFileVariable);
    return fromEnvironment != nullptr ? std::string(fromEnvironment) : std::string();
}

}  // namespace tamrix
