#pragma once
// Holds the push client's callbacks and log level and calls the callbacks. Shared by the
// client object and its connections. Any thread; the callbacks are called without a lock
// held, so they may call back into the client.
#include <atomic>
#include <mutex>
#include <string>

#include "push/CPMTypes.h"
#include "vtl/DPrintLog.h"

namespace Tarvolin {
namespace SDK {

class PushDispatcher {
public:
    void SetStatusCb(CPMStatusCallback cb, void* user);
    void SetMsgCb(CPMMessageCallback cb, void* user);
    void SetLogLevel(LogLevel level) { m_logLevel.store(static_cast<int>(level)); }
    bool LogOn(LogLevel lineLevel) const { return static_cast<int>(lineLevel) >= m_logLevel.load(); }

    void ReportStatus(loginStatus status);
    // Hands a delivery to the message callback. reply/replyLen as in CPMMessageCallback.
    // False when no message callback is registered.
    bool Deliver(std::string& topic, int qos, std::string& message, char* reply, int& replyLen);

private:
    std::mutex m_mutex;
    CPMStatusCallback m_statusCb = nullptr;
    void* m_statusUser = nullptr;
    CPMMessageCallback m_msgCb = nullptr;
    void* m_msgUser = nullptr;
    std::atomic<int> m_logLevel{CPM_LOG_NOTICE};
};

}  // namespace SDK
}  // namespace Tarvolin

// Logs a line of the push client when its level passes the client's threshold.
// vtl levels: 2 detail, 4 state change, 6 error.
#define CPM_LOG(dispatcher, cpmLevel, vtlLevel, func, ...) \
    do {                                                   \
        if ((dispatcher).LogOn(cpmLevel)) {                \
            VTL_LOG(func, vtlLevel, __VA_ARGS__);          \
        }                                                  \
    } while (0)
