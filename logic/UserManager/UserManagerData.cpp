// The user manager's account, organisation and client data handlers (bus thread).
#include <tamrix/tamrix.h>
#include <vtl/DPrintLog.h>

#include <atomic>
#include <string>

#include "InternalEvents.h"
#include "PageBounds.h"
#include "UserManager/RestExchange.h"
#include "UserManager/UserDataMapping.h"
#include "UserManager/UserManager.h"
#include "UserManagerEvents.h"

namespace ZRLogic {

// Reached from two threads: the bus worker through HandleSetLogReportInfo, and the caller of
// SetLogReportInfo on a flush. Code added here must cope with both. The 0 becomes the result of a
// batch's answer, while the flush ignores it.
int UserManager::UploadLogReport(const std::list<LogReportItem_t>& /*lstBatch*/) {
    // The reports are not sent anywhere; the batch is dropped after the answer.
    return 0;
}

int UserManager::PostDelFriend(int64_t iFriendId) {
    return PostInternalEvent<InternalNotifyDelFriendEvent>(
        MODULE_DEVICE, InternalNotifyDelFriendEvent::kTypeId,
        [iFriendId](InternalNotifyDelFriendEvent& e) { e.iFriendId = iFriendId; });
}

int UserManager::HandleDelFriend(vtl::DRef<vtl::DMsg>& refMsg, UserManagerDelFriendEvent* pEvent) {
    // The returned sequence number is dropped, so the answer is 0 even when the device manager has
    // no handler for the event.
    PostDelFriend(pEvent->iFriendId);
    return Answer(refMsg, pEvent, 0);
}

int UserManager::HandleSetLogReportInfo(vtl::DRef<vtl::DMsg>& refMsg, UserManagerSetLogReportInfo* pEvent) {
    return Answer(refMsg, pEvent, UploadLogReport(pEvent->lstLogReport));
}

namespace {

// What the REST call of a pass-through request asks whether to end.
struct TransmitAbort {
    const UserManager* pManager;
    int iSeq;
    // IsTransmitCut is private, so the free function below could not name it. HandleTransmitInfo,
    // a member, takes its address and passes it in here.
    bool (UserManager::*pfnIsCut)(int) const;
};

// The REST call's abort check: 1 ends the request, 0 lets it go on. pContext must be a
// TransmitAbort that lives until Send returns; the handler keeps it on its stack.
int AskTransmitAbort(void* pContext) {
    const auto* p = static_cast<const TransmitAbort*>(pContext);
    return (p->pManager->*(p->pfnIsCut))(p->iSeq) ? 1 : 0;
}

// Sends one pass-through request and copies the answer's status, code and text into the event,
// whatever the result.
template <class TExchange>
int SendTransmit(TExchange& x, UserManagerTransmitInfoEvent* pEvent, tamrix_client_handle hClient, bool bNewCodes,
                 TransmitAbort* pAbort) {
    // Without a usable exchange the result is 1, and the answer fields of the event are left as
    // they were.
    if (!x.Ready())
        return 1;
    SetRequestText(x.Request().protocol, pEvent->strProtocol);
    SetRequestText(x.Request().apiName, pEvent->strApiName);
    SetRequestText(x.Request().request, pEvent->strRequest);
    const int iResult = x.Send(hClient, pEvent->iTimeout, bNewCodes, &AskTransmitAbort, pAbort);
    // Copied before the result is looked at, so that a page also gets the HTTP status and code of
    // a failed request.
    pEvent->iHttpCode = x.Response().header.http_status;
    pEvent->iCode = x.Response().header.code;
    // A copy is needed because the exchange that owns the response ends with the caller's branch,
    // before the event is answered.
    pEvent->strResponse = TextOf(x.Response().response);
    return iResult;
}

}  // namespace

// Runs one pass-through request on the bus worker, or fails it unsent when a sign-out has
// overtaken it. As requests run one at a time, a long one delays those behind it, which is why the
// cut is checked both before and during the send.
int UserManager::HandleTransmitInfo(vtl::DRef<vtl::DMsg>& refMsg, UserManagerTransmitInfoEvent* pEvent) {
    // The request leaves the waiting ones once it is answered, whatever the answer.
    struct Answered {
        // The size is worked out again from the event's texts and has to equal what TransmitInfo
        // took, so the texts must not change before this point. It is stored up front because the
        // destructor runs after the answer, on each way out of the handler.
        TransmitWaiting& waiting;
        size_t uBytes;
        ~Answered() { waiting.Give(uBytes); }
    } answered{m_transmitWaiting, TransmitWaiting::BytesOf(pEvent->strDefinedData, pEvent->strProtocol,
                                                           pEvent->strApiName, pEvent->strRequest)};
    if (IsTransmitCut(pEvent->iSeq)) {
        // Signed out (or the library ends) since the page asked: a failure, nothing sent.
        VTL_LOG("ZRLogic::UserManager::TransmitInfo", 4,
                "pass-through request %d not sent: signed out, or the library ends", pEvent->iSeq);
        // Cleared so that the page cannot take leftover values for a reply from the server.
        pEvent->iHttpCode = 0;
        pEvent->iCode = 0;
        pEvent->strResponse.clear();
        return Answer(refMsg, pEvent, 1);
    }
    TransmitAbort abort{this, pEvent->iSeq, &UserManager::IsTransmitCut};
    int iResult = 1;
    // The two kinds go to different servers' clients: SaaS requests through the main client, the
    // others through the second one.
    if (pEvent->bSaas) {
        REST_EXCHANGE(SaasTransparent, x);
        iResult = SendTransmit(x, pEvent, MainClient(), true, &abort);
    } else {
        REST_EXCHANGE(CivilTransparent, x);
        iResult = SendTransmit(x, pEvent, SecondClient(), false, &abort);
    }
    // A result of 0 means the reply arrived before the cut took effect, so it is passed on as a
    // success and not logged as cut.
    if (iResult != 0 && IsTransmitCut(pEvent->iSeq))
        VTL_LOG("ZRLogic::UserManager::TransmitInfo", 4,
                "pass-through request %d cut: signed out, or the library ends", pEvent->iSeq);
    return Answer(refMsg, pEvent, iResult);
}

// Three REST calls in a row, each fed by the one before: an upload token, the file upload, which
// yields a URL, and the account change that sets this URL. The first failure is answered with its
// own result and the later steps are skipped, so the avatar is changed last or not at all.
int UserManager::HandleModifyUserIcon(vtl::DRef<vtl::DMsg>& refMsg, UserManagerModifyUserIconEvent* pEvent) {
    std::string strToken;
    {
        // The braces end this exchange before the next begins; the token outlives it as a copy in
        // strToken.
        REST_EXCHANGE(smbFile_TempFileUploadToken, x);
        if (!x.Ready())
            return Answer(refMsg, pEvent, 1);
        // One token, for the single file sent below.
        x.Request().count = 1;
        SetRequestText(x.Request().fileType, "ICON");
        const int iResult = x.Send(MainClient(), pEvent->iTimeout);
        if (iResult != 0)
            return Answer(refMsg, pEvent, iResult);
        strToken = TextOf(x.Response().uploadToken);
    }
    std::string strFileUrl;
    {
        REST_EXCHANGE(smbFile_UploadFile, x);
        if (!x.Ready())
            return Answer(refMsg, pEvent, 1);
        SetRequestText(x.Request().uploadToken, strToken);
        SetRequestText(x.Request().filePath, pEvent->strFilePath);
        const int iResult = x.Send(MainClient(), pEvent->iTimeout);
        if (iResult != 0)
            return Answer(refMsg, pEvent, iResult);
        strFileUrl = TextOf(x.Response().fileUrl);
    }
    // No braces here: the exchange stays alive until its result has been answered.
    REST_EXCHANGE(smbAccount_ModifyUserInfo, x);
    if (!x.Ready())
        return Answer(refMsg, pEvent, 1);
    SetRequestText(x.Request().avatarUrl, strFileUrl);
    return Answer(refMsg, pEvent, x.Send(MainClient(), pEvent->iTimeout));
}

int UserManager::HandleGetTempOSSKey(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    // Answer would overwrite the result, so the event is handed back directly.
    return AnswerRequest(refMsg, pEvent);  // result stays at its initial 1
}

int UserManager::HandleGetBannerList(vtl::DRef<vtl::DMsg>& refMsg, UserManagerGetBannerListEvent* pEvent) {
    REST_EXCHANGE(smbClient_BannerList, x);
    const int iResult = x.Send(MainClient(), pEvent->iTimeout);
    if (iResult == 0) {
        const free_buffer& list = x.Response().banners;
        const auto* pEntries = static_cast<const tamrix_smbClient_BannerEntry*>(list.data);
        // Null data counts as an empty list, whatever count says, and the request still succeeds
        // with no banners.
        const int n = pEntries ? PageBounds::Kept(list.count, PageBounds::kMaxBanners, "UserManager: banners") : 0;
        for (int i = 0; i < n; ++i)
            pEvent->vecBanner.push_back(BannerFromEntry(pEntries[i]));
    }
    return Answer(refMsg, pEvent, iResult);
}

int UserManager::HandleGetLatestVersion(vtl::DRef<vtl::DMsg>& refMsg,
                                        UserManagerGetLatestVersionEvent* pEvent) {
    // Has to come before the exchange is sent, because the identity is a setting of the shared
    // main client and not part of this request.
    if (pEvent->bBeforeLogin)
        SetPreLoginIdentity();
    REST_EXCHANGE(smbClient_LatestVersion, x);
    if (!x.Ready())
        return Answer(refMsg, pEvent, 1);
    SetRequestText(x.Request().clientType, "PC");
    const int iResult = x.Send(MainClient(), pEvent->iTimeout);
    if (iResult == 0) {
        const tamrix_smbClient_LatestVersionResponse& r = x.Response();
        pEvent->strNewVersion = TextOf(r.version);
        pEvent->strDetail = TextOf(r.detail);
        pEvent->strUrl = TextOf(r.url);
        // The flag is handed on as text: 0 gives "false", and other values such as 1 or 2 give
        // "true".
        pEvent->strForce = r.force != 0 ? "true" : "false";
        pEvent->strSha256 = TextOf(r.sha256);
        pEvent->strSignature = TextOf(r.signature);
    }
    return Answer(refMsg, pEvent, iResult);
}

// The organisations come with their mini apps nested inside, so one call fills both levels; a
// failed call adds nothing to vecCorpInfo.
int UserManager::HandleGetCoreMiniAppList(vtl::DRef<vtl::DMsg>& refMsg,
                                          UserManagerGetCoreMiniAppListEvent* pEvent) {
    REST_EXCHANGE(smbCorp_CorpMiniAppList, x);
    const int iResult = x.Send(MainClient(), pEvent->iTimeout);
    if (iResult == 0) {
        const free_buffer& list = x.Response().corps;
        const auto* pEntries = static_cast<const tamrix_smbCorp_CorpEntry*>(list.data);
        const int n = pEntries ? PageBounds::Kept(list.count, PageBounds::kMaxCorps, "UserManager: organisations") : 0;
        for (int i = 0; i < n; ++i)
            pEvent->vecCorpInfo.push_back(CorpFromEntry(pEntries[i]));
    }
    return Answer(refMsg, pEvent, iResult);
}

int UserManager::HandleRefreshMiniAppList(vtl::DRef<vtl::DMsg>& refMsg,
                                          UserManagerRefreshMiniAppListEvent* pEvent) {
    REST_EXCHANGE(smbCorp_CorpInfo, x);
    // The library object supplies the organisation's id, so without it there is nothing to ask for
    // and the answer is 1.
    if (!x.Ready() || !m_pImpl)
        return Answer(refMsg, pEvent, 1);
    SetRequestText(x.Request().corpId, m_pImpl->GetCurCorpId());
    const int iResult = x.Send(MainClient(), pEvent->iTimeout);
    if (iResult == 0) {
        const tamrix_smbCorp_CorpInfoResponse& r = x.Response();
        pEvent->strCorpId = m_pImpl->GetCurCorpId();
        pEvent->strCorpIcon = TextOf(r.corpIcon);
        pEvent->strCorpName = TextOf(r.corpName);
        pEvent->strSdkParam = TextOf(r.sdkParam);
        // Replaces the event's list as a whole. The refreshed data leaves in the event; this
        // handler does not write it back to the library object.
        pEvent->vecMiniApp = MiniAppsFromList(r.miniApps);
    }
    return Answer(refMsg, pEvent, iResult);
}

}  // namespace ZRLogic
