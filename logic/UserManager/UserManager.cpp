/*
 * Turns the public calls into events on the bus and routes them to their handlers. The caller's
 * thread copies its arguments into an event and gets back a sequence number, or -1 when nothing
 * was posted; the bus worker later passes the event to OnRequest, which picks the handler by type
 * id, and the result travels back in that same event. GetCorpSdkParam and a flush of usage reports
 * do their work directly on the caller's thread. The tally of pass-through requests is shared by
 * both sides.
 */
#include "UserManager/UserManager.h"

#include <tamrix/tamrix.h>
#include <vtl/DPrintLog.h>
#include <vtl/DTime.h>

#include <utility>

#include "UserManager/TransmitPolicy.h"
#include "UserManagerEvents.h"
#include "VideoPlayer/MediaModule.h"

namespace ZRLogic {

namespace {

// A text that must not be null but is handed on as "" when it is.
std::string Text(const char* sz) {
    return sz ? std::string(sz) : std::string();
}

}  // namespace

UserManager::UserManager(ZRLogicImpl* pImpl, int iModuleId) : ZRLogicBase<IUserManager>(pImpl, iModuleId) {}

// The REST clients are destroyed by UnInit, so that has to run first.
UserManager::~UserManager() = default;

int UserManager::Init() {
    return 0;
}

// Needs the bus to have stopped, since a handler still running could be using the clients
// destroyed here.
int UserManager::UnInit() {
    DestroyClients();
    MediaModule::Process().UninitOpenApi();
    return 0;
}

// ---- operations (caller's thread) ----

int UserManager::Connect(const ConnectParam_t* pParam) {
    // A refused argument gives the same -1 as a failed post, so the caller cannot tell the two
    // apart.
    if (!pParam)
        return -1;
    // The event gets its own copy of the block, because the bus thread reads it after this call
    // has returned and the caller may have dropped it by then.
    return Post<UserManagerConnectEvent>(
        [pParam](UserManagerConnectEvent& e) { e.pConnectParam = new ConnectParam_t(*pParam); });
}

int UserManager::Disconnect() {
    return PostPlain<UserManagerDisconnectEvent>();
}

// The event is accepted by OnRequest but gets no answer, so a caller must not wait for one.
// LoginAccount is the sign-in that has a handler.
int UserManager::Login(const char* szArg1, const char* szArg2) {
    // Assigning a null pointer to a std::string is undefined, so null is turned away before the
    // fill function runs.
    if (!szArg1 || !szArg2)
        return -1;
    return Post<UserManagerLoginEvent>([&](UserManagerLoginEvent& e) {
        e.strArg1 = szArg1;
        e.strArg2 = szArg2;
    });
}

int UserManager::Logout() {
    // The sign-out is posted first because its own sequence number is the line. If a page's
    // request got 41 and the sign-out 42, CutBefore(42) ends request 41, while a request numbered
    // 43 is left alone. A sign-out that could not be posted returns -1, which is no sequence
    // number, and so must not cut anything.
    const int iSeq = PostPlain<UserManagerLogoutEvent>();
    // The pages' pass-through requests end with the session: those posted before the sign-out
    // are answered with a failure at once, the one in flight stops, so the sign-out does not
    // wait for them.
    if (iSeq != -1)
        m_transmitWaiting.CutBefore(iSeq);
    return iSeq;
}

// HandleTransmitInfo asks this before sending and again after a failure, and the REST call asks it
// while the request is in flight. It therefore has to stay quick and free of bus-thread state.
bool UserManager::IsTransmitCut(int iSeq) const {
    return m_transmitWaiting.IsCut(iSeq) || (m_pImpl && m_pImpl->IsEnding());
}

// The modify operations from here to ModifyCountry are posted and accepted without an answer.
// ModifyUserIcon, further down, is the one that changes the avatar on the server.
int UserManager::ModifyPassword(const char* szOldPassword, const char* szNewPassword) {
    if (!szOldPassword || !szNewPassword)
        return -1;
    return Post<UserManagerModifyPasswordEvent>([&](UserManagerModifyPasswordEvent& e) {
        e.strOldPassword = szOldPassword;
        e.strNewPassword = szNewPassword;
    });
}

int UserManager::ModifyNickname(const char* szNickname) {
    if (!szNickname)
        return -1;
    return Post<UserManagerModifyNicknameEvent>(
        [&](UserManagerModifyNicknameEvent& e) { e.strNickname = szNickname; });
}

int UserManager::ModifyAvatar(const char* szImagePath) {
    if (!szImagePath)
        return -1;
    return Post<UserManagerModifyAvatarEvent>(
        [&](UserManagerModifyAvatarEvent& e) { e.strImagePath = szImagePath; });
}

int UserManager::ModifyCountry(const char* szCountry) {
    if (!szCountry)
        return -1;
    return Post<UserManagerModifyCountryEvent>(
        [&](UserManagerModifyCountryEvent& e) { e.strCountry = szCountry; });
}

// Accepted without an answer; GetLatestVersion is the call whose handler asks the server about a
// version.
int UserManager::QueryUpgradeInfo(bool bBeforeLogin) {
    return Post<UserManagerQueryUpgradeInfoEvent>(
        [&](UserManagerQueryUpgradeInfoEvent& e) { e.bBeforeLogin = bBeforeLogin; });
}

int UserManager::AcceptFriend(int64_t iMsgId, bool bAccept) {
    return Post<UserManagerAcceptFriendEvent>([&](UserManagerAcceptFriendEvent& e) {
        e.iMsgId = iMsgId;
        e.bAccept = bAccept;
    });
}

// The handler passes the friend's id on to the device manager and answers 0; it makes no REST call
// itself.
int UserManager::DelFriend(int64_t iFriendId) {
    return Post<UserManagerDelFriendEvent>([&](UserManagerDelFriendEvent& e) { e.iFriendId = iFriendId; });
}

int UserManager::GetAdvertisement() {
    return PostPlain<UserManagerGetAdvertisementEvent>();
}

// Like GetAdvertisement, this is accepted on the bus and not answered, so the sequence number
// shows only that it was posted.
int UserManager::OperateAdvertisement(int64_t iAdvertisementId, int iOperateType) {
    return Post<UserManagerOperateAdvertisementEvent>([&](UserManagerOperateAdvertisementEvent& e) {
        e.iAdvertisementId = iAdvertisementId;
        e.iOperateType = iOperateType;
    });
}

int UserManager::GetImageValidCode(int iWidth, int iHeight) {
    return Post<UserManagerGetImageValidCodeEvent>([&](UserManagerGetImageValidCodeEvent& e) {
        e.iWidth = iWidth;
        e.iHeight = iHeight;
    });
}

int UserManager::VerifyImageValidCode(const char* szImageId, const char* szCode) {
    if (!szImageId || !szCode)
        return -1;
    return Post<UserManagerVerifyImageValidCodeEvent>([&](UserManagerVerifyImageValidCodeEvent& e) {
        e.strImageId = szImageId;
        e.strCode = szCode;
    });
}

// An empty text is accepted while a null one is refused; both arguments have to be given.
int UserManager::Suggest(const char* szContent, const char* szContact) {
    if (!szContent || !szContact)
        return -1;
    return Post<UserManagerSuggestEvent>([&](UserManagerSuggestEvent& e) {
        e.strContent = szContent;
        e.strContact = szContact;
    });
}

int UserManager::GetEncryptPermission() {
    return PostPlain<UserManagerGetEncryptPermissionEvent>();
}

int UserManager::SetEncryptPermission(bool bPermission) {
    return Post<UserManagerSetEncryptPermissionEvent>(
        [&](UserManagerSetEncryptPermissionEvent& e) { e.bPermission = bPermission; });
}

int UserManager::GetSignDomain() {
    return PostPlain<UserManagerGetSignDomainEvent>();
}

int UserManager::GetPushMessageDetail(int64_t iMsgId) {
    return Post<UserManagerGetPushMessageDetail>(
        [&](UserManagerGetPushMessageDetail& e) { e.iMsgId = iMsgId; });
}

// Buffers one usage report, and posts the buffer as a batch once it holds kLogReportBatch entries.
// The return value is therefore 0 for a report that was just buffered, a sequence number for the
// one that completes a batch, and -1 on failure. The buffer has no lock, so calls must come from
// one thread.
int UserManager::SetLogReportInfo(LogReportInfo_t stuInfo) {
    // A flush carries no report of its own: the other fields of stuInfo are ignored. The batch is
    // handed over here on the caller's thread, without an event, so no answer follows.
    if (stuInfo.bFlush) {
        if (!m_lstLogReport.empty()) {
            UploadLogReport(m_lstLogReport);
            m_lstLogReport.clear();
        }
        return 0;
    }
    LogReportItem_t item;
    item.strName = std::move(stuInfo.strName);
    item.strValue = std::move(stuInfo.strValue);
    item.lBeginTime = stuInfo.lBeginTime;
    item.lEndTime = stuInfo.lEndTime;
    // One missing time replaces both, so that the pair stays consistent: a begin of 5000 with an
    // end of 0 becomes now and now, a span of zero, and the 5000 is dropped.
    if (item.lBeginTime == 0 || item.lEndTime == 0) {
        const int64_t lNow = static_cast<int64_t>(vtl::DTime::Now());
        item.lBeginTime = lNow;
        item.lEndTime = lNow;
    }
    item.strExtra1 = std::move(stuInfo.strExtra1);
    item.strExtra2 = std::move(stuInfo.strExtra2);
    m_lstLogReport.push_back(std::move(item));
    // With nine reports buffered the next one makes ten, and the batch goes out. The test is on
    // the size reached, not on equality, because a batch held back below keeps growing: the next
    // try may then carry eleven.
    if (m_lstLogReport.size() < kLogReportBatch)
        return 0;
    // Checked before the swap, since after it the reports are no longer in the member and could
    // not be kept.
    if (!m_pImpl || !m_pMsgBus)
        return -1;  // stays buffered; the next report tries again
    std::list<LogReportItem_t> lstBatch;
    // The swap leaves the member empty before the post, so the next report starts a new batch
    // whatever the post returns.
    lstBatch.swap(m_lstLogReport);
    // When the manager is not registered the batch is lost, as the answer road would be.
    return Post<UserManagerSetLogReportInfo>(
        [&lstBatch](UserManagerSetLogReportInfo& e) { e.lstLogReport = std::move(lstBatch); });
}

int UserManager::GetH5Pages() {
    return PostPlain<UserManagerGetH5PagesEvent>();
}

// Checks, sizes, counts in and posts one pass-through request. The steps depend on their order:
// the policy check comes before anything is copied, and the size is taken while the texts are
// still in the local strings. Each successful Take must be matched by one Give, either here when
// the post fails or in HandleTransmitInfo.
int UserManager::TransmitInfo(bool bSaas, const char* szDefinedData, const char* szProtocol,
                              const char* szApiName, const char* szRequest, int iTimeout) {
    if (!szProtocol || !szApiName || !szRequest)
        return -1;
    // Embedded pages may only reach the pass-through APIs that are allowed.
    if (!TransmitPolicy::IsAllowed(szProtocol, szApiName))
        return -1;
    // The defined data is the one text that may be null; it becomes "" and adds nothing to the
    // size.
    std::string strDefinedData = Text(szDefinedData);
    std::string strProtocol = szProtocol;
    std::string strApiName = szApiName;
    std::string strRequest = szRequest;
    // Counted in before the post (the answer may come first), out by the handler.
    const size_t uBytes = TransmitWaiting::BytesOf(strDefinedData, strProtocol, strApiName, strRequest);
    // For texts of 0, 10, 20 and 100 bytes the size is 512 + 130 = 642. Take has logged the reason
    // when it refuses.
    if (!m_transmitWaiting.Take(uBytes))
        return -1;
    // The fill function moves the texts out of the locals, so after this call they can no longer
    // be used to work out the size.
    const int iSeq = Post<UserManagerTransmitInfoEvent>([&](UserManagerTransmitInfoEvent& e) {
        e.bSaas = bSaas;
        e.strDefinedData = std::move(strDefinedData);
        e.strProtocol = std::move(strProtocol);
        e.strApiName = std::move(strApiName);
        e.strRequest = std::move(strRequest);
        // The page chooses the timeout, and one request holds up the bus worker while it runs, so
        // the value goes through the policy first.
        e.iTimeout = TransmitPolicy::ClampTimeout(iTimeout);
    });
    // No handler will run for a request that was not posted, so its bytes are given back here;
    // otherwise the room would stay lost for later requests.
    if (iSeq == -1)
        m_transmitWaiting.Give(uBytes);
    return iSeq;
}

// Unlike Login, null arguments are let through as "", so the request is posted and the handler
// sees empty texts.
int UserManager::GetLoginQRCode(const char* szArg1, const char* szArg2) {
    return Post<UserManagerGetLoginQRCodeEvent>([&](UserManagerGetLoginQRCodeEvent& e) {
        e.strArg1 = Text(szArg1);
        e.strArg2 = Text(szArg2);
    });
}

int UserManager::CheckLoginQRCode(const char* szArg1) {
    return Post<UserManagerCheckLoginQRCodeEvent>(
        [&](UserManagerCheckLoginQRCodeEvent& e) { e.strArg1 = Text(szArg1); });
}

// szReserved ends up in strArg1. Nulls become "", which leaves it to the handler to deal with a
// missing account or password.
int UserManager::LoginAccount(const char* szReserved, const char* szAccount, const char* szPassword) {
    return Post<UserManagerLoginAccountEvent>([&](UserManagerLoginAccountEvent& e) {
        e.strArg1 = Text(szReserved);
        e.strAccount = Text(szAccount);
        e.strPassword = Text(szPassword);
    });
}

// Takes a local file path. The handler uploads the file and then sets the resulting URL as the
// avatar, so the file must still exist when the event is handled, not just during this call.
int UserManager::ModifyUserIcon(const char* szFilePath) {
    return Post<UserManagerModifyUserIconEvent>(
        [&](UserManagerModifyUserIconEvent& e) { e.strFilePath = Text(szFilePath); });
}

int UserManager::GetTempOSSKey() {
    return PostPlain<UserManagerGetTempOSSKeyEvent>();
}

int UserManager::GetBannerList() {
    return PostPlain<UserManagerGetBannerListEvent>();
}

// With bBeforeLogin set, the handler puts the pre-login identity on the main client before it
// asks.
int UserManager::GetLatestVersion(bool bBeforeLogin) {
    return Post<UserManagerGetLatestVersionEvent>(
        [&](UserManagerGetLatestVersionEvent& e) { e.bBeforeLogin = bBeforeLogin; });
}

int UserManager::GetCoreMiniAppList(const char* szUuid) {
    return Post<UserManagerGetCoreMiniAppListEvent>(
        [&](UserManagerGetCoreMiniAppListEvent& e) { e.strUuid = Text(szUuid); });
}

// Read directly, without an event, so the value is returned at once; "" when there is no library
// object.
std::string UserManager::GetCorpSdkParam() {
    return m_pImpl ? m_pImpl->GetCurCorpSdkParam() : std::string();
}

// Takes no organisation: the handler uses the one that is current when it runs, which may differ
// from the one at the time of the call.
int UserManager::RefreshMiniAppList() {
    return PostPlain<UserManagerRefreshMiniAppListEvent>();
}

// ---- bus thread ----

int UserManager::OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    if (!pEvent)
        return -1;
    switch (pEvent->iType) {
        case UserManagerConnectEvent::kTypeId:
            return HandleConnect(refMsg, static_cast<UserManagerConnectEvent*>(pEvent));
        case UserManagerDisconnectEvent::kTypeId:
            // Disconnect and sign-out carry no data of their own, so their handlers take the plain
            // base event.
            return HandleDisconnect(refMsg, pEvent);
        case UserManagerLogoutEvent::kTypeId:
            return HandleLogout(refMsg, pEvent);
        case UserManagerDelFriendEvent::kTypeId:
            return HandleDelFriend(refMsg, static_cast<UserManagerDelFriendEvent*>(pEvent));
        case UserManagerGetImageValidCodeEvent::kTypeId:
            return HandleGetImageValidCode(refMsg, static_cast<UserManagerGetImageValidCodeEvent*>(pEvent));
        case UserManagerVerifyImageValidCodeEvent::kTypeId:
            return HandleVerifyImageValidCode(refMsg,
                                              static_cast<UserManagerVerifyImageValidCodeEvent*>(pEvent));
        case UserManagerSetLogReportInfo::kTypeId:
            return HandleSetLogReportInfo(refMsg, static_cast<UserManagerSetLogReportInfo*>(pEvent));
        case UserManagerTransmitInfoEvent::kTypeId:
            return HandleTransmitInfo(refMsg, static_cast<UserManagerTransmitInfoEvent*>(pEvent));
        case UserManagerGetLoginQRCodeEvent::kTypeId:
            return HandleGetLoginQRCode(refMsg, static_cast<UserManagerGetLoginQRCodeEvent*>(pEvent));
        case UserManagerCheckLoginQRCodeEvent::kTypeId:
            return HandleCheckLoginQRCode(refMsg, static_cast<UserManagerCheckLoginQRCodeEvent*>(pEvent));
        case UserManagerLoginAccountEvent::kTypeId:
            return HandleLoginAccount(refMsg, static_cast<UserManagerLoginAccountEvent*>(pEvent));
        case UserManagerModifyUserIconEvent::kTypeId:
            return HandleModifyUserIcon(refMsg, static_cast<UserManagerModifyUserIconEvent*>(pEvent));
        case UserManagerGetTempOSSKeyEvent::kTypeId:
            return HandleGetTempOSSKey(refMsg, pEvent);
        case UserManagerGetBannerListEvent::kTypeId:
            return HandleGetBannerList(refMsg, static_cast<UserManagerGetBannerListEvent*>(pEvent));
        case UserManagerGetLatestVersionEvent::kTypeId:
            return HandleGetLatestVersion(refMsg, static_cast<UserManagerGetLatestVersionEvent*>(pEvent));
        case UserManagerGetCoreMiniAppListEvent::kTypeId:
            return HandleGetCoreMiniAppList(refMsg, static_cast<UserManagerGetCoreMiniAppListEvent*>(pEvent));
        case UserManagerRefreshMiniAppListEvent::kTypeId:
            return HandleRefreshMiniAppList(refMsg, static_cast<UserManagerRefreshMiniAppListEvent*>(pEvent));
        // These ids are listed so that they do not reach the default branch. Returning 0 without
        // calling Answer means the caller gets no reply for its sequence number.
        case UserManagerLoginEvent::kTypeId:
        case UserManagerModifyPasswordEvent::kTypeId:
        case UserManagerModifyNicknameEvent::kTypeId:
        case UserManagerModifyAvatarEvent::kTypeId:
        case UserManagerModifyCountryEvent::kTypeId:
        case UserManagerQueryUpgradeInfoEvent::kTypeId:
        case UserManagerAcceptFriendEvent::kTypeId:
        case UserManagerGetAdvertisementEvent::kTypeId:
        case UserManagerOperateAdvertisementEvent::kTypeId:
        case UserManagerSuggestEvent::kTypeId:
        case UserManagerGetEncryptPermissionEvent::kTypeId:
        case UserManagerSetEncryptPermissionEvent::kTypeId:
        case UserManagerGetSignDomainEvent::kTypeId:
        case UserManagerGetPushMessageDetail::kTypeId:
        case UserManagerGetH5PagesEvent::kTypeId:
            return 0;  // accepted, never answered
        default:
            return ZRLogicBase<IUserManager>::OnRequest(refMsg, pEvent);
    }
}

// The result is written before the event is handed back, since the receiver reads it from there.
int UserManager::Answer(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent, int iResult) {
    pEvent->iResult = iResult;
    return AnswerRequest(refMsg, pEvent);
}

}  // namespace ZRLogic
