#pragma once
// Events of the device manager: requests 1036-1074 (made by a device-manager operation on
// the caller's thread, answered on the bus thread where the handler answers) and
// notifications 1075-1093 (posted by the device manager or the organisation loader,
// delivered on the bus thread). The client program reads them field by field: the order and
// the types of the fields are part of the exported interface.
// "in" fields are set when the request is made, "out" fields by the handler for the response.
#include <cstdint>
#include <string>
#include <vector>

#include "ZRLogicEvent.h"
#include "ZRLogicEventDecl.h"
#include "ZRLogicExport.h"

namespace ZRLogic {

// ---- Requests ----

class ZRLOGIC_API DeviceManagerChangeCorpEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerChangeCorpEvent, 1036)
    std::string strCorpId;     // in: corp whose organisation is loaded
    bool bClearCache = false;  // in: drop the corp's two organisation cache tables first
    int iDeptListSize = 0;     // out: number of departments in the cloud's answer
    std::string strDeptList;   // out: the department list as JSON text
};

class ZRLOGIC_API DeviceManagerSetPriorityEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerSetPriorityEvent, 1037)
    int64_t iGroupUID = -1;  // in: department whose channels the loader fetches next
};

class ZRLOGIC_API DeviceManagerReloadEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerReloadEvent, 1038)
};

class ZRLOGIC_API DeviceManagerAddGroupEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerAddGroupEvent, 1039)
    int64_t iParentUID = -1;   // in: parent group
    std::string strGroupName;  // in: name of the new group
    int64_t iGroupUID = -1;    // out: the new group
};

class ZRLOGIC_API DeviceManagerDelGroupEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerDelGroupEvent, 1040)
    int64_t iGroupUID = -1;  // in: group to delete
};

class ZRLOGIC_API DeviceManagerModifyGroupEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerModifyGroupEvent, 1041)
    int64_t iGroupUID = -1;    // in: group to rename
    std::string strGroupName;  // in: new name
};

class ZRLOGIC_API DeviceManagerAddDeviceEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerAddDeviceEvent, 1042)
    int64_t iGroupUID = -1;   // in: group that receives the device
    std::string strDeviceId;  // in: device serial
};

class ZRLOGIC_API DeviceManagerModifyDeviceEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerModifyDeviceEvent, 1043)
    int64_t iUniqueID = -1;     // in: tree item whose device gets the new name
    std::string strDeviceName;  // in: new device name
};

class ZRLOGIC_API DeviceManagerDelChannelEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerDelChannelEvent, 1044)
    int64_t iChnlUID = -1;  // in: channel to delete
};

// Owns its list: the destructor deletes it, copies duplicate it.
class ZRLOGIC_API DeviceManagerMoveChannelEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerMoveChannelEvent, 1045)
    int64_t iGroupUID = -1;                // in: destination group
    std::vector<int>* pVecItem = nullptr;  // in: owned list of values
};

class ZRLOGIC_API DeviceManagerModifyChannelEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerModifyChannelEvent, 1046)
    int64_t iChnlUID = -1;       // in: channel to rename
    std::string strChannelName;  // in: new channel name
};

class ZRLOGIC_API DeviceManagerStartSearchDeviceEvent : public ZRLogicParvixEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerStartSearchDeviceEvent, 1047)
    std::string strArg1;         // in
    int64_t lSearchHandle = -1;  // out: handle of the running search
};

class ZRLOGIC_API DeviceManagerStopSearchDeviceEvent : public ZRLogicParvixEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerStopSearchDeviceEvent, 1048)
    int64_t lSearchHandle = -1;  // in: search to stop
};

class ZRLOGIC_API DeviceManagerInitDeviceAccountEvent : public ZRLogicParvixEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerInitDeviceAccountEvent, 1049)
    std::string strArg1;  // in: text A of the account record
    std::string strArg2;  // in: text B
    bool bArg1 = false;   // in: flag D
    bool bArg2 = false;   // in: flag C
    std::string strArg3;  // in: text E
    std::string strArg4;  // in: text F
};

