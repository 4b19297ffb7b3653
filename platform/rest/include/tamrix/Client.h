#ifndef TAMRIX_CLIENT_H
#define TAMRIX_CLIENT_H
/* The REST client: library-wide client identity, per-client address, authentication and
 * session, and the synchronous request call. Requests travel as described in
 * tamrix/ApiTable.h and are signed as described in tamrix/Signature.h.
 *
 * Threads: every function may be called from any thread. Several requests may run at
 * once, on one client or on several; each uses its own libcurl easy handle over one
 * shared cache of connections, DNS answers and TLS sessions. Destroying a client while a
 * request on it runs is safe: the request finishes, later ones fail.
 */
#include <stdbool.h>

#include "tamrix/Api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A client handle; 0 is never a valid one. */
typedef unsigned long long tamrix_client_handle;

/* Transport errors of tamrix_client_request_with_cost (0: an HTTP answer arrived). */
enum {
    TAMRIX_OK = 0,
    TAMRIX_ERR_HANDLE = -1,    /* 0, destroyed or unknown client handle */
    TAMRIX_ERR_ARGUMENT = -2,  /* null or mismatched request/response, bad list, unreadable file */
    TAMRIX_ERR_TIMEOUT = -3,   /* no complete answer within the time-out */
    TAMRIX_ERR_CONNECT = -4,   /* host not resolved, connection refused or dropped */
    TAMRIX_ERR_TLS = -5,       /* TLS handshake or certificate verification failed */
    TAMRIX_ERR_TRANSPORT = -6, /* any other transport failure (answer header or body too large, ...) */
    TAMRIX_ERR_MALFORMED = -7, /* an answer arrived that is not UTF-8: http_status is set, code is -1,
                                  nothing of it is kept (no fields, no message, no content) */
    TAMRIX_ERR_ABORTED = -8    /* the caller's abort check asked the request to end */
};

/* Library-wide settings, used by every client's later requests. Null texts become "". */
void tamrix_client_set_client(const char* type, const char* clientId);
void tamrix_client_set_client_version(const char* version);
void tamrix_client_set_project(const char* project);
/* The eleven UA texts, in order. */
void tamrix_client_set_client_ua_info(const char* ua1, const char* ua2, const char* ua3, const char* ua4,
                                      const char* ua5, const char* ua6, const char* ua7, const char* ua8,
                                      const char* ua9, const char* ua10, const char* ua11);
void tamrix_client_set_client_pushid(const char* pushId);

/* The library's own log: one line per request outcome (address, HTTP status, server code,
 * time taken; never bodies, keys or session ids). Levels: 1 information, 3 failure.
 * Null switches it off. The function is called on the requesting thread. */
typedef void (*tamrix_log_function)(int level, const char* text);
void tamrix_client_set_logger(tamrix_log_function logger);

/* TLS trust: the PEM file of CA certificates that server certificates are verified
 * against. With handle 0 it sets the default for clients created afterwards; null or ""
 * there returns to the environment's default: the file named by $VESK_REST_CA_FILE when it
 * is set and not empty, else the system's CA store (which is also the default before any
 * call). With a client handle, that client's file; null or "" means the system's CA store.
 * Returns 0, -1 for an unknown handle. Certificates and host names are always verified. */
int tamrix_client_set_ca_file(tamrix_client_handle handle, const char* caFile);

/* A client for one server. host: a name or an IP address (no scheme, path or user part),
 * port 1..65535, https true for TLS. Returns 0 on bad arguments. */
tamrix_client_handle tamrix_client_create(const char* host, int port, bool https);
/* Forgets the client; unknown handles are ignored. */
void tamrix_client_destroy(tamrix_client_handle handle);

/* Identity and key that sign the client's later requests (the key never travels).
 * Returns 0, -1 for an unknown handle. */
int tamrix_client_set_auth(tamrix_client_handle handle, const char* identity, const char* key);
/* Session id sent with the client's later requests. Returns 0, -1 for an unknown handle. */
int tamrix_client_set_sessionid(tamrix_client_handle handle, const char* sessionId);

/* Sends one request and waits for its answer, at most timeoutSeconds (<= 0: 10 s).
 * Fills the request header's uri, signature and body and the response header; on HTTP
 * status 200 with a readable answer also the response's fields. Values left in a reused
 * response object are freed first.
 * costMs (may be null) receives the whole time taken, connectMs (may be null) the time
 * until the connection stood (0 for a reused connection), both in milliseconds.
 * reserved must be null or "", and flag false; other values are refused.
 * Returns TAMRIX_OK when a well-formed HTTP answer arrived (whatever its status), else one
 * of the TAMRIX_ERR_ values, with the response's error text saying what happened. */
int tamrix_client_request_with_cost(tamrix_client_handle handle, void* request, void* response,
                                    int timeoutSeconds, int* costMs, int* connectMs, const char* reserved,
                                    bool flag);

/* Asked by a request whether to end now; non-zero ends it. Called on the requesting thread:
 * once before anything is sent, then while the request runs, at least about once a second
 * even when nothing arrives. It must be quick and must not call into this library. */
typedef int (*tamrix_abort_function)(void* context);

/* tamrix_client_request_with_cost (with reserved "" and flag false) that can be ended by the
 * caller: when abort (may be null: never) returns non-zero the request stops within about a
 * second, its connection is closed, and TAMRIX_ERR_ABORTED is returned with the response's
 * error text "request aborted" (http_status 0, nothing of an answer kept). */
int tamrix_client_request_abortable(tamrix_client_handle handle, void* request, void* response,
                                    int timeoutSeconds, int* costMs, int* connectMs,
                                    tamrix_abort_function abort, void* context);

#ifdef __cplusplus
}
#endif

#endif /* TAMRIX_CLIENT_H */
