#pragma once
// The process-wide libcurl state: global initialisation (once) and one share handle that
// pools connections, DNS answers and TLS sessions between every request's easy handle.
// It also keeps a few idle easy handles: making one per request costs more than the
// request itself on loopback.
// Threads: any; the share's data is guarded by one mutex per kind of data, the idle
// handles by their own mutex.
#include <curl/curl.h>

#include <mutex>
#include <vector>

namespace tamrix {

class CurlShare {
public:
    // The one instance; initialises libcurl on first use. Never destroyed, so requests
    // running while the process exits never meet a dead share.
    static CurlShare& Instance();

    CURLSH* Handle() const { return m_share; }
    bool Ok() const { return m_share != nullptr; }

    // An easy handle with every option at its default (an idle one or a new one); null when
    // libcurl is unusable. Hand it back with GiveBack.
    CURL* TakeEasy();
    // Resets the handle and keeps it for the next request (at most kMaxIdle are kept, the
    // rest are cleaned up). Null is ignored.
    void GiveBack(CURL* handle);

    static constexpr size_t kMaxIdle = 16;
    // Open connections the shared cache keeps for reuse. libcurl's default (5) is below the
    // number of threads that send at once, and each request beyond it would close another
    // thread's connection, which then connects anew.
    static constexpr long kMaxConnections = 64;

private:
    CurlShare();
    static void Lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* user);
    static void Unlock(CURL* handle, curl_lock_data data, void* user);

    CURLSH* m_share = nullptr;
    std::mutex m_locks[CURL_LOCK_DATA_LAST];
    std::mutex m_idleMutex;
    std::vector<CURL*> m_idle;
};

}  // namespace tamrix
