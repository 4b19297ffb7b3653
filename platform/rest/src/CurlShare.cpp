#include "CurlShare.h"

namespace tamrix {

CurlShare& CurlShare::Instance() {
    static CurlShare* instance = new CurlShare();
    return *instance;
}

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
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    m_share = share;
}

void CurlShare::Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    auto* self = static_cast<CurlShare*>(user);
    if (data >= 0 && data < CURL_LOCK_DATA_LAST) {
        self->m_locks[data].lock();
    }
}

void CurlShare::Unlock(CURL*, curl_lock_data data, void* user) {
    auto* self = static_cast<CurlShare*>(user);
    if (data >= 0 && data < CURL_LOCK_DATA_LAST) {
        self->m_locks[data].unlock();
    }
}

}  // namespace tamrix
