/*
 * Sets up libcurl and its share handle once, then lends out easy handles from a small idle stack.
 * A request takes a handle with TakeEasy and returns it with GiveBack, while libcurl calls Lock
 * and Unlock around its use of the shared data.
 */
#include "CurlShare.h"

namespace tamrix {

CurlShare& CurlShare::Instance() {
    static CurlShare* instance = new CurlShare();
    return *instance;
}

// Either early return leaves m_share null, which makes Ok false and TakeEasy return null.
CurlShare::CurlShare() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return;
    }
    CURLSH* share = curl_share_init();
    if (!share) {
        return;
    }
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CurlShare::Lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CurlShare::Unlock);
    // The callbacks are static, so this pointer is how they reach the mutexes.
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    m_share = share;
}

// The handle returned last is taken first; a new one is made outside the mutex when none is idle.
CURL* CurlShare::TakeEasy() {
    if (!m_share) {
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_idleMutex);
        if (!m_idle.empty()) {
            CURL* handle = m_idle.back();
            m_idle.pop_back();
            return handle;
        }
    }
    return curl_easy_init();
}

void CurlShare::GiveBack(CURL* handle) {
    if (!handle) {
        return;
    }
    // Back to the defaults (the share, the answer buffer and the headers of the last request
    // are forgotten); its own buffers stay allocated for the next request.
    curl_easy_reset(handle);
    {
        std::lock_guard<std::mutex> lock(m_idleMutex);
        if (m_idle.size() < kMaxIdle) {
            m_idle.push_back(handle);
            return;
        }
    }
    // The idle list is full, so the handle is freed, after the mutex is released.
    curl_easy_cleanup(handle);
}

// The access kind is ignored, so readers exclude one another too.
void CurlShare::Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    auto* self = static_cast<CurlShare*>(user);
    if (data >= 0 && data < CURL_LOCK_DATA_LAST) {
        self->m_locks[data].lock();
    }
}

// Must apply the same range test as Lock, or a mutex would stay locked or be unlocked without
// being held.
void CurlShare::Unlock(CURL*, curl_lock_data data, void* user) {
    auto* self = static_cast<CurlShare*>(user);
    if (data >= 0 && data < CURL_LOCK_DATA_LAST) {
        self->m_locks[data].unlock();
    }
}

}  // namespace tamrix
