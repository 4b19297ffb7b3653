/*
 * Sends the set and clean calls of a push subscription through one shared template, Send, whose
 * two uses differ only in their request and response types; the caller gets the result code alone,
 * and the response's contents are not read.
 */
#include "PushManager/PushConfigRequest.h"

#include <memory>

#include <tamrix/tamrix.h>

#include "TamrixObject.h"
#include "ZRLogicCommon.h"

namespace ZRLogic {

namespace {

constexpr int kRestTimeoutSec = 10;
constexpr const char* kClientKind = "PC";

template <class TReq, class TRes>
int Send(RestClientHandle hClient, TReq* pReq, TRes* pRes, const std::string& strPushId,
         const std::string& strPushParam) {
    // Both objects are wrapped before either is checked, so if only one could be created it still
    // has an owner when the function returns 1 without sending.
    auto req = OwnTamrix(pReq);
    auto res = OwnTamrix(pRes);
    if (!req || !res)
        return 1;
    req->pushId = const_string_new(strPushId.c_str());
    req->pushParam = const_string_new(strPushParam.c_str());
    req->clientType = const_string_new(kClientKind);
    return SendRequest(hClient, req.get(), res.get(), kRestTimeoutSec, true, false);
}

}  // namespace

int PushConfigRequest::Set(RestClientHandle hClient, const std::string& strPushId,
                           const std::string& strPushParam) {
    return Send(hClient, tamrix_api_init_smbClient_SetPushConfigRequest(),
                tamrix_api_init_smbClient_SetPushConfigResponse(), strPushId, strPushParam);
}

int PushConfigRequest::Clean(RestClientHandle hClient, const std::string& strPushId,
                             const std::string& strPushParam) {
    return Send(hClient, tamrix_api_init_smbClient_CleanPushConfigRequest(),
                tamrix_api_init_smbClient_CleanPushConfigResponse(), strPushId, strPushParam);
}

}  // namespace ZRLogic