class ZRLOGIC_API DeviceManagerVerifyPasswordEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerVerifyPasswordEvent, 1050)
    int64_t iChnlUID = -1;    // in: channel whose device password is verified
    std::string strPassword;  // in: password to check
};

class ZRLOGIC_API DeviceManagerSetChannelCoverEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerSetChannelCoverEvent, 1051)
    int64_t iChnlUID = -1;  // in: channel
    std::string strCover;   // in: cover text
    std::string strResult;  // out: answer text
};

class ZRLOGIC_API DeviceManagerGetRegionDetectEvent : public ZRLogicParvixEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerGetRegionDetectEvent, 1052)
    int64_t iChnlUID = -1;       // in: channel
    int iArg1 = 0;               // out
    int iArg2 = 0;               // out
    std::vector<int> vecRegion;  // out: region values
};

class ZRLOGIC_API DeviceManagerSetRegionDetectEvent : public ZRLogicParvixEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerSetRegionDetectEvent, 1053)
    int64_t iChnlUID = -1;       // in: channel
    std::vector<int> vecRegion;  // in: region values
};

class ZRLOGIC_API DeviceManagerGetPushRemindSwitchEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerGetPushRemindSwitchEvent, 1054)
    std::string strDeviceId;  // in: device serial
    int iChannelId = 0;       // in: channel number on the device
    bool bEnable = true;      // out: push reminders on
};

class ZRLOGIC_API DeviceManagerSetPushRemindSwitchEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerSetPushRemindSwitchEvent, 1055)
    std::string strDeviceId;  // in: device serial
    int iChannelId = 0;       // in: channel number on the device
    bool bEnable = true;      // in: push reminders on
};

class ZRLOGIC_API DeviceManagerGetTransferEnableEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerGetTransferEnableEvent, 1056)
    std::string strDeviceId;  // in: device serial
    int iChannelId = 0;       // in: channel number on the device
    std::string strType;      // in: kind of transfer
    bool bEnable = false;     // out: transfer on
};

class ZRLOGIC_API DeviceManagerSetTransferEnableEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerSetTransferEnableEvent, 1057)
    std::string strDeviceId;  // in: device serial
    int iChannelId = 0;       // in: channel number on the device
    std::string strType;      // in: kind of transfer
    bool bEnable = false;     // in: transfer on
};

class ZRLOGIC_API DeviceManagerSetDeviceAbilityConfigEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerSetDeviceAbilityConfigEvent, 1058)
    std::string strDeviceId;  // in: device serial
    int iChannelId = 0;       // in: channel number on the device
    std::string strAbility;   // in: ability name
    bool bEnable = false;     // in: ability on
};

class ZRLOGIC_API DeviceManagerGetParvixHandleEvent : public ZRLogicParvixEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerGetParvixHandleEvent, 1059)
    std::string strDefinedData;  // in: caller data, handed back unchanged
    std::string strIp;           // in: device address
    int iPort = 36500;           // in: device port
    std::string strUserName;     // in: device user name
    std::string strPassword;     // in: device password
    int64_t lHandle = 0;         // out: device-SDK login handle (0 = none)
    int iError = 0;              // out: device-SDK error code
    std::string strDesc;         // out: description text
};

class ZRLOGIC_API DeviceManagerGetDeviceAbilityEvent : public ZRLogicParvixEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerGetDeviceAbilityEvent, 1060)
    std::string strDefinedData;  // in: caller data, handed back unchanged
    std::string strArg1;         // in
    std::string strArg2;         // in
    int iArg1 = 0;               // in
    int iArg2 = 500;             // in
    std::string strOutBuffer;    // out: answer text
};

class ZRLOGIC_API DeviceManagerGetDeviceConfigEvent : public ZRLogicParvixEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerGetDeviceConfigEvent, 1061)
    std::string strDefinedData;  // in: caller data, handed back unchanged
    std::string strArg1;         // in
    std::string strArg2;         // in
    int iArg1 = 0;               // in
    int iArg2 = 500;             // in
    std::string strOutBuffer;    // out: configuration text read
    int iError = 0;              // out: device-SDK error code
};

