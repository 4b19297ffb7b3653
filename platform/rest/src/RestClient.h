#pragma once
// One client: the server address, TLS trust, authentication and session, and the
// synchronous signed request.
// Threads: any; the settings are an immutable snapshot that every change replaces under the
// client's mutex, and a request holds the one it started with, so requests may run on several
// threads at once (the lock is never held across a request).
#include <memory>
#include <mutex>
#include <string>

#include "tamrix/Client.h"

namespace tamrix {

class RestClient {
public:
    RestClient(std::string host, int port, bool https, std::string caFile);

    // True when host and port make a usable address (no scheme, path, user or spaces).
    static bool ValidAddress(const std::string& host, int port);
    // The URL of the server without a path: "http://host:port" ("[host]" for IPv6).
    static std::string BaseUrl(const std::string& host, int port, bool https);

    void SetAuth(const std::string& identity, const std::string& key);
    void SetSessionId(const std::string& sessionId);
    void SetCaFile(const std::string& caFile);

    // See tamrix_client_request_with_cost and tamrix_client_request_abortable (abort may be null).
    int Request(void* request, void* response, int timeoutSeconds, int* costMs, int* connectMs,
                tamrix_abort_function abort = nullptr, void* abortContext = nullptr);

private:
    struct Settings {
        std::string identity;
        std::string key;
        std::string sessionId;
        std::string caFile;
        // The client's header lines of a request (session and identity), made with the snapshot.
        std::string sessionLine;
        std::string identityLine;
    };
    std::shared_ptr<const Settings> Current() const;
    // Under the mutex: a copy of the settings changed by `change` becomes the current one.
    template <typename Change>
    void Update(Change change);

    const std::string m_host;
    const int m_port;
    const bool m_https;
    const std::string m_baseUrl;  // scheme, host and port
    mutable std::mutex m_mutex;
    std::shared_ptr<const Settings> m_settings;
};

}  // namespace tamrix
