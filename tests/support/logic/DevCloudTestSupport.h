#pragma once
// Helpers of the tests that run against devcloud, whatever manager they drive: the journal's
// calls of one operation, a REST client signed in as the demo account (and out), a poll until a
// condition holds, and JSON text for control requests.
//
// Threads: the test thread (each call blocks it for as long as it says).
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <DevCloudFixture.h>
#include <ZRSecurity.h>
#include <tamrix/tamrix.h>
#include <vtl/Json.h>

#include "ZRLogicCommon.h"

namespace DevCloudTest {

// Journal entries of one operation, in call order.
inline std::vector<devcloudtest::DevCloudCall> CallsOf(devcloudtest::DevCloudFixture& cloud,
                                                       const std::string& strOperation) {
    std::vector<devcloudtest::DevCloudCall> out;
    for (const auto& call : cloud.Journal()) {
        if (call.operation == strOperation)
            out.push_back(call);
    }
    return out;
}

// Signs in on the client as the demo account and switches it to the session, as the user
// manager does after a login. True on success.
inline bool SignIn(tamrix_client_handle hClient, const devcloudtest::DevCloudFixture& cloud) {
    const std::string strPassword = cloud.DemoPassword();
    const std::string strKey =
        ZRSecurity::Md5Digest(strPassword.data(), static_cast<int>(strPassword.size()));
    tamrix_client_set_auth(hClient, ("account\\" + cloud.DemoAccount()).c_str(), strKey.c_str());
    auto* pReq = tamrix_api_init_smbAccount_LoginAccountRequest();
    auto* pRes = tamrix_api_init_smbAccount_LoginAccountResponse();
    const int iResult = ZRLogic::SendRequest(hClient, pReq, pRes, 10, true, false);
    if (iResult == 0 && pRes->sessionId && pRes->uuid && pRes->token) {
        tamrix_client_set_sessionid(hClient, pRes->sessionId);
        tamrix_client_set_auth(hClient, (std::string("uuid\\") + pRes->uuid).c_str(), pRes->token);
    }
    tamrix_object_release(pReq);
    tamrix_object_release(pRes);
    return iResult == 0;
}

// Signs the client's session out (smbAccount Logout). True on success.
inline bool SignOut(tamrix_client_handle hClient) {
    auto* pReq = tamrix_api_init_smbAccount_LogoutRequest();
    auto* pRes = tamrix_api_init_smbAccount_LogoutResponse();
    const int iResult = ZRLogic::SendRequest(hClient, pReq, pRes, 10, true, false);
    tamrix_object_release(pReq);
    tamrix_object_release(pRes);
    return iResult == 0;
}

// Polls pred every 20 ms until it holds or the seconds pass; true when it held (the read that
// met it: pred is not asked again). The limit only stops a broken build: on a loaded machine
// with the sanitizers, a reconnect or a registration takes many times its usual second.
inline bool Eventually(const std::function<bool()>& pred, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pred();
}

// The value as JSON text on one line.
inline std::string Compact(const vtl::Json::Value& v) {
    vtl::Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return vtl::Json::writeString(w, v);
}

}  // namespace DevCloudTest
