#pragma once
// Internal events between the managers (type ids 1128-1146). They travel on the bus like
// notifications, addressed to one manager's handler, and never reach an observer; they stay
// inside the library (not exported).
// Made by the poster on its own thread (bus thread, organisation loader, push client or the
// caller of the video player); handled on the bus thread.
#include <cstdint>
#include <string>
#include <vector>

#include "ZRLogicEvent.h"
#include "ZRLogicEventDecl.h"
#include "ZRLogicRecords.h"

namespace ZRLogic {

class InternalNotifyLoadDeviceEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyLoadDeviceEvent, 1128)
};

class InternalNotifyAddDeviceEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyAddDeviceEvent, 1129)
    std::string strDeviceId;  // device serial
    int iChannelId = -1;      // channel number on the device
    int iArg1 = 0;
};

class InternalNotifyDelDeviceEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyDelDeviceEvent, 1130)
    std::string strDeviceId;  // device serial
    int iChannelId = -1;      // channel number on the device
    int iArg1 = 0;
};

// A channel went online or offline (from the push messages or the loader's status refresh).
class InternalNotifyChannelStatusEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyChannelStatusEvent, 1131)
    std::string strDeviceId;  // device serial
    int iChannelId = -1;      // channel number on the device
    bool bOnline = false;     // the channel's new state
    int64_t iTime = 0;        // time of the change, seconds since 1970; 0 from the loader
};

class InternalNotifyUpgradeStatusEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyUpgradeStatusEvent, 1132)
    std::string strDeviceId;
    int iChannelId = -1;
    bool bSuccess = false;  // upgrade succeeded
};

class InternalNotifyDelFriendEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyDelFriendEvent, 1133)
    int64_t iFriendId = -1;  // the friend just removed
};

class InternalNotifySdStateEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifySdStateEvent, 1134)
    std::string strJson;  // storage-card state text, passed on unchanged
};

// Start the push client. Owns its start record: the destructor deletes it, copies duplicate it.
class InternalNotifyStartPushEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyStartPushEvent, 1135)
    PushStartInfo_t* pStartInfo = nullptr;  // never null when posted
};

class InternalNotifyStopPushEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyStopPushEvent, 1136)
};

class InternalNotifyRestartPushEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyRestartPushEvent, 1137)
};

class InternalNotifySetPushConfigEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifySetPushConfigEvent, 1138)
    std::string strPushId;  // the push client's own client push id
};

class InternalNotifyPushMessageEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyPushMessageEvent, 1139)
    std::string strMessage;  // the message text exactly as the push client delivered it
};

class InternalNotifyOpenStreamEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyOpenStreamEvent, 1140)
    int64_t iChnlUID = -1;  // channel whose first live stream has just opened
};

class InternalNotifyCloseStreamEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyCloseStreamEvent, 1141)
    int64_t iChnlUID = -1;  // channel whose last live stream has just closed
};

class InternalNotifyWindowStrategy : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyWindowStrategy, 1142)
    int64_t lUserId = -1;
    std::vector<int> vecWindowNums;
};

class InternalNotifySecretKeyChanged : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifySecretKeyChanged, 1143)
    std::string strDeviceId;
    bool bArg1 = false;
};

class InternalNotifySirenStatusEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifySirenStatusEvent, 1144)
    std::string strDeviceId;
    int iChannelId = -1;
    bool bOn = false;
};

class InternalNotifyWhiteLightStatusEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyWhiteLightStatusEvent, 1145)
    std::string strDeviceId;
    int iChannelId = -1;
    bool bOn = false;
};

class InternalNotifyCameraStatusEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(InternalNotifyCameraStatusEvent, 1146)
    std::string strDeviceId;
    int iChannelId = -1;
    bool bOn = false;
};

}  // namespace ZRLogic
