#pragma once
// Interface of the user manager (module 1 of ZRLogic::GetLogicMdl): connection to the cloud,
// login and logout, account, organisation and client data. Its own operations follow the six
// of IZRLogic in slot order; the order is part of the exported interface.
//
// Threads: every operation may be called from any thread. An operation that posts checks its
// arguments, posts a request event to the manager and returns the event's sequence number at
// once (-1 when nothing was posted: no implementation object or bus, not registered, or a
// refused null text). The answer, where there is one, reaches every observer of the manager
// as a response with the same type id and sequence number, on the bus thread.
// SetLogReportInfo and GetCorpSdkParam run on the caller's thread; all SetLogReportInfo calls
// must come from one thread.
#include <cstdint>
#include <string>

#include "IZRLogic.h"
#include "ZRLogicExport.h"
#include "ZRLogicRecords.h"

namespace ZRLogic {

class ZRLOGIC_API IUserManager : public IZRLogic {
public:
    IUserManager() = default;
    IUserManager(const IUserManager&) = default;
    IUserManager(IUserManager&&) = default;

    // 1. Creates the two REST clients (1002). Refused for a null record.
    virtual int Connect(const ConnectParam_t* pParam) = 0;
    // 2. Destroys the REST clients (1003).
    virtual int Disconnect() = 0;
    // 3. Never answered (1004). Refused when either text is null.
    virtual int Login(const char* szArg1, const char* szArg2) = 0;
    // 4. Signs the account out (1005).
    virtual int Logout() = 0;
    // 5-10. Never answered (1006-1011). Texts refused when null.
    virtual int ModifyPassword(const char* szOldPassword, const char* szNewPassword) = 0;
    virtual int ModifyNickname(const char* szNickname) = 0;
    virtual int ModifyAvatar(const char* szImagePath) = 0;
    virtual int ModifyCountry(const char* szCountry) = 0;
    virtual int QueryUpgradeInfo(bool bBeforeLogin) = 0;
    virtual int AcceptFriend(int64_t iMsgId, bool bAccept) = 0;
    // 11. Tells the device manager and answers 0 (1012).
    virtual int DelFriend(int64_t iFriendId) = 0;
    // 12-13. Never answered (1013, 1014).
    virtual int GetAdvertisement() = 0;
    virtual int OperateAdvertisement(int64_t iAdvertisementId, int iOperateType) = 0;
    // 14. Picture code before login (1015).
    virtual int GetImageValidCode(int iWidth, int iHeight) = 0;
    // 15. Checks a typed picture code (1016). Refused when either text is null.
    virtual int VerifyImageValidCode(const char* szImageId, const char* szCode) = 0;
    // 16-20. Never answered (1017-1021). Suggest's texts refused when null.
    virtual int Suggest(const char* szContent, const char* szContact) = 0;
    virtual int GetEncryptPermission() = 0;
    virtual int SetEncryptPermission(bool bPermission) = 0;
    virtual int GetSignDomain() = 0;
    virtual int GetPushMessageDetail(int64_t iMsgId) = 0;
    // 21. Buffers a usage report; every tenth posts the batch (1022) and returns its sequence
    // number, otherwise 0. Caller's thread.
    virtual int SetLogReportInfo(LogReportInfo_t stuInfo) = 0;
    // 22. Never answered (1023).
    virtual int GetH5Pages() = 0;
    // 23. Pass-through request of an embedded page (1024). Refused when protocol, apiName or
    // request is null, when the protocol or API name is not an allowed one, or when its bytes
    // would take those of the requests waiting over TransmitWaiting::kMaxWaitingBytes. A
    // sign-out (Logout) ends the ones posted before it: they are answered with result 1.
    virtual int TransmitInfo(bool bSaas, const char* szDefinedData, const char* szProtocol,
                             const char* szApiName, const char* szRequest, int iTimeout) = 0;
    // 24-25. QR-code login requests (1025, 1026).
    virtual int GetLoginQRCode(const char* szArg1, const char* szArg2) = 0;
    virtual int CheckLoginQRCode(const char* szArg1) = 0;
    // 26. Signs an account in (1027). The answered event no longer holds the password.
    virtual int LoginAccount(const char* szReserved, const char* szAccount, const char* szPassword) = 0;
    // 27. Uploads a picture file and makes it the user's picture (1028).
    virtual int ModifyUserIcon(const char* szFilePath) = 0;
    // 28. Answered at once with result 1 (1029).
    virtual int GetTempOSSKey() = 0;
    // 29-31. Banners, latest client version, the account's organisations (1030-1032).
    virtual int GetBannerList() = 0;
    virtual int GetLatestVersion(bool bBeforeLogin) = 0;
    virtual int GetCoreMiniAppList(const char* szUuid) = 0;
    // 32. The current organisation's media SDK parameter. Caller's thread; posts nothing.
    virtual std::string GetCorpSdkParam() = 0;
    // 33. The current organisation's data and mini apps (1033).
    virtual int RefreshMiniAppList() = 0;

protected:
    ~IUserManager() = default;  // owned by the library
};

}  // namespace ZRLogic
