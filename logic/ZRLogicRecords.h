#pragma once
// Plain value records that the managers hand to the client program inside events and through
// synchronous queries. The program reads them by their declared layout, so the order and the
// types of the fields are part of the exported interface; copies are member-wise.
// Any thread; a record is never shared between threads without its owner's lock.
#include <cstdint>
#include <string>
#include <vector>

#include "ZRLogicExport.h"

namespace ZRLogic {

// ---- User manager: connection and login ----

// Server address and client identity, filled by the client program and passed to Connect.
struct ZRLOGIC_API ConnectParam_t {
    std::string strHost;           // REST server host
    int iPort = 0;                 // REST server port
    bool bTls = false;             // the REST server is reached over TLS
    std::string strMac;            // client id given to the REST library
    std::string strClientVersion;  // version text of the client program
    std::string strClientOS;       // operating system name
    std::string strOSVersion;      // operating system version text
    std::string strP2PHost;        // replaces the server's "p2p" entry when not empty
    int iP2PPort = 0;
    std::string strSpareHost;  // second service slot when not empty
    int iSparePort = 0;
    std::string strPnsHost;  // replaces the server's "pns" entry when not empty
    int iPnsPort = 0;
};

// What the push manager needs to start the push client; built by the user manager at login and
// carried by InternalNotifyStartPushEvent. Used inside the library only.
struct PushStartInfo_t {
    std::string strHost;   // push server host
    int iPort = 0;         // push server port
    bool bSecure = false;  // TLS to the push server
    std::string strClientId;
    std::string strProject;
    std::string strClientVersion;
    std::string strClientOS;
    std::string strOSVersion;
};

// ---- User manager: account, organisation and client data ----

// One usage report as the client program passes it to SetLogReportInfo.
struct ZRLOGIC_API LogReportInfo_t {
    std::string strName;     // report name, e.g. "lpm-login-success"
    std::string strValue;    // value belonging to the name; may be empty
    int64_t lBeginTime = 0;  // begin of the reported span; 0 when not given
    int64_t lEndTime = 0;    // end of the reported span; 0 when not given
    bool bFlush = false;     // hand the buffered reports over now; the record itself is not stored
    std::string strExtra1;   // carried unchanged
    std::string strExtra2;   // carried unchanged
};

// The stored form of a usage report (without the flush flag).
struct ZRLOGIC_API LogReportItem_t {
    std::string strName;
    std::string strValue;
    int64_t lBeginTime = 0;
    int64_t lEndTime = 0;
    std::string strExtra1;
    std::string strExtra2;
};

// One workbench banner.
struct ZRLOGIC_API BannerInfo_t {
    std::string strImageUrl;  // address of the banner picture
    std::string strBannerText2;
    std::string strBannerText3;
};

// One mini app of an organisation (declared before CorpInfo_t, which holds a list of them).
struct ZRLOGIC_API MiniAppInfo_t {
    std::string strAppId;    // app id; "1" is the monitor module
    std::string strAppName;  // title of the workbench tile
    std::string strAppDesc;  // one-line description under the title
    std::string strAppIcon;  // picture of the tile
    std::string strAppText5;
    std::string strAppText6;
    std::string strAppStatus;  // "0": the tile carries the working tag
};

// One organisation (corp) of the signed-in account with its mini apps.
struct ZRLOGIC_API CorpInfo_t {
    std::string strCorpId;
    std::string strCorpName;
    std::string strCorpIcon;
    std::string strSdkParam;   // the organisation's media SDK parameter
    std::string strPushParam;  // the organisation's push parameter
    std::vector<MiniAppInfo_t> vecMiniApp;
};

// ---- Alarm manager ----

// One alarm message.
struct ZRLOGIC_API AlarmMsgInfo_t {
    std::string strToken;                // token of the message's cloud record
    std::string strTime;                 // time text, e.g. "20200411T085511"
    std::string strChannelNo;            // channel number on the device, decimal text
    std::string strChannelName;          // channel name
    std::string strAlarmId;              // message id
    std::string strAlarmType;            // kind of alarm
    std::string strDeviceId;             // device serial
    std::vector<std::string> vecPicUrl;  // picture addresses in the server's order
    std::string strThumbUrl;             // one further picture address
};

// One page of alarm messages.
struct ZRLOGIC_API AlarmMsgListInfo_t {
    int iCount = 0;              // the count the server returns with the page
    std::string strLastAlarmId;  // alarm id of the page's last message
    std::vector<AlarmMsgInfo_t> vecAlarmMsg;
};

// ---- Monitor manager ----

// One unlimited play window of the account.
struct ZRLOGIC_API UnlimitWindowInfo_t {
    std::string strText1;
    std::string strText2;
    std::string strText3;
    std::string strText4;
};

// ---- Push messages ----
// The two element types come before PushMessage_t, which holds lists of them.

// Element of PushMessage_t::vecRelatedItems.
struct ZRLOGIC_API PushRelatedItem_t {
    int iValue1 = 0;
    int iValue2 = 0;
    int iValue3 = 0;
    int iValue4 = 0;
    std::string strText1;
    std::string strText2;
    std::string strText3;
    std::string strText4;
    std::string strText5;
};

// Element of PushMessage_t::vecLinkChannels: one channel linked to the message.
struct ZRLOGIC_API PushLinkChannel_t {
    int64_t iLinkId = 0;
    std::string strDeviceId;   // device serial
    std::string strChannelId;  // channel number, decimal text
};

// One push message, as the push manager parses it from a delivery.
struct ZRLOGIC_API PushMessage_t {
    std::string strAlertJson;    // the whole "alert" object, styled JSON
    int64_t iMsgId = -1;         // "msgId"
    std::string strMsgType;      // "msgType": "videoMotion", "human", "online", "offline", ...
    int64_t iMsgTime = -1;       // "msgTime", seconds since 1970
    std::string strMsgTitle;     // "msgTitle"
    std::string strMsgBody;      // "msgBody"
    std::string strDeviceId;     // "msgDeviceId"
    int iChannelId = -1;         // "msgChannelId"
    std::string strChannelName;  // "msgChannelName"
    std::string strToken;        // "msgToken"
    std::string strRemark;       // "msgRemark"
    std::string strPicUrl;       // "msgPicUrl"
    std::string strLocalTime;    // time text "yyyyMMddTHHmmss"
    std::string strExtra1;
    std::string strExtra2;
    int64_t iExtraId = -1;
    std::vector<std::string> vecExtraTexts;
    std::vector<PushRelatedItem_t> vecRelatedItems;
    std::vector<PushLinkChannel_t> vecLinkChannels;
    std::string strExtra3;
    std::string strCategory;  // "user" or "system"
    int iExtraNumber = 50;
    bool bExtraFlag = false;
    std::string strExtra4;
    std::string strExtra5;
};

// ---- Record manager ----

// One cloud record.
struct ZRLOGIC_API CloudRecordInfo_t {
    int64_t iRecordId = -1;     // record id as a number (from strRecordId)
    std::string strRecordId;    // record id text
    std::string strRecordType;  // record type text
    std::string strBeginTime;   // "yyyyMMddTHHmmss"
    std::string strEndTime;     // same form
    std::string strRecordPath;  // record path for play and download
    std::string strThumbUrl;    // thumbnail address
    int iExtValue1 = 0;         // passed through from the cloud record unchanged
    int iExtValue2 = 0;
    int iEncryptMode = 0;  // 1: encrypted
};

// One record file kept on a device.
struct ZRLOGIC_API LocalRecordInfo_t {
    int iSpare1 = -1;
    std::string strType;       // record type
    std::string strBeginTime;  // begin time
    std::string strEndTime;    // end time
    int iSpare2 = 0;
    std::string strRecordId;  // record id
    int64_t iFileLength = 0;  // file length
};

// ---- Events' own records ----

// One advertisement (element of the list that UserManagerGetAdvertisementEvent carries).
struct ZRLOGIC_API AdvertisementInfo_t {
    int64_t iAdvertisementId = -1;  // id passed to OperateAdvertisement
    std::string strArg1;
    std::string strPictureUrl;  // picture shown
    std::string strLinkUrl;     // opened on a click
};

// A point in time on a device, in six values (RecordManagerQueryDevRecordFileEvent).
struct ZRLOGIC_API DevRecordTime_t {
    int iYear = 0;
    int iMonth = 0;
    int iDay = 0;
    int iHour = 0;
    int iMinute = 0;
    int iSecond = 0;
};

}  // namespace ZRLogic
