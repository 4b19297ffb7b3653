#pragma once
// The process-wide libcurl state: global initialisation (once) and one share handle that
// pools connections, DNS answers and TLS sessions between every request's easy handle.
// Threads: any; the share's data is guarded by one mutex per kind of data.
#include <curl/curl.h>

#include <mutex>

namespace tamrix {

class CurlShare {
public:
    // The one instance; initialises libcurl on first use. Never destroyed, so requests
    // running while the process exits never meet a dead share.
    static CurlShare& Instance();

    CURLSH* Handle() const { return m_share; }
    bool Ok() const { return m_share != nullptr; }

private:
    CurlShare();
    static void Lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* user);
    static void Unlock(CURL* handle, curl_lock_data data, void* user);

    CURLSH* m_share = nullptr;
    std::mutex m_locks[CURL_LOCK_DATA_LAST];
};

}  // namespace tamrix
