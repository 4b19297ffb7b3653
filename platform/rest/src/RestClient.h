#pragma once
// One client: the server address, TLS trust, authentication and session, and the
// synchronous signed request.
// Threads: any; settings are guarded by the client's mutex and copied at the start of
// each request, so requests may run on several threads at once.
#include <mutex>
#include <string>

namespace tamrix {

class RestClient {
public:
    RestClient(std::string host, int port, bool https, std::string caFile);

    // True when host and port make a usable address (no scheme, path, user or spaces).
    static bool ValidAddress(const std::string& host, int port);

    void SetAuth(const std::string& identity, const std::string& key);
    void SetSessionId(const std::string& sessionId);
    void SetCaFile(const std::string& caFile);

    // See tamrix_client_request_with_cost.
    int Request(void* request, void* response, int timeoutSeconds, int* costMs, int* connectMs);

private:
    struct Settings {
        std::string identity;
        std::string key;
        std::string sessionId;
        std::string caFile;
    };
    Settings Copy() const;
    std::string BaseUrl() const;

    const std::string m_host;
    const int m_port;
    const bool m_https;
    mutable std::mutex m_mutex;
    Settings m_settings;
};

}  // namespace tamrix
