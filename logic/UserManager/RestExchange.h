#pragma once
// RestExchange: one request object and one response object of the REST client library, made
// by their constructors and released together when the exchange goes (also after a failure).
// Threads: one exchange belongs to one thread (the bus worker).
#include <tamrix/tamrix.h>

#include <string>

#include "ZRLogicCommon.h"

namespace ZRLogic {

template <class TRequest, class TResponse>
class RestExchange {
public:
    RestExchange(TRequest* pRequest, TResponse* pResponse) : m_pRequest(pRequest), m_pResponse(pResponse) {}
    ~RestExchange() {
        tamrix_object_release(m_pRequest);
        tamrix_object_release(m_pResponse);
    }
    RestExchange(const RestExchange&) = delete;
    RestExchange& operator=(const RestExchange&) = delete;

    TRequest& Request() { return *m_pRequest; }
    TResponse& Response() { return *m_pResponse; }

    // Sends on the client; 1 when an object could not be made, else SendRequest's result.
    int Send(tamrix_client_handle hClient, int iTimeout, bool bNewCodes = true) {
        if (!m_pRequest || !m_pResponse)
            return 1;
        return SendRequest(hClient, m_pRequest, m_pResponse, iTimeout, bNewCodes, false);
    }
    // Send that ends (result 1) once abort(context) returns non-zero.
    int Send(tamrix_client_handle hClient, int iTimeout, bool bNewCodes, tamrix_abort_function abort,
             void* context) {
        if (!m_pRequest || !m_pResponse)
            return 1;
        return SendRequest(hClient, m_pRequest, m_pResponse, iTimeout, bNewCodes, abort, context);
    }
    bool Ready() const { return m_pRequest && m_pResponse; }

private:
    TRequest* m_pRequest;
    TResponse* m_pResponse;
};

// RestExchange of one API, e.g. REST_EXCHANGE(smbAccount_Logout) x;
#define REST_EXCHANGE(api, var)                                                 \
    ::ZRLogic::RestExchange<tamrix_##api##Request, tamrix_##api##Response> var( \
        tamrix_api_init_##api##Request(), tamrix_api_init_##api##Response())

// A request text field set to a copy of the text (the request object owns it).
inline void SetRequestText(char*& pField, const std::string& strText) {
    pField = const_string_new(strText.c_str());
}

}  // namespace ZRLogic
