#pragma once
// Events of the alarm manager, type ids 1105-1107: requests made by an IAlarmManager
// operation on the caller's thread and answered on the bus thread. The client program reads
// them field by field: the order and the types of the fields are part of the exported
// interface.
// "in" fields are set when the request is made, "out" fields by the handler for the response.
#include <cstdint>
#include <string>
#include <vector>

#include "ZRLogicEvent.h"
#include "ZRLogicEventDecl.h"
#include "ZRLogicExport.h"
#include "ZRLogicRecords.h"

namespace ZRLogic {

class ZRLOGIC_API AlarmManagerQueryAlarmBitmapEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(AlarmManagerQueryAlarmBitmapEvent, 1105)
    int64_t iChnlUID = -1;  // in: channel
    int iYear = 0;          // in: year
    int iMonth = 0;         // in: month (1 to 12)
    std::string strBitmap;  // out: the month's day bitmap text
};

class ZRLOGIC_API AlarmManagerQueryAlarmEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(AlarmManagerQueryAlarmEvent, 1106)
    int64_t iChnlUID = -1;       // in: channel
    std::string strBeginTime;    // in: start of the time range
    std::string strEndTime;      // in: end of the time range
    std::string strLastAlarmId;  // in: alarm id after which the page starts; out: the page's last
    int iCount = 1;              // in: messages wanted; out: the count the answer returns
    std::vector<AlarmMsgInfo_t> vecAlarmMsg;  // out: the page's messages
};

class ZRLOGIC_API AlarmManagerDeleteAlarmEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(AlarmManagerDeleteAlarmEvent, 1107)
    int64_t iChnlUID = -1;                    // in: channel
    std::vector<AlarmMsgInfo_t> vecAlarmMsg;  // in: the messages to delete
};

}  // namespace ZRLogic
