#pragma once
// The user manager, module 1 of the library: creates the two REST clients (slot 1 the main
// client, slot 0 the second one), signs an account in and out, and serves the account,
// organisation and client data requests. Created, registered on the bus and initialised by
// ZRLogicImpl::GetLogicMdl; un-initialised and released by ZRLogicImpl::UnInit.
//
// Threads: the operations of IUserManager any thread (they only post), except
// SetLogReportInfo (one caller thread; the report buffer has no lock) and GetCorpSdkParam
// (any). Init/UnInit the thread that creates or removes the manager (UnInit after the bus
// stopped). Every request handler runs on the bus worker thread, one at a time; the REST
// client settings, the authentication and session changes and the media SDK start are made
// there only.
#include <atomic>
#include <list>
#include <string>

#include "UserManager/IUserManager.h"
#include "UserManager/ServerConfig.h"
#include "UserManager/TransmitWaiting.h"
#include "ZRLogicBase.h"
#include "ZRLogicRecords.h"

namespace ZRLogic {

class UserManagerConnectEvent;
class UserManagerLoginAccountEvent;
class UserManagerGetImageValidCodeEvent;
class UserManagerVerifyImageValidCodeEvent;
class UserManagerGetLoginQRCodeEvent;
class UserManagerCheckLoginQRCodeEvent;
class UserManagerTransmitInfoEvent;
class UserManagerModifyUserIconEvent;
class UserManagerGetBannerListEvent;
class UserManagerGetLatestVersionEvent;
class UserManagerGetCoreMiniAppListEvent;
class UserManagerRefreshMiniAppListEvent;
class UserManagerDelFriendEvent;
class UserManagerSetLogReportInfo;

class UserManager : public ZRLogicBase<IUserManager> {
public:
    // Usage reports per batch.
    static constexpr size_t kLogReportBatch = 10;
    // Seconds: the logout call and the server configuration.
    static constexpr int kLogoutTimeout = 1;
    static constexpr int kServerConfigTimeout = 10;
    static constexpr int kImageCodeTimeout = 10;

    UserManager(ZRLogicImpl* pImpl, int iModuleId);
    ~UserManager() override;

    int Init() override;
    int UnInit() override;

    // IUserManager, in slot order.
    int Connect(const ConnectParam_t* pParam) override;
    int Disconnect() override;
    int Login(const char* szArg1, const char* szArg2) override;
    int Logout() override;
    int ModifyPassword(const char* szOldPassword, const char* szNewPassword) override;
    int ModifyNickname(const char* szNickname) override;
    int ModifyAvatar(const char* szImagePath) override;
    int ModifyCountry(const char* szCountry) override;
    int QueryUpgradeInfo(bool bBeforeLogin) override;
    int AcceptFriend(int64_t iMsgId, bool bAccept) override;
    int DelFriend(int64_t iFriendId) override;
    int GetAdvertisement() override;
    int OperateAdvertisement(int64_t iAdvertisementId, int iOperateType) override;
    int GetImageValidCode(int iWidth, int iHeight) override;
    int VerifyImageValidCode(const char* szImageId, const char* szCode) override;
    int Suggest(const char* szContent, const char* szContact) override;
    int GetEncryptPermission() override;
    int SetEncryptPermission(bool bPermission) override;
    int GetSignDomain() override;
    int GetPushMessageDetail(int64_t iMsgId) override;
    int SetLogReportInfo(LogReportInfo_t stuInfo) override;
    int GetH5Pages() override;
    int TransmitInfo(bool bSaas, const char* szDefinedData, const char* szProtocol, const char* szApiName,
                     const char* szRequest, int iTimeout) override;
    int GetLoginQRCode(const char* szArg1, const char* szArg2) override;
    int CheckLoginQRCode(const char* szArg1) override;
    int LoginAccount(const char* szReserved, const char* szAccount, const char* szPassword) override;
    int ModifyUserIcon(const char* szFilePath) override;
    int GetTempOSSKey() override;
    int GetBannerList() override;
    int GetLatestVersion(bool bBeforeLogin) override;
    int GetCoreMiniAppList(const char* szUuid) override;
    std::string GetCorpSdkParam() override;
    int RefreshMiniAppList() override;

    // Bus thread: dispatches the request type ids 1002-1033.
    int OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override;

    // The service hosts as the last Connect and login left them. Bus thread, or any thread
    // once the answer that changed them has been received.
    const ServerConfig_t& GetServerConfig() const { return m_stuServerConfig; }

