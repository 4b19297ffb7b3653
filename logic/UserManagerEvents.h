#pragma once
// Events of the user manager, type ids 1002-1033: requests made by an IUserManager operation
// on the caller's thread and, where the handler answers, answered on the bus thread. The
// client program reads them field by field: the order and the types of the fields are part
// of the exported interface.
// "in" fields are set when the request is made, "out" fields by the handler for the response.
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "ZRLogicEvent.h"
#include "ZRLogicEventDecl.h"
#include "ZRLogicExport.h"
#include "ZRLogicRecords.h"

namespace ZRLogic {

// Owns its connection record: the destructor deletes it, copies duplicate it.
class ZRLOGIC_API UserManagerConnectEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerConnectEvent, 1002)
    ConnectParam_t* pConnectParam = nullptr;  // in: copy of the caller's record
};

class ZRLOGIC_API UserManagerDisconnectEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerDisconnectEvent, 1003)
};

class ZRLOGIC_API UserManagerLoginEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerLoginEvent, 1004)
    std::string strArg1;  // in: first text of Login
    std::string strArg2;  // in: second text of Login
    std::string strReply1;
    std::string strReply2;
    std::string strReply3;
    std::string strReply4;
    std::string strReply5;
    std::string strReply6;
    std::string strReply7;
};

class ZRLOGIC_API UserManagerLogoutEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerLogoutEvent, 1005)
};

class ZRLOGIC_API UserManagerModifyPasswordEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerModifyPasswordEvent, 1006)
    std::string strOldPassword;  // in: current password
    std::string strNewPassword;  // in: new password
};

class ZRLOGIC_API UserManagerModifyNicknameEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerModifyNicknameEvent, 1007)
    std::string strNickname;  // in: new nickname
};

class ZRLOGIC_API UserManagerModifyAvatarEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerModifyAvatarEvent, 1008)
    std::string strImagePath;  // in: local picture file
    std::string strUrl;        // out: address of the new avatar picture
};

class ZRLOGIC_API UserManagerModifyCountryEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerModifyCountryEvent, 1009)
    std::string strCountry;  // in: country
};

class ZRLOGIC_API UserManagerQueryUpgradeInfoEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerQueryUpgradeInfoEvent, 1010)
    bool bBeforeLogin = false;  // in
    std::string strNewVersion;  // out: newest version
    std::string strDetail;      // out: release notes
    std::string strUrl;         // out: download address
    bool bForce = true;         // out: update is mandatory
};

class ZRLOGIC_API UserManagerAcceptFriendEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerAcceptFriendEvent, 1011)
    bool bAccept = false;  // in: accept (true) or reject the friend request
    int64_t iMsgId = -1;   // in: id of the friend-request message
};

class ZRLOGIC_API UserManagerDelFriendEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerDelFriendEvent, 1012)
    int64_t iFriendId = -1;  // in: friend to remove
};

// Owns its list of advertisements (allocated empty by the constructor): the destructor
// deletes it, copies duplicate it.
class ZRLOGIC_API UserManagerGetAdvertisementEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerGetAdvertisementEvent, 1013)
    std::vector<AdvertisementInfo_t>* pVecAdvertisement = nullptr;  // out: advertisements
};

class ZRLOGIC_API UserManagerOperateAdvertisementEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerOperateAdvertisementEvent, 1014)
    int64_t iAdvertisementId = -1;  // in: the advertisement
    int iOperateType = 0;           // in: 0 clicked, 1 closed
};

class ZRLOGIC_API UserManagerGetImageValidCodeEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerGetImageValidCodeEvent, 1015)
    int iWidth = 0;            // in: width of the picture wanted
    int iHeight = 0;           // in: height of the picture wanted
    std::string strImageId;    // out: id of the picture code
    std::string strImageData;  // out: the picture as text
    int iReply1 = 0;           // out: the number after the two texts of the answer
};

class ZRLOGIC_API UserManagerVerifyImageValidCodeEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerVerifyImageValidCodeEvent, 1016)
    std::string strImageId;  // in: id of the picture code
    std::string strCode;     // in: the code the user typed
};

class ZRLOGIC_API UserManagerSuggestEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerSuggestEvent, 1017)
    std::string strContent;  // in: feedback text
    std::string strContact;  // in: contact address
};

class ZRLOGIC_API UserManagerGetEncryptPermissionEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerGetEncryptPermissionEvent, 1018)
    bool bPermission = true;  // out: the account's encryption permission
};

class ZRLOGIC_API UserManagerSetEncryptPermissionEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerSetEncryptPermissionEvent, 1019)
    bool bPermission = true;  // in: the account's encryption permission
};

class ZRLOGIC_API UserManagerGetSignDomainEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerGetSignDomainEvent, 1020)
    std::string strReply1;
    std::string strReply2;
    std::string strReply3;
};