class ZRLOGIC_API DeviceManagerSetDeviceConfigEvent : public ZRLogicParvixEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerSetDeviceConfigEvent, 1062)
    std::string strDefinedData;  // in: caller data, handed back unchanged
    std::string strArg1;         // in
    std::string strArg2;         // in
    int iArg1 = 0;               // in
    std::string strInBuffer;     // in: configuration text to write
    int iArg2 = 500;             // in
    int iError = 0;              // out: device-SDK error code
    int iRestart = 0;            // out: restart indication of the device
};

class ZRLOGIC_API DeviceManagerSetSubscribeEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerSetSubscribeEvent, 1063)
    std::string strDefinedData;  // in: caller data, handed back unchanged
    std::string strArg1;         // in
    std::string strArg2;         // in
    std::string strArg3;         // in
    std::string strArg4;         // in
    int iArg1 = 0;               // in
    std::string strArg5;         // in
    std::string strArg6;         // in
    bool bArg1 = false;          // in
    bool bSuccess = false;       // out: subscription done
};

class ZRLOGIC_API DeviceManagerQueryDevStateEvent : public ZRLogicParvixEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerQueryDevStateEvent, 1064)
    std::string strArg1;  // in
    std::string strRes;   // out: state text
};

class ZRLOGIC_API DeviceManagerControlDiskEvent : public ZRLogicParvixEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerControlDiskEvent, 1065)
    std::string strDefinedData;  // in: caller data, handed back unchanged
    std::string strArg1;         // in
    int iArg1 = 0;               // in
    int iArg2 = 0;               // in
    int iArg3 = 0;               // in
    int iCtlRet = 0;             // out: result of the disk operation
};

class ZRLOGIC_API DeviceManagerUpgradeDeviceEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerUpgradeDeviceEvent, 1066)
    std::string strArg1;    // in
    std::string strArg2;    // in
    std::string strResult;  // out: answer text
};

class ZRLOGIC_API DeviceManagerUpgradeQueryEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerUpgradeQueryEvent, 1067)
    std::string strArg1;    // in
    std::string strArg2;    // in
    std::string strResult;  // out: answer text
};

class ZRLOGIC_API DeviceManagerQuerySirenEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerQuerySirenEvent, 1068)
    int64_t iChnlUID = -1;           // in: channel
    std::string strClientLocalTime;  // in: local time text of the client
    int iSecTime = 0;                // out: siren seconds
    std::string strWhiteLightOnOff;  // out: white-light state text
};

class ZRLOGIC_API DeviceManagerStartSirenEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerStartSirenEvent, 1069)
    int64_t iChnlUID = -1;           // in: channel
    std::string strClientLocalTime;  // in: local time text of the client
    int iSecTime = 0;                // out: siren seconds
};

class ZRLOGIC_API DeviceManagerStopSirenEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerStopSirenEvent, 1070)
    int64_t iChnlUID = -1;  // in: channel
};

class ZRLOGIC_API DeviceManagerSetWhiteLightEnableEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerSetWhiteLightEnableEvent, 1071)
    int64_t iChnlUID = -1;  // in: channel
    bool bEnable = false;   // in: white light on
};

class ZRLOGIC_API DeviceManagerSetDefenceSceneModeEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerSetDefenceSceneModeEvent, 1072)
    std::string strDeviceId;  // in: device serial
    std::string strMode;      // in: scene mode word, e.g. "Disarm"
};

class ZRLOGIC_API DeviceManagerSetCallDevActionEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerSetCallDevActionEvent, 1073)
    std::string strDeviceId;  // in: serial of the calling door device
    std::string strAction;    // in: "answer" or "refuse"
};

class ZRLOGIC_API DeviceManagerDeviceOperatingEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerDeviceOperatingEvent, 1074)
    std::string strCorpId;     // in: current corp id, from the library's state
    std::string strAppId;      // in: current app id, from the library's state
    std::string strOperation;  // in: operation name, e.g. "MOVE_PTZ"
    std::string strDeviceId;   // in: device serial
    std::string strChannelId;  // in: channel number as text
    std::string strParams;     // in: operation parameters as JSON text
    std::string strResult;     // out: result data of the cloud's answer on success
};

// ---- Notifications ----

