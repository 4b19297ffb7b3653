#pragma once
// The live clients by handle. A handle is never reused; a destroyed or unknown handle
// finds nothing. A request holds its client by shared pointer, so destroying a client
// while one of its requests runs is safe.
// Threads: any.
#include <memory>
#include <mutex>
#include <unordered_map>

#include "RestClient.h"
#include "tamrix/Client.h"

namespace tamrix {

class ClientRegistry {
public:
    static ClientRegistry& Instance();

    tamrix_client_handle Add(std::shared_ptr<RestClient> client);
    void Remove(tamrix_client_handle handle);
    std::shared_ptr<RestClient> Find(tamrix_client_handle handle) const;

private:
    ClientRegistry() = default;
    mutable std::mutex m_mutex;
    tamrix_client_handle m_next = 1;
    std::unordered_map<tamrix_client_handle, std::shared_ptr<RestClient>> m_clients;
};

}  // namespace tamrix