class ZRLOGIC_API UserManagerGetPushMessageDetail : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerGetPushMessageDetail, 1021)
    int64_t iMsgId = -1;     // in: message whose detail is wanted
    std::string strTitle;    // out: message title
    std::string strContent;  // out: message text
    std::string strReply1;
    std::string strReply2;
    std::string strReply3;
    std::string strReply4;
};

class ZRLOGIC_API UserManagerSetLogReportInfo : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerSetLogReportInfo, 1022)
    std::list<LogReportItem_t> lstLogReport;  // in: one full batch of usage reports
};

class ZRLOGIC_API UserManagerGetH5PagesEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerGetH5PagesEvent, 1023)
    std::map<std::string, std::string> mapH5Pages;  // out: page name to page address
};

class ZRLOGIC_API UserManagerTransmitInfoEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerTransmitInfoEvent, 1024)
    bool bSaas = true;           // in: business (true) or civil transparent request
    std::string strProtocol;     // in: protocol text
    std::string strApiName;      // in: API name
    std::string strRequest;      // in: request body
    int iTimeout = 1;            // in: REST time-out in seconds (hides the header's)
    std::string strDefinedData;  // in: caller's data, carried back unchanged
    int iHttpCode = 200;         // out: HTTP status of the answer
    int iCode = 0;               // out: code of the answer
    std::string strResponse;     // out: body of the answer
};

class ZRLOGIC_API UserManagerGetLoginQRCodeEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerGetLoginQRCodeEvent, 1025)
    std::string strArg1;    // in: first request value
    std::string strArg2;    // in: second request value
    std::string strReply1;  // out: the answer's second text
    std::string strReply2;  // out: the answer's first text
};

class ZRLOGIC_API UserManagerCheckLoginQRCodeEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerCheckLoginQRCodeEvent, 1026)
    std::string strArg1;    // in: the request value
    std::string strReply1;  // out: the answer's third text
    std::string strReply2;  // out: fifth
    std::string strReply3;  // out: first
    std::string strReply4;  // out: fourth
    std::string strReply5;  // out: second
    std::string strReply6;  // out: sixth
};

class ZRLOGIC_API UserManagerLoginAccountEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerLoginAccountEvent, 1027)
    std::string strArg1;       // in: not read
    std::string strAccount;    // in: account name
    std::string strPassword;   // in: password; only its digest is sent
    std::string strUserId;     // out: user id (login text 4)
    std::string strNickname;   // out: nickname (text 6)
    std::string strUrl;        // out: address text of the account (text 9)
    std::string strReply1;     // out: text 7
    std::string strReply2;     // out: text 3
    std::string strReply3;     // out: text 2
    std::string strReply4;     // out: text 5
    std::string strSessionId;  // out: session id (text 8)
    std::string strUuid;       // out: account uuid (text 10)
    std::string strToken;      // out: token (text 1)
};

class ZRLOGIC_API UserManagerModifyUserIconEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerModifyUserIconEvent, 1028)
    std::string strFilePath;  // in: local picture file
};

class ZRLOGIC_API UserManagerGetTempOSSKeyEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerGetTempOSSKeyEvent, 1029)
    std::string strReply1;
    std::string strReply2;
    std::string strReply3;
    std::string strReply4;
    std::string strReply5;
    std::string strReply6;
};

class ZRLOGIC_API UserManagerGetBannerListEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerGetBannerListEvent, 1030)
    std::vector<BannerInfo_t> vecBanner;  // out: banners in the order of the answer
};

class ZRLOGIC_API UserManagerGetLatestVersionEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerGetLatestVersionEvent, 1031)
    bool bBeforeLogin = false;  // in: set the pre-login identity before the call
    std::string strNewVersion;  // out: newest version
    std::string strDetail;      // out: release notes
    std::string strUrl;         // out: download address
    std::string strForce;       // out: "true" when the update is mandatory, else "false"
    std::string strSha256;      // out: SHA-256 of the package, hexadecimal
    std::string strSignature;   // out: Ed25519 signature (Base64) over "<version>\n<sha256>"
};

class ZRLOGIC_API UserManagerGetCoreMiniAppListEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerGetCoreMiniAppListEvent, 1032)
    std::string strUuid;                  // in: account uuid; not sent
    std::vector<CorpInfo_t> vecCorpInfo;  // out: the account's corps with their mini apps
};

class ZRLOGIC_API UserManagerRefreshMiniAppListEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(UserManagerRefreshMiniAppListEvent, 1033)
    std::string strCorpId;                  // out: the library's current corp id
    std::string strCorpIcon;                // out: corp icon
    std::string strCorpName;                // out: corp name
    std::string strSdkParam;                // out: the corp's media-SDK parameter
    std::vector<MiniAppInfo_t> vecMiniApp;  // out: the corp's mini apps
};

}  // namespace ZRLogic
