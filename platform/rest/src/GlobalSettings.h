#pragma once
// Library-wide client settings: identity texts sent with every request, the logger and the
// default CA file for new clients (the one set last, else $VESK_REST_CA_FILE, else none: the
// system's store).
// Threads: any. The settings are an immutable snapshot that every change replaces under the
// settings' mutex; a request holds the snapshot it started with, so the header lines made
// from it are made once per change, not per request.
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
        // The library-wide header lines of a request ("Name: value", values percent-encoded),
        // made from the texts above.
        std::vector<std::string> headerLines;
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

    std::shared_ptr<const Snapshot> Get() const;
    std::string DefaultCaFile() const;

private:
    GlobalSettings();
    // Under the mutex: a copy of the current snapshot changed by `change`, its header lines
    // made anew, becomes the current one.
    template <typename Change>
    void Update(Change change);

    mutable std::mutex m_mutex;
    std::shared_ptr<const Snapshot> m_values;
    std::string m_defaultCaFile;
};

// "Name: value", or "Name;" for an empty value (which libcurl sends as an empty header
// instead of dropping it).
std::string HeaderLine(const char* name, const std::string& value);

}  // namespace tamrix
