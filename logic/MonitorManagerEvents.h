#pragma once
// Events of the monitor manager: requests 1118-1124 (made by an IMonitorManager operation on
// the caller's thread; the handlers answer none of them) and the notification 1125 (made on
// the bus thread). The client program reads them field by field: the order and the types of
// the fields are part of the exported interface.
#include <cstdint>
#include <vector>

#include "ZRLogicEvent.h"
#include "ZRLogicEventDecl.h"
#include "ZRLogicExport.h"
#include "ZRLogicRecords.h"

namespace ZRLogic {

class ZRLOGIC_API MonitorGetTourSettingEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(MonitorGetTourSettingEvent, 1118)
    int iArg1 = 0;  // out
    int iArg2 = 0;  // out
};

class ZRLOGIC_API MonitorSetTourSettingEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(MonitorSetTourSettingEvent, 1119)
    int iArg1 = 0;  // in
    int iArg2 = 0;  // in
};

class ZRLOGIC_API MonitorGetAllTourSettingEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(MonitorGetAllTourSettingEvent, 1120)
    int iArg1 = 0;
    int iArg2 = 0;
    int iArg3 = 0;
    int iArg4 = 0;
};

class ZRLOGIC_API MonitorPTZControlEvent : public ZRLogicParvixEvent {
    ZRLOGIC_EVENT_MEMBERS(MonitorPTZControlEvent, 1121)
    int64_t iChnlUID = -1;  // in: channel
    double dArg1 = 0.0;     // in
    double dArg2 = 0.0;     // in
    double dArg3 = 0.0;     // in
    int iArg1 = 0;          // in
};

class ZRLOGIC_API MonitorGetZoomFocusEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(MonitorGetZoomFocusEvent, 1122)
    int64_t iChnlUID = -1;  // in: channel
    double dValue = 0.0;    // out: the channel's zoom-and-focus value
};

class ZRLOGIC_API MonitorSetZoomFocusEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(MonitorSetZoomFocusEvent, 1123)
    int64_t iChnlUID = -1;  // in: channel
    int iArg1 = 2;          // in
    double dValue = 0.0;    // in: the value to set
    double dArg1 = 0.0;     // left at 0.0
};

class ZRLOGIC_API MonitorGetUnlimitPlayWindow : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(MonitorGetUnlimitPlayWindow, 1124)
    std::vector<UnlimitWindowInfo_t> vecWindowInfo;  // out: the account's unlimited play windows
};

class ZRLOGIC_API MonitorNotifyUnlimitWindowExpire : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(MonitorNotifyUnlimitWindowExpire, 1125)
    int64_t lUserId = 0;             // user whose unlimited play windows expired
    std::vector<int> vecWindowNums;  // numbers of the expired windows
};

}  // namespace ZRLogic