// Part of the interface, but never made by the event factory.
class ZRLOGIC_API DeviceManagerNotifyCacheChnlEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyCacheChnlEvent, 1075)
    std::string strData;
};

// Part of the interface, but never made by the event factory.
class ZRLOGIC_API DeviceManagerNotifyChnlUpdateEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyChnlUpdateEvent, 1076)
    std::string strData;
};

// Posted before the corp change asks the cloud: the client empties its tree.
class ZRLOGIC_API DeviceManagerNotifyClearEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyClearEvent, 1077)
};

class ZRLOGIC_API DeviceManagerNotifyLoadFinishEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyLoadFinishEvent, 1078)
    bool bSuccess = false;  // true exactly when iErrorCode is 0
    int iErrorCode = 0;     // result code of the load
};

class ZRLOGIC_API DeviceManagerNotifyGroupAddEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyGroupAddEvent, 1079)
    int64_t iGroupUID = -1;  // department added to the tree
};

class ZRLOGIC_API DeviceManagerNotifyGroupDelEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyGroupDelEvent, 1080)
    int64_t iGroupUID = -1;  // department removed from the tree
};

class ZRLOGIC_API DeviceManagerNotifyChannelAddEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyChannelAddEvent, 1081)
    int64_t iGroupUID = -1;  // department of the new channel
    int64_t iChnlUID = -1;   // channel added to the tree
};

class ZRLOGIC_API DeviceManagerNotifyChannelDelEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyChannelDelEvent, 1082)
    int64_t iChnlUID = -1;  // channel removed
};

class ZRLOGIC_API DeviceManagerNotifyChannelMoveEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyChannelMoveEvent, 1083)
    int64_t iChnlUID = -1;   // channel moved
    int64_t iGroupUID = -1;  // destination group
};

class ZRLOGIC_API DeviceManagerNotifyChannelOnlineEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyChannelOnlineEvent, 1084)
    int64_t iChnlUID = -1;
    bool bOnline = false;  // channel is online
};

class ZRLOGIC_API DeviceManagerNotifyUpgradeEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyUpgradeEvent, 1085)
    int64_t iChnlUID = -1;
    bool bSuccess = false;  // upgrade of the device succeeded
};

class ZRLOGIC_API DeviceManagerSdStateEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerSdStateEvent, 1086)
    std::string strJson;  // storage-card state text
};

class ZRLOGIC_API DeviceManagerNotifyChannelPlayEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyChannelPlayEvent, 1087)
    int64_t iChnlUID = -1;
    bool bPlay = false;  // a live stream of the channel is open
};

class ZRLOGIC_API DeviceManagerNotifyAlarmNewEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyAlarmNewEvent, 1088)
    int64_t iChnlUID = -1;
    bool bAlarmNew = false;      // the channel has an unread alarm
    int64_t iLastAlarmTime = 0;  // alarm time given to ModifyAlarmNew when above 0
};

class ZRLOGIC_API DeviceManagerNotifySearchDeviceEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifySearchDeviceEvent, 1089)
    std::string strArg1;  // text 1 of the found device
    std::string strArg2;  // text 2
    bool bArg1 = false;   // flag 1
    std::string strArg3;  // text 3
    bool bArg2 = false;   // flag 2
};

class ZRLOGIC_API DeviceManagerNotifySirenStatusEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifySirenStatusEvent, 1090)
    int64_t iChnlUID = -1;
    bool bOn = false;  // siren on
};

class ZRLOGIC_API DeviceManagerNotifyWhiteLightStatusEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyWhiteLightStatusEvent, 1091)
    int64_t iChnlUID = -1;
    bool bOn = false;  // white light on
};

class ZRLOGIC_API DeviceManagerNotifyCameraStatusEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyCameraStatusEvent, 1092)
    int64_t iChnlUID = -1;
    bool bOn = false;  // camera on
};

class ZRLOGIC_API DeviceManagerNotifyParvixLoginResultEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(DeviceManagerNotifyParvixLoginResultEvent, 1093)
    std::string strDeviceId;  // device serial
    int iErrorCode = -1;      // device-SDK login result
};

}  // namespace ZRLogic
