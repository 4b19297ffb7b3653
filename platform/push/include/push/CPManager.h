#pragma once
// The push client: one MQTT 3.1.1 connection (TCP or TLS, libmosquitto) to the push broker.
//
// Identity and credentials (formed by cpm_init from the parameter block, see PushIdentity.h):
//   push id   = "<client type>-" + first 32 hex digits of SHA-256(appId "\n" clientId)
//   user name = push id
//   password  = hex(HMAC-SHA256(key = app secret, data = push id))
// The password and the app secret are never logged.
//
// Wire format:
//   After the session is accepted the client subscribes to "push/{pushId}" at QoS 1 and
//   reports CPM_STATUS_ONLINE only once the broker grants the subscription (a refused
//   subscription is CPM_STATUS_REFUSED). Each delivery is a JSON object
//       {"id": <string of 1..128 characters, or integer>, "message": "<delivery text>"}
//   at most 1 MiB. The message text goes to the message callback; a non-empty answer is
//   published at QoS 1 to "push/{pushId}/ack" as
//       {"id": <the delivery's id, same JSON type>, "reply": "<answer>"}
//   A delivery that is not of this form is logged as an error and dropped unanswered.
//
// Connection: one cpm_start makes one connection on the client's own thread (keep-alive 30 s;
// no CONNACK/SUBACK within 15 s is CPM_STATUS_CONNECT_FAILED). The client does not reconnect
// by itself: a lost or failed connection is reported (4 or 5) and the owner restarts the client
// with cpm_stop/cpm_start and its own bounded back-off. Clean sessions; the MQTT client id is
// the push id with a random suffix, so two instances on one machine do not evict each other.
// TLS (secure flag): server certificate and host name verified against the CA file of
// PushSettings::CaFile(), or the system's trust store when that is empty.
//
// Threads: every cpm_* call may come from any thread, one at a time per client object
// (the owner serialises them; the logic calls them from its bus thread). Both callbacks run
// on the client's thread. cpm_getClientPushId, cpm_init and the cpm_set* calls may also be
// made from inside a callback; cpm_stop too (it then only marks the connection stopped: no
// further callback is made, and the thread is joined by the next cpm_start/cpm_stop or the
// destructor). cpm_start refuses calls from inside a callback (it would wait for itself).
// The object should not be destroyed from inside its own callbacks (if it is, the thread
// is left to finish on its own).
#include <memory>

#include "push/CPMTypes.h"

namespace Tarvolin {
namespace SDK {

class CPManager {
public:
    CPManager();
    ~CPManager();  // stops the connection (as cpm_stop)
    CPManager(const CPManager&) = delete;
    CPManager& operator=(const CPManager&) = delete;

    // Takes the parameter block (copied). False for a null block, a client type that is
    // empty or not lower-case letters/digits, an empty or non-printable client id, or an
    // empty app secret. Applies to the next cpm_start; a running connection is not touched.
    bool cpm_init(const CPM_PARAMETER* param);

    // Registers the callbacks (null removes one). Take effect for the next report.
    bool cpm_setStatusCb(CPMStatusCallback cb, void* user);
    bool cpm_setMsgCb(CPMMessageCallback cb, void* user);
    void cpm_setLogLevel(LogLevel level);

    // Stops a running connection first (as cpm_stop), then connects in the background to
    // host:port, over TLS when secure. False (and nothing started) when not initialised, when
    // host is null/empty/longer than 255 characters, port is 0 or above 65535, or when called
    // from inside a callback.
    bool cpm_start(const char* host, unsigned int port, bool secure);

    // Disconnects and waits for the client's thread: when it returns no callback runs or
    // will run. True also when nothing was running. The client can be started again.
    bool cpm_stop();

    // Copies the push id, zero-terminated, into buffer; length holds the buffer's capacity on
    // entry and the id's length on return. False (buffer untouched) when not initialised, for
    // a null buffer or when the id and its terminator don't fit.
    bool cpm_getClientPushId(char* buffer, int& length);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace SDK
}  // namespace Tarvolin
