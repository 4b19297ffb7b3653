#pragma once
// Types of the push client: the parameter block handed to cpm_init, the connection
// states reported through the status callback, the log levels and the callback forms.
#include <cstddef>

namespace Tarvolin {
namespace SDK {

// Parameter block of cpm_init: fixed character arrays, zero-filled before use; each value
// is copied in bounded by its array's width (a value that fills its array needs no
// terminating zero). Offsets are fixed; see the static_asserts below.
struct CPM_PARAMETER {
    char szClientType[16];     // 0: client kind, e.g. "pc"; lower-case letters and digits
    char szClientId[64];       // 16: the machine's client id; the push id is derived from it
    char szReserved1[64];      // 80: unused, zero
    char szAppId[256];         // 144: application id, a GUID in braces
    char szSdkVersion[64];     // 400: "1.0"
    char szAppKey[256];        // 464: application key
    char szAppSecret[256];     // 720: application secret; keys the broker password (never logged)
    char szReserved2[256];     // 976: unused, zero
    char szProject[256];       // 1232: project, e.g. "Base"
    char szClientOS[256];      // 1488: operating system text
    char szClientVersion[64];  // 1744: client version text
    char szScope[1024];        // 1808: service scope, e.g. "Base"
};

static_assert(sizeof(CPM_PARAMETER) == 2832, "CPM_PARAMETER is a 2,832-character block");
static_assert(offsetof(CPM_PARAMETER, szClientId) == 16, "layout");
static_assert(offsetof(CPM_PARAMETER, szReserved1) == 80, "layout");
static_assert(offsetof(CPM_PARAMETER, szAppId) == 144, "layout");
static_assert(offsetof(CPM_PARAMETER, szSdkVersion) == 400, "layout");
static_assert(offsetof(CPM_PARAMETER, szAppKey) == 464, "layout");
static_assert(offsetof(CPM_PARAMETER, szAppSecret) == 720, "layout");
static_assert(offsetof(CPM_PARAMETER, szReserved2) == 976, "layout");
static_assert(offsetof(CPM_PARAMETER, szProject) == 1232, "layout");
static_assert(offsetof(CPM_PARAMETER, szClientOS) == 1488, "layout");
static_assert(offsetof(CPM_PARAMETER, szClientVersion) == 1744, "layout");
static_assert(offsetof(CPM_PARAMETER, szScope) == 1808, "layout");

// Connection states, reported through the status callback on the client's thread.
// One cpm_start makes one connection: after a final state (3, 4 or 5) the client stays
// down until the owner calls cpm_stop/cpm_start again (the owner's back-off decides when).
enum loginStatus {
    CPM_STATUS_STOPPED = 0,          // not started, or stopped (never reported)
    CPM_STATUS_CONNECTING = 1,       // connecting to the broker
    CPM_STATUS_CONNECTED = 2,        // session accepted, subscription requested
    CPM_STATUS_REFUSED = 3,          // final: credentials or subscription refused (until the broker knows the user)
    CPM_STATUS_CONNECTION_LOST = 4,  // final: an accepted session was lost
    CPM_STATUS_CONNECT_FAILED = 5,   // final: no session (network, TLS, broker unavailable, time-out)
    CPM_STATUS_ONLINE = 6,           // subscribed to the push topic; deliveries flow
};

// Log threshold of the client's own lines: a line is written when its level is at or
// above the threshold (and passes the process log's own threshold).
enum LogLevel {
    CPM_LOG_TRACE = 1,   // library internals
    CPM_LOG_DEBUG = 2,   // each delivery and acknowledgement
    CPM_LOG_INFO = 3,    // unused, same as DEBUG
    CPM_LOG_NOTICE = 4,  // state changes (default)
    CPM_LOG_ERROR = 5,   // failures only
    CPM_LOG_NONE = 6,    // nothing
};

// Status callback: (state, user pointer). Runs on the client's thread.
typedef void (*CPMStatusCallback)(loginStatus status, void* user);

// Message callback, on the client's thread:
//   topic       the MQTT topic of the delivery (zero-terminated; informational)
//   qos         the delivery's MQTT QoS (informational)
//   message     the delivery text, messageLen characters (zero-terminated as well)
//   reply       buffer for the answer; replyLen holds its capacity on entry and must
//               hold the answer's length on return (0: no answer)
//   user        the user pointer given to cpm_setMsgCb
// A non-empty answer is published to "push/{pushId}/ack" (see CPManager.h).
typedef void (*CPMMessageCallback)(char* topic, int qos, char* message, int messageLen, char* reply,
                                   int& replyLen, void* user);

}  // namespace SDK
}  // namespace Tarvolin
