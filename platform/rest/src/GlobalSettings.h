#pragma once
// Library-wide client settings: identity texts sent with every request, the logger and the
// default CA file for new clients (the one set last, else $VESK_REST_CA_FILE, else none: the
// system's store).
// Threads: any; every access takes the settings' mutex and works on copies.
#include <array>
#include <mutex>
#include <string>

#include "tamrix/Client.h"

namespace tamrix {

class GlobalSettings {
public:
    struct Snapshot {
        std::string type;
        std::string clientId;
        std::string version;
        std::string project;
        std::array<std::string, 11> ua;
        std::string pushId;
        tamrix_log_function logger = nullptr;
    };

    static constexpr const char* kCaFileVariable = "VESK_REST_CA_FILE";

    static GlobalSettings& Instance();

    void SetClient(const std::string& type, const std::string& clientId);
    void SetVersion(const std::string& version);
    void SetProject(const std::string& project);
    void SetUa(const std::array<std::string, 11>& ua);
    void SetPushId(const std::string& pushId);
    void SetLogger(tamrix_log_function logger);
    // "" returns to the environment's default.
    void SetDefaultCaFile(const std::string& caFile);

    Snapshot Get() const;
    std::string DefaultCaFile() const;

private:
    GlobalSettings() = default;
    mutable std::mutex m_mutex;
    Snapshot m_values;
    std::string m_defaultCaFile;
};

}  // namespace tamrix
