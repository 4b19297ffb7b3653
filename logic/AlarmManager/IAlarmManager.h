#pragma once
// Interface of the alarm manager (module 4 of ZRLogic::GetLogicMdl): alarm calendars, pages
// of alarm messages and their deletion for one channel. Its own operations follow the six
// of IZRLogic in a fixed slot order.
//
// Every operation below is a request: it fills an event, posts it on the bus and returns the
// request's sequence number at once, or -1 when nothing was posted (library not initialised,
// manager not registered, or a required argument null). Every posted request is answered
// once, to every observer's response callback on the bus thread.
// Threads: any.
#include <cstdint>
#include <vector>

#include "IZRLogic.h"
#include "ZRLogicExport.h"
#include "ZRLogicRecords.h"

namespace ZRLogic {

class ZRLOGIC_API IAlarmManager : public IZRLogic {
public:
    // 7. The day bitmap of one month (request 1105). The two last values are not used.
    virtual int QueryAlarmBitmap(int64_t iChnlUID, int iYear, int iMonth, int iUnused1, int iUnused2) = 0;
    // 8. One page of alarm messages (request 1106). All three texts are required;
    // szLastAlarmId is the alarm id after which the page starts ("-1": from the start).
    virtual int QueryAlarm(int64_t iChnlUID, const char* szBeginTime, const char* szEndTime,
                           const char* szLastAlarmId, int iCount) = 0;
    // 9. Deletes the messages by their alarm ids, in batches of 30 (request 1107).
    // pAlarms is required.
    virtual int DeleteAlarm(int64_t iChnlUID, const std::vector<AlarmMsgInfo_t>* pAlarms) = 0;

protected:
    ~IAlarmManager() = default;  // owned by the library
};

}  // namespace ZRLogic
