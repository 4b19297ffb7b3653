/*
 * Maps numeric handles to shared clients under one mutex, so callers pass around a number instead
 * of a pointer.
 */
#include "ClientRegistry.h"

namespace tamrix {

// Allocated once and not deleted, so calls made during process exit still find a live registry.
ClientRegistry& ClientRegistry::Instance() {
    static ClientRegistry* instance = new ClientRegistry();
    return *instance;
}

// Numbering starts at 1, so 0 is not handed out as a handle.
tamrix_client_handle ClientRegistry::Add(std::shared_ptr<RestClient> client) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const tamrix_client_handle handle = m_next++;
    m_clients.emplace(handle, std::move(client));
    return handle;
}

// Removing an unknown handle does nothing, so a second call is harmless.
void ClientRegistry::Remove(tamrix_client_handle handle) {
    std::shared_ptr<RestClient> removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_clients.find(handle);
        if (it == m_clients.end()) {
            return;
        }
        removed = std::move(it->second);
        m_clients.erase(it);
    }
    // `removed` is released here, outside the lock.
}

// The pointer is copied under the lock, so a concurrent Remove cannot free the client between
// lookup and use.
std::shared_ptr<RestClient> ClientRegistry::Find(tamrix_client_handle handle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_clients.find(handle);
    return it == m_clients.end() ? nullptr : it->second;
}

}  // namespace tamrix
