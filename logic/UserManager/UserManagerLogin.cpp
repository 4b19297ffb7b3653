// The user manager's connection, login and logout handlers (bus thread).
#include <tamrix/tamrix.h>
#include <vtl/DPrintLog.h>

#include <string>

#include "InternalEvents.h"
#include "UserManager/PreLoginIdentity.h"
#include "UserManager/RestExchange.h"
#include "UserManager/UserDataMapping.h"
#include "UserManager/UserManager.h"
#include "UserManagerEvents.h"
#include "ZRLogicCommon.h"
#include "VideoPlayer/MediaModule.h"
#include "ZRSecurity.h"

namespace ZRLogic {

namespace {

// Requests in these handlers go out through the main slot. The second slot is only created,
// checked and destroyed here.
constexpr int kMainSlot = 1;
constexpr int kSecondSlot = 0;

// Overwrites a secret text before it is dropped.
void Wipe(std::string& str) {
    // The volatile pointer keeps the compiler from dropping these writes as dead stores before
    // clear(), which alone would leave the characters in the buffer. An empty string gives a null
    // pointer, and the loop then runs zero times.
    volatile char* p = str.empty() ? nullptr : &str[0];
    for (size_t i = 0; i < str.size(); ++i)
        p[i] = '\0';
    str.clear();
}

}  // namespace

// Returns 0 when there is no implementation object, the same value an empty slot holds, so callers
// need one test for both.
unsigned long long UserManager::MainClient() const {
    return m_pImpl ? m_pImpl->GetRestClient(kMainSlot) : 0;
}

unsigned long long UserManager::SecondClient() const {
    return m_pImpl ? m_pImpl->GetRestClient(kSecondSlot) : 0;
}

// Each slot is set back to 0 after its client is destroyed. A second call therefore destroys
// nothing twice, and HandleConnect sees the slot as free to fill.
void UserManager::DestroyClients() {
    if (!m_pImpl)
        return;
    for (int iSlot : {kMainSlot, kSecondSlot}) {
        const RestClientHandle hClient = m_pImpl->GetRestClient(iSlot);
        if (hClient != 0) {
            tamrix_client_destroy(hClient);
            m_pImpl->SetRestClient(0, iSlot);
        }
    }
    // The authentication went with the clients, so the flag must not outlive them; otherwise
    // SetPreLoginIdentity would skip its work on a new client.
    m_bSignedIn = false;
}

// These settings take no client handle, so HandleConnect can apply them before a client exists.
// The values come from m_stuConnectParam, which must be stored first.
void UserManager::ApplyClientSettings() {
    const ConnectParam_t& p = m_stuConnectParam;
    tamrix_client_set_client("web", p.strMac.c_str());
    tamrix_client_set_client_ua_info("pc", p.strClientVersion.c_str(), p.strOSVersion.c_str(),
                                     p.strClientOS.c_str(), p.strOSVersion.c_str(), p.strMac.c_str(),
                                     "zrbasepc", "Base", "zh_CN", "V6.0.0", "0");
}

void UserManager::SetPreLoginIdentity() {
    // A signed-in account keeps its own authentication.
    if (m_bSignedIn)
        return;
    // The key is held in a local only for the length of the call and wiped right after it.
    std::string strKey = PreLoginIdentity::GetKey();
    tamrix_client_set_auth(MainClient(), PreLoginIdentity::AuthUser().c_str(), strKey.c_str());
    Wipe(strKey);
}

// Keeps the client itself and empties only its authentication and session, so another login can
// follow without a new Connect. DestroyClients is the one that drops the handles.
void UserManager::ClearSignIn() {
    const RestClientHandle hMain = MainClient();
    if (hMain != 0) {
        tamrix_client_set_auth(hMain, "", "");
        tamrix_client_set_sessionid(hMain, "");
    }
    m_bSignedIn = false;
}

// Answers 0 only when both clients exist, and 1 when the record, the implementation object or
// either client is lacking.
int UserManager::HandleConnect(vtl::DRef<vtl::DMsg>& refMsg, UserManagerConnectEvent* pEvent) {
    if (!pEvent->pConnectParam)
        return Answer(refMsg, pEvent, 1);
    const ConnectParam_t& param = *pEvent->pConnectParam;
    // A Connect to another server replaces the clients of the old one.
    const bool bOtherServer = IsOtherServer(m_stuServerConfig, param);
    // The comparison above has to run before ApplyConnectParam brings the new values into
    // m_stuServerConfig, or the old server could no longer be told from the new one. The stored
    // copy is read again after login, by ApplyClientSettings, QueryServerConfig and PostStartPush.
    m_stuConnectParam = param;
    ApplyConnectParam(m_stuServerConfig, param);
    ApplyClientSettings();
    if (m_pImpl && m_pImpl->IsTestVersion())
        tamrix_client_set_logger(&TamrixClientLog);
    if (!m_pImpl)
        return Answer(refMsg, pEvent, 1);
    if (bOtherServer)
        DestroyClients();
    // Only empty slots are filled, so a repeated Connect to the same server keeps its clients and
    // the sign-in. If slot 1 was created but slot 0 failed, the answer is 1, and the next Connect
    // to that server retries slot 0 alone.
    for (int iSlot : {kMainSlot, kSecondSlot}) {
        if (m_pImpl->GetRestClient(iSlot) == 0) {
            const RestClientHandle hClient =
                tamrix_client_create(param.strHost.c_str(), param.iPort, param.bTls);
            m_pImpl->SetRestClient(hClient, iSlot);
        }
    }
    const bool bBoth = MainClient() != 0 && SecondClient() != 0;
    VTL_LOG("UserManager::Connect", 4, "connect %s:%d tls %d: %s", param.strHost.c_str(), param.iPort,
            param.bTls ? 1 : 0, bBoth ? "ok" : "failed");
    return Answer(refMsg, pEvent, bBoth ? 0 : 1);
}

int UserManager::HandleDisconnect(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    DestroyClients();
    return Answer(refMsg, pEvent, 0);
}

int UserManager::HandleLogout(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    int iResult = 1;
    {
        // The request must go out before ClearSignIn, while the main client still carries the
        // account's authentication and session.
        REST_EXCHANGE(smbAccount_Logout, x);
        iResult = x.Send(MainClient(), kLogoutTimeout);
    }
    // Signed out whatever the server said: the account's authentication and session go.
    ClearSignIn();
    PostStopPush();
    VTL_LOG("UserManager::Logout", 4, "logout result %d", iResult);
    // The caller gets the server's result, so a non-zero answer here still means the local sign-in
    // is gone.
    return Answer(refMsg, pEvent, iResult);
}

// Login runs in two stages on the main client: the account name with the password digest first,
// then the uuid and token from the answer for later requests. Any non-zero result from either the
// login or the configuration query ends the handler early with that result.
int UserManager::HandleLoginAccount(vtl::DRef<vtl::DMsg>& refMsg, UserManagerLoginAccountEvent* pEvent) {
    const RestClientHandle hMain = MainClient();
    {
        std::string strKey =
            ZRSecurity::Md5Digest(pEvent->strPassword.data(), static_cast<int>(pEvent->strPassword.size()));
        // The password leaves the event before anything else: every observer receives the answer.
        Wipe(pEvent->strPassword);
        // The prefix tells the kinds of user apart: account "demo" is sent as "account\demo" here,
        // and after success the user becomes "uuid\" plus the uuid.
        tamrix_client_set_auth(hMain, ("account\\" + pEvent->strAccount).c_str(), strKey.c_str());
        Wipe(strKey);
    }
    // The authentication of an account signed in earlier has just been replaced, so the flag drops
    // before the request. If the login fails it stays false, and SetPreLoginIdentity may then
    // overwrite what was set here.
    m_bSignedIn = false;

    REST_EXCHANGE(smbAccount_LoginAccount, x);
    const int iLogin = x.Send(hMain, pEvent->iTimeout);
    if (iLogin != 0) {
        VTL_LOG("UserManager::LoginAccount", 4, "login result %d", iLogin);
        return Answer(refMsg, pEvent, iLogin);
    }
    const tamrix_smbAccount_LoginAccountResponse& r = x.Response();
    // The reply numbers do not follow the order of the answer: refreshToken is text 2 but goes to
    // strReply3, while expireTime is text 3 and goes to strReply2. Clients read these fields by
    // position, so the pairs must stay as they are.
    pEvent->strToken = TextOf(r.token);
    pEvent->strReply3 = TextOf(r.refreshToken);
    pEvent->strReply2 = TextOf(r.expireTime);
    pEvent->strUserId = TextOf(r.userId);
    pEvent->strReply4 = TextOf(r.account);
    pEvent->strNickname = TextOf(r.nickname);
    pEvent->strReply1 = TextOf(r.email);
    pEvent->strSessionId = TextOf(r.sessionId);
    pEvent->strUrl = TextOf(r.avatarUrl);
    pEvent->strUuid = TextOf(r.uuid);

    // Session and token must be in place before QueryServerConfig, which sends on this same
    // client.
    tamrix_client_set_sessionid(hMain, pEvent->strSessionId.c_str());
    tamrix_client_set_auth(hMain, ("uuid\\" + pEvent->strUuid).c_str(), pEvent->strToken.c_str());
    m_bSignedIn = true;

    tamrix_client_set_client("web", m_stuConnectParam.strMac.c_str());
    tamrix_client_set_client_version(m_stuConnectParam.strClientVersion.c_str());
    tamrix_client_set_project("Base");
    ApplyClientSettings();

    const int iConfig = QueryServerConfig();
    if (iConfig != 0) {
        // The answer carries the failure and neither the media SDK nor the push client starts;
        // the account stays signed in at the REST library (session and authentication as the
        // login left them) until the next login, Logout or Disconnect.
        VTL_LOG("UserManager::LoginAccount", 4, "server configuration result %d", iConfig);
        return Answer(refMsg, pEvent, iConfig);
    }
    // The media SDK and the push start both take their values from m_stuServerConfig, so they have
    // to wait until the query has updated it.
    MediaModule::Process().InitOpenApi(m_stuServerConfig.strOpenHost, m_stuServerConfig.iOpenPort, "");
    PostStartPush();
    VTL_LOG("UserManager::LoginAccount", 4, "login result 0");
    return Answer(refMsg, pEvent, 0);
}

// Returns 1 when the exchange is not ready, otherwise the result of the send. Server entries are
// merged only on 0.
int UserManager::QueryServerConfig() {
    REST_EXCHANGE(smbClient_GetServerConfig, x);
    int iResult = 1;
    if (x.Ready()) {
        SetRequestText(x.Request().configVersion, "");
        iResult = x.Send(MainClient(), kServerConfigTimeout);
    }
    if (iResult == 0) {
        const free_buffer& list = x.Response().servers;
        // A null array or a count of 0 skips the loop and leaves the configuration as it was.
        const auto* pEntries = static_cast<const tamrix_smbClient_ServerEntry*>(list.data);
        for (int i = 0; pEntries && i < list.count; ++i)
            ApplyServerEntry(m_stuServerConfig, TextOf(pEntries[i].service), TextOf(pEntries[i].host),
                             pEntries[i].port);
    }
    // Runs after the server's entries so that the overrides from the connect record have the last
    // word, and also runs when the query failed.
    ApplyConnectOverrides(m_stuServerConfig, m_stuConnectParam);
    return iResult;
}

// The event gets its own heap copy of the start record, because info is a local that ends with
// this function.
int UserManager::PostStartPush() {
    const PushStartInfo_t info = MakePushStartInfo(m_stuServerConfig, m_stuConnectParam);
    return PostInternalEvent<InternalNotifyStartPushEvent>(
        MODULE_PUSH, InternalNotifyStartPushEvent::kTypeId,
        [&info](InternalNotifyStartPushEvent& e) { e.pStartInfo = new PushStartInfo_t(info); });
}

// The type id is the whole message, so there is nothing to fill in.
int UserManager::PostStopPush() {
    return PostInternalEvent<InternalNotifyStopPushEvent>(MODULE_PUSH, InternalNotifyStopPushEvent::kTypeId,
                                                          [](InternalNotifyStopPushEvent&) {});
}

int UserManager::PostLoadDevice() {
    return PostInternalEvent<InternalNotifyLoadDeviceEvent>(MODULE_DEVICE, InternalNotifyLoadDeviceEvent::kTypeId,
                                                            [](InternalNotifyLoadDeviceEvent&) {});
}

int UserManager::HandleGetImageValidCode(vtl::DRef<vtl::DMsg>& refMsg,
                                         UserManagerGetImageValidCodeEvent* pEvent) {
    // Must precede the send, since this request can come before any login. When an account is
    // signed in the call changes nothing.
    SetPreLoginIdentity();
    REST_EXCHANGE(smbAccount_GetImageCode, x);
    if (!x.Ready())
        return Answer(refMsg, pEvent, 1);
    x.Request().height = pEvent->iHeight;
    x.Request().width = pEvent->iWidth;
    const int iResult = x.Send(MainClient(), kImageCodeTimeout);
    // On failure the out fields keep the values they came with, so callers must look at the result
    // first.
    if (iResult == 0) {
        pEvent->strImageId = TextOf(x.Response().imageId);
        pEvent->strImageData = TextOf(x.Response().imageData);
        pEvent->iReply1 = x.Response().expireSeconds;
    }
    return Answer(refMsg, pEvent, iResult);
}

// Sets no identity itself and sends with whatever authentication the main client holds at that
// moment. The scene is fixed to "Login".
int UserManager::HandleVerifyImageValidCode(vtl::DRef<vtl::DMsg>& refMsg,
                                            UserManagerVerifyImageValidCodeEvent* pEvent) {
    REST_EXCHANGE(smbAccount_CheckImageCode, x);
    if (!x.Ready())
        return Answer(refMsg, pEvent, 1);
    SetRequestText(x.Request().imageId, pEvent->strImageId);
    SetRequestText(x.Request().scene, "Login");
    SetRequestText(x.Request().code, pEvent->strCode);
    return Answer(refMsg, pEvent, x.Send(MainClient(), kImageCodeTimeout));
}

int UserManager::HandleGetLoginQRCode(vtl::DRef<vtl::DMsg>& refMsg, UserManagerGetLoginQRCodeEvent* pEvent) {
    REST_EXCHANGE(smbAccount_GetLoginQRCode, x);
    if (!x.Ready())
        return Answer(refMsg, pEvent, 1);
    SetRequestText(x.Request().qrType, pEvent->strArg1);
    SetRequestText(x.Request().clientId, pEvent->strArg2);
    const int iResult = x.Send(MainClient(), pEvent->iTimeout);
    if (iResult == 0) {
        // The two texts are crossed: qrId, the first in the answer, lands in strReply2. That is
        // the value HandleCheckLoginQRCode expects in strArg1.
        pEvent->strReply1 = TextOf(x.Response().qrContent);
        pEvent->strReply2 = TextOf(x.Response().qrId);
    }
    return Answer(refMsg, pEvent, iResult);
}

// Only reports the state of the code. The token and session id are copied into the event but not
// set on the client, and m_bSignedIn does not change.
int UserManager::HandleCheckLoginQRCode(vtl::DRef<vtl::DMsg>& refMsg,
                                        UserManagerCheckLoginQRCodeEvent* pEvent) {
    REST_EXCHANGE(smbAccount_CheckLoginQRCode, x);
    if (!x.Ready())
        return Answer(refMsg, pEvent, 1);
    SetRequestText(x.Request().qrId, pEvent->strArg1);
    const int iResult = x.Send(MainClient(), pEvent->iTimeout);
    if (iResult == 0) {
        const tamrix_smbAccount_CheckLoginQRCodeResponse& r = x.Response();
        pEvent->strReply1 = TextOf(r.nickname);   // text 3
        pEvent->strReply2 = TextOf(r.token);      // text 5
        pEvent->strReply3 = TextOf(r.qrStatus);   // text 1
        pEvent->strReply4 = TextOf(r.uuid);       // text 4
        pEvent->strReply5 = TextOf(r.userId);     // text 2
        pEvent->strReply6 = TextOf(r.sessionId);  // text 6
    }
    return Answer(refMsg, pEvent, iResult);
}

}  // namespace ZRLogic
