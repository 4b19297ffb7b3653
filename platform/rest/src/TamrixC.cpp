// The C interface of the REST client (tamrix/Client.h) over the registry of live clients.
#include <array>
#include <memory>
#include <string>

#include "ApiObjects.h"
#include "ClientRegistry.h"
#include "GlobalSettings.h"
#include "RestClient.h"
#include "tamrix/Client.h"

namespace {

// Turns a null C string into an empty one, so the code behind this interface cannot tell null from
// "".
std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

// Empties a response object (when it is one) and gives it an error text.
void Fail(void* response, const char* error) {
    const tamrix_api_info* info = tamrix::detail::InfoOf(response);
    // Anything InfoOf does not recognise, and a request object passed by mistake, is left
    // untouched; the caller then has only the return code to go by.
    if (info && !info->isRequest) {
        // Emptying comes first, so that it cannot take the new error text away again.
        info->freeFields(response);
        static_cast<tamrix_response_header*>(response)->error = tamrix::detail::NewString(error);
    }
}

}  // namespace

extern "C" {

void tamrix_client_set_client(const char* type, const char* clientId) {
    tamrix::GlobalSettings::Instance().SetClient(Text(type), Text(clientId));
}

void tamrix_client_set_client_version(const char* version) {
    tamrix::GlobalSettings::Instance().SetVersion(Text(version));
}

void tamrix_client_set_project(const char* project) {
    tamrix::GlobalSettings::Instance().SetProject(Text(project));
}

// The eleven values are passed on by position; a null one becomes an empty text and keeps its
// place.
void tamrix_client_set_client_ua_info(const char* ua1, const char* ua2, const char* ua3, const char* ua4,
                                      const char* ua5, const char* ua6, const char* ua7, const char* ua8,
                                      const char* ua9, const char* ua10, const char* ua11) {
    tamrix::GlobalSettings::Instance().SetUa({Text(ua1), Text(ua2), Text(ua3), Text(ua4), Text(ua5),
                                              Text(ua6), Text(ua7), Text(ua8), Text(ua9), Text(ua10),
                                              Text(ua11)});
}

void tamrix_client_set_client_pushid(const char* pushId) {
    tamrix::GlobalSettings::Instance().SetPushId(Text(pushId));
}

void tamrix_client_set_logger(tamrix_log_function logger) {
    tamrix::GlobalSettings::Instance().SetLogger(logger);
}

// Handle 0 sets the default file, which tamrix_client_create reads when it makes a client, so
// clients that already exist keep theirs. Any other handle changes that one client; -1 means the
// handle names none.
int tamrix_client_set_ca_file(tamrix_client_handle handle, const char* caFile) {
    if (handle == 0) {
        tamrix::GlobalSettings::Instance().SetDefaultCaFile(Text(caFile));
        return 0;
    }
    std::shared_ptr<tamrix::RestClient> client = tamrix::ClientRegistry::Instance().Find(handle);
    if (!client) {
        return -1;
    }
    client->SetCaFile(Text(caFile));
    return 0;
}

// Returns 0 when the address is refused, which is also the handle meaning "default" in
// tamrix_client_set_ca_file. Callers must therefore check the result before using it there. A null
// host is checked as an empty one.
tamrix_client_handle tamrix_client_create(const char* host, int port, bool https) {
    const std::string address = Text(host);
    if (!tamrix::RestClient::ValidAddress(address, port)) {
        return 0;
    }
    auto client = std::make_shared<tamrix::RestClient>(address, port, https,
                                                       tamrix::GlobalSettings::Instance().DefaultCaFile());
    return tamrix::ClientRegistry::Instance().Add(std::move(client));
}

// Takes the client out of the registry. A call that has already found it holds a shared pointer,
// so the object lives on until that call returns.
void tamrix_client_destroy(tamrix_client_handle handle) {
    tamrix::ClientRegistry::Instance().Remove(handle);
}

// Identity and key are handed over in one call, so a request starting meanwhile sees either the
// old pair or the new one, not a mix. Requests already running keep the pair they began with.
// Returns -1 for an unknown handle.
int tamrix_client_set_auth(tamrix_client_handle handle, const char* identity, const char* key) {
    std::shared_ptr<tamrix::RestClient> client = tamrix::ClientRegistry::Instance().Find(handle);
    if (!client) {
        return -1;
    }
    client->SetAuth(Text(identity), Text(key));
    return 0;
}

// An empty or null sessionId replaces the previous one with an empty text. As with
// tamrix_client_set_auth, only requests started afterwards see the change.
int tamrix_client_set_sessionid(tamrix_client_handle handle, const char* sessionId) {
    std::shared_ptr<tamrix::RestClient> client = tamrix::ClientRegistry::Instance().Find(handle);
    if (!client) {
        return -1;
    }
    client->SetSessionId(Text(sessionId));
    return 0;
}

namespace {

// The client of a request's handle, with its times cleared; null (the response failed) when
// the handle names none.
std::shared_ptr<tamrix::RestClient> RequestClient(tamrix_client_handle handle, void* response, int* costMs,
                                                  int* connectMs) {
    // The times are cleared before the lookup, so they read 0 even when the call ends early with
    // an error. Either pointer may be null.
    if (costMs) {
        *costMs = 0;
    }
    if (connectMs) {
        *connectMs = 0;
    }
    std::shared_ptr<tamrix::RestClient> client = tamrix::ClientRegistry::Instance().Find(handle);
    if (!client) {
        Fail(response, "no such client");
    }
    return client;
}

}  // namespace

// The handle is checked before the options, so a call wrong in both ways reports
// TAMRIX_ERR_HANDLE.
int tamrix_client_request_with_cost(tamrix_client_handle handle, void* request, void* response,
                                    int timeoutSeconds, int* costMs, int* connectMs, const char* reserved,
                                    bool flag) {
    std::shared_ptr<tamrix::RestClient> client = RequestClient(handle, response, costMs, connectMs);
    if (!client) {
        return TAMRIX_ERR_HANDLE;
    }
    // Only a null or empty reserved text with flag false is accepted; anything else is refused
    // before a request is made, rather than silently ignored.
    if ((reserved && *reserved) || flag) {
        Fail(response, "unsupported request options");
        return TAMRIX_ERR_ARGUMENT;
    }
    return client->Request(request, response, timeoutSeconds, costMs, connectMs);
}

// Differs from tamrix_client_request_with_cost in taking an abort function, passed on with its
// context, and in having no reserved options to check.
int tamrix_client_request_abortable(tamrix_client_handle handle, void* request, void* response,
                                    int timeoutSeconds, int* costMs, int* connectMs,
                                    tamrix_abort_function abort, void* context) {
    std::shared_ptr<tamrix::RestClient> client = RequestClient(handle, response, costMs, connectMs);
    if (!client) {
        return TAMRIX_ERR_HANDLE;
    }
    // The local shared pointer keeps the client alive for the whole synchronous request, even if
    // another thread destroys the handle meanwhile.
    return client->Request(request, response, timeoutSeconds, costMs, connectMs, abort, context);
}

}  // extern "C"
