/*
 * Puts a thread-safe shell around one push connection at a time: it checks the arguments, keeps
 * the identity and replaces the connection when the client is started again. cpm_init stores the
 * identity, cpm_start copies it into a connection's own configuration and launches the thread, and
 * cpm_stop or the destructor ends it. Two mutexes split the state, because stopping waits for the
 * client's thread while that thread may be in a callback that asks for the push id. Calls made on
 * the client's own thread are detected first and take a path that neither locks lifeMutex nor
 * joins.
 */
#include "push/CPManager.h"

#include <mosquitto.h>

#include <cstring>
#include <mutex>

#include "PushConnection.h"
#include "PushDispatcher.h"
#include "push/PushIdentity.h"
#include "push/PushSettings.h"

namespace Tarvolin {
namespace SDK {

namespace {
// mosquitto_lib_init has to run before other library calls and is not meant to run concurrently,
// so several clients built at once share this single call.
void InitLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, []() { mosquitto_lib_init(); });
}
}  // namespace

struct CPManager::Impl {
    // Lives as long as the client and is shared with each connection, so callbacks and the log
    // level set once carry over a restart.
    std::shared_ptr<PushDispatcher> dispatcher = std::make_shared<PushDispatcher>();

    std::mutex identityMutex;  // guards initialised and identity
    bool initialised = false;
    PushIdentity identity;

    std::mutex lifeMutex;  // serialises start and stop; guards connection
    std::shared_ptr<PushConnection> connection;

    // Compares dispatchers, which belong to one client each, so a callback of another client
    // object counts as an outside call. It also avoids reading connection without lifeMutex.
    bool OnOwnThread() const {
        const PushConnection* current = PushConnection::Current();
        return current != nullptr && current->Dispatcher() == dispatcher.get();
    }

    // With lifeMutex held, not on the connection's own thread.
    void StopLocked() {
        // The stop request must come before the join, which would otherwise wait until the
        // connection ended by itself.
        if (connection) {
            connection->RequestStop();
            connection->Join();
            connection.reset();
        }
    }
};

CPManager::CPManager() : m_impl(new Impl) {
    InitLibraryOnce();
}

CPManager::~CPManager() {
    if (m_impl->OnOwnThread()) {
        // Destroyed from inside a callback: the thread finishes on its own, no further callback.
        VTL_LOG("CPManager::~CPManager", 6, "push client destroyed inside its own callback");
        if (m_impl->connection) {
            m_impl->connection->RequestStop();
            m_impl->connection->Detach();
        }
        return;
    }
    std::lock_guard<std::mutex> lock(m_impl->lifeMutex);
    m_impl->StopLocked();
}

bool CPManager::cpm_init(const CPM_PARAMETER* param) {
    if (param == nullptr) {
        CPM_LOG(*m_impl->dispatcher, CPM_LOG_ERROR, 6, "CPManager::cpm_init", "null parameter block");
        return false;
    }
    // Parsed into a local first, so a bad block leaves an earlier valid identity in use.
    PushIdentity identity;
    std::string error;
    if (!PushIdentity::FromParameter(*param, identity, error)) {
        CPM_LOG(*m_impl->dispatcher, CPM_LOG_ERROR, 6, "CPManager::cpm_init", "bad parameter block: %s",
                error.c_str());
        return false;
    }
    std::lock_guard<std::mutex> lock(m_impl->identityMutex);
    m_impl->identity = identity;
    m_impl->initialised = true;
    CPM_LOG(*m_impl->dispatcher, CPM_LOG_NOTICE, 4, "CPManager::cpm_init", "push id %s",
            identity.PushId().c_str());
    return true;
}

bool CPManager::cpm_setStatusCb(CPMStatusCallback cb, void* user) {
    m_impl->dispatcher->SetStatusCb(cb, user);
    return true;
}

bool CPManager::cpm_setMsgCb(CPMMessageCallback cb, void* user) {
    m_impl->dispatcher->SetMsgCb(cb, user);
    return true;
}

void CPManager::cpm_setLogLevel(LogLevel level) {
    m_impl->dispatcher->SetLogLevel(level);
}

bool CPManager::cpm_start(const char* host, unsigned int port, bool secure) {
    const PushDispatcher& log = *m_impl->dispatcher;
    if (m_impl->OnOwnThread()) {
        CPM_LOG(log, CPM_LOG_ERROR, 6, "CPManager::cpm_start", "refused inside a push callback");
        return false;
    }
    // The scan stops after 256 bytes: a host of 255 characters gives 255 and passes, a longer one
    // gives 256 and is refused.
    if (host == nullptr || host[0] == '\0' || strnlen(host, 256) > 255) {
        CPM_LOG(log, CPM_LOG_ERROR, 6, "CPManager::cpm_start", "bad host");
        return false;
    }
    if (port == 0 || port > 65535) {
        CPM_LOG(log, CPM_LOG_ERROR, 6, "CPManager::cpm_start", "bad port %u", port);
        return false;
    }
    PushConnectionConfig config;
    {
        // Copies the identity in a short scope of its own, so identityMutex is free again before
        // StopLocked waits for a thread whose callback may need it.
        std::lock_guard<std::mutex> lock(m_impl->identityMutex);
        if (!m_impl->initialised) {
            CPM_LOG(log, CPM_LOG_ERROR, 6, "CPManager::cpm_start", "not initialised");
            return false;
        }
        config.pushId = m_impl->identity.PushId();
        config.password = m_impl->identity.Password();
    }
    config.host = host;
    config.port = static_cast<int>(port);
    config.secure = secure;
    if (secure) {
        config.caFile = PushSettings::CaFile();
    }

    std::lock_guard<std::mutex> lock(m_impl->lifeMutex);
    m_impl->StopLocked();
    m_impl->connection = std::make_shared<PushConnection>(m_impl->dispatcher, std::move(config));
    PushConnection::Launch(m_impl->connection);
    return true;
}

bool CPManager::cpm_stop() {
    // Tested before lifeMutex is taken: another thread may hold that mutex while joining this very
    // thread, and waiting for it here would deadlock.
    if (m_impl->OnOwnThread()) {
        // Inside a callback: mark the connection stopped; the owner joins it later.
        PushConnection::Current()->RequestStop();
        return true;
    }
    std::lock_guard<std::mutex> lock(m_impl->lifeMutex);
    m_impl->StopLocked();
    return true;
}

bool CPManager::cpm_getClientPushId(char* buffer, int& length) {
    if (buffer == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_impl->identityMutex);
    if (!m_impl->initialised) {
        return false;
    }
    const std::string& id = m_impl->identity.PushId();
    // For a client type of 4 letters the id has 4 + 1 + 32 = 37 characters, so the capacity must
    // be at least 38 and length returns as 37.
    if (length < 0 || static_cast<size_t>(length) < id.size() + 1) {
        return false;
    }
    std::memcpy(buffer, id.c_str(), id.size() + 1);
    length = static_cast<int>(id.size());
    return true;
}

}  // namespace SDK
}  // namespace Tarvolin
