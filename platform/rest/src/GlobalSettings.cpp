#include "GlobalSettings.h"

#include <cstdlib>

namespace tamrix {

GlobalSettings& GlobalSettings::Instance() {
    static GlobalSettings* instance = new GlobalSettings();
    return *instance;
}

void GlobalSettings::SetClient(const std::string& type, const std::string& clientId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.type = type;
    m_values.clientId = clientId;
}

void GlobalSettings::SetVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.version = version;
}

void GlobalSettings::SetProject(const std::string& project) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.project = project;
}

void GlobalSettings::SetUa(const std::array<std::string, 11>& ua) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.ua = ua;
}

void GlobalSettings::SetPushId(const std::string& pushId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.pushId = pushId;
}

void GlobalSettings::SetLogger(tamrix_log_function logger) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.logger = logger;
}

void GlobalSettings::SetDefaultCaFile(const std::string& caFile) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultCaFile = caFile;
}

GlobalSettings::Snapshot GlobalSettings::Get() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values;
}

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