    // Internal events (bus thread in the library; any thread may call them). Each returns
    // the event's sequence number, or -1 when the target manager has no handler (nothing is
    // posted then).
    // 1135 to the push manager: start the push client for the signed-in account.
    int PostStartPush();
    // 1136 to the push manager: stop the push client.
    int PostStopPush();
    // 1128 to the device manager, which does nothing with it; no operation posts it.
    int PostLoadDevice();
    // 1133 to the device manager: the friend just removed.
    int PostDelFriend(int64_t iFriendId);

private:
    // Posts a request event of class T filled by fill(T&); the sequence number or -1.
    template <class T, class F>
    int Post(F&& fill) {
        return PostRequest<T>(T::kTypeId, std::forward<F>(fill));
    }
    // Posts a request that is never answered.
    template <class T>
    int PostPlain() {
        return PostRequest<T>(T::kTypeId, [](T&) {});
    }

    // Handlers (bus thread). Each returns after answering (or not answering) its event.
    int HandleConnect(vtl::DRef<vtl::DMsg>& refMsg, UserManagerConnectEvent* pEvent);
    int HandleDisconnect(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    int HandleLogout(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    int HandleLoginAccount(vtl::DRef<vtl::DMsg>& refMsg, UserManagerLoginAccountEvent* pEvent);
    int HandleGetImageValidCode(vtl::DRef<vtl::DMsg>& refMsg, UserManagerGetImageValidCodeEvent* pEvent);
    int HandleVerifyImageValidCode(vtl::DRef<vtl::DMsg>& refMsg,
                                   UserManagerVerifyImageValidCodeEvent* pEvent);
    int HandleGetLoginQRCode(vtl::DRef<vtl::DMsg>& refMsg, UserManagerGetLoginQRCodeEvent* pEvent);
    int HandleCheckLoginQRCode(vtl::DRef<vtl::DMsg>& refMsg, UserManagerCheckLoginQRCodeEvent* pEvent);
    int HandleDelFriend(vtl::DRef<vtl::DMsg>& refMsg, UserManagerDelFriendEvent* pEvent);
    int HandleSetLogReportInfo(vtl::DRef<vtl::DMsg>& refMsg, UserManagerSetLogReportInfo* pEvent);
    int HandleTransmitInfo(vtl::DRef<vtl::DMsg>& refMsg, UserManagerTransmitInfoEvent* pEvent);
    int HandleModifyUserIcon(vtl::DRef<vtl::DMsg>& refMsg, UserManagerModifyUserIconEvent* pEvent);
    int HandleGetTempOSSKey(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    int HandleGetBannerList(vtl::DRef<vtl::DMsg>& refMsg, UserManagerGetBannerListEvent* pEvent);
    int HandleGetLatestVersion(vtl::DRef<vtl::DMsg>& refMsg, UserManagerGetLatestVersionEvent* pEvent);
    int HandleGetCoreMiniAppList(vtl::DRef<vtl::DMsg>& refMsg, UserManagerGetCoreMiniAppListEvent* pEvent);
    int HandleRefreshMiniAppList(vtl::DRef<vtl::DMsg>& refMsg, UserManagerRefreshMiniAppListEvent* pEvent);

    // Any thread: the pass-through request is to end now (a sign-out after it, or the library
    // ending).
    bool IsTransmitCut(int iSeq) const;

    // Sets the result and answers.
    int Answer(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent, int iResult);

    // Bus thread helpers.
    unsigned long long MainClient() const;
    unsigned long long SecondClient() const;
    void DestroyClients();
    void ApplyClientSettings();
    // The pre-login identity on the main client, unless an account is signed in.
    void SetPreLoginIdentity();
    // Drops the main client's authentication and session.
    void ClearSignIn();
    int QueryServerConfig();
    // Hands a batch of usage reports over; 0.
    int UploadLogReport(const std::list<LogReportItem_t>& lstBatch);

    ConnectParam_t m_stuConnectParam;
    ServerConfig_t m_stuServerConfig;
    std::list<LogReportItem_t> m_lstLogReport;  // caller's thread of SetLogReportInfo
    // Pass-through requests posted and not yet answered: their bytes and the sign-out's cut.
    TransmitWaiting m_transmitWaiting;
    bool m_bSignedIn = false;                   // bus thread: the main client carries an account
};

}  // namespace ZRLogic
