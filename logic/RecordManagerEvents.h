#pragma once
// Events of the record manager, type ids 1096-1102: requests made by an IRecordManager
// operation on the caller's thread and, where the handler answers, answered on the bus
// thread. The client program reads them field by field: the order and the types of the
// fields are part of the exported interface.
// "in" fields are set when the request is made, "out" fields by the handler for the response.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ZRLogicEvent.h"
#include "ZRLogicEventDecl.h"
#include "ZRLogicExport.h"
#include "ZRLogicRecords.h"

namespace ZRLogic {

class ZRLOGIC_API RecordManagerQueryCloudRecordBitmapEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(RecordManagerQueryCloudRecordBitmapEvent, 1096)
    int64_t iChnlUID = -1;  // in: channel
    int iBeginYear = 0;     // in: first year of the range
    int iBeginMonth = 0;    // in: first month of the range (1 to 12)
    int iEndYear = 0;       // in: last year of the range
    int iEndMonth = 0;      // in: last month of the range (1 to 12)
    std::string strArg1;    // in: not read
    // out: month ("%04d%02d") to day bitmap text; character i is day i + 1, '1' = records
    std::map<std::string, std::string> mapBitmap;
};

class ZRLOGIC_API RecordManagerQueryCloudRecordEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(RecordManagerQueryCloudRecordEvent, 1097)
    int64_t iChnlUID = -1;                     // in: channel
    std::string strBeginTime;                  // in: start of the time range
    std::string strEndTime;                    // in: end of the time range
    std::string strLastRecordId = "-1";        // in: record id after which the list continues
    int iCount = 1;                            // in: number of records wanted per page
    std::string strArg1;                       // in: not read
    std::vector<CloudRecordInfo_t> vecRecord;  // out: the records of all pages
};

class ZRLOGIC_API RecordManagerDeleteCloudRecordEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(RecordManagerDeleteCloudRecordEvent, 1098)
    int64_t iChnlUID = -1;                     // in: channel
    std::vector<CloudRecordInfo_t> vecRecord;  // in: the records to delete
};

class ZRLOGIC_API RecordManagerQueryLocalRecordBitmapEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(RecordManagerQueryLocalRecordBitmapEvent, 1099)
    int64_t iChnlUID = -1;                         // in: channel
    int iBeginYear = 0;                            // in: first year
    int iBeginMonth = 0;                           // in: first month
    int iEndYear = 0;                              // in: last year
    int iEndMonth = 0;                             // in: last month
    std::map<std::string, std::string> mapBitmap;  // out: month to day bitmap text
};

class ZRLOGIC_API RecordManagerQueryLocalRecordEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(RecordManagerQueryLocalRecordEvent, 1100)
    int64_t iChnlUID = -1;                     // in: channel
    std::string strBeginTime;                  // in: start of the time range
    std::string strEndTime;                    // in: end of the time range
    int iArg1 = 1;                             // in
    int iArg2 = 1;                             // in
    std::vector<LocalRecordInfo_t> vecRecord;  // out: records found
};

class ZRLOGIC_API RecordManagerQueryDevRecordFileEvent : public ZRLogicParvixEvent {
    ZRLOGIC_EVENT_MEMBERS(RecordManagerQueryDevRecordFileEvent, 1101)
    std::string strDeviceId;                   // in: device serial
    int iChannelId = 0;                        // in: channel number on the device
    DevRecordTime_t stuBeginTime;              // in: start of the range
    DevRecordTime_t stuEndTime;                // in: end of the range
    int iArg1 = 0;                             // in
    int iArg2 = 0;                             // in
    std::vector<LocalRecordInfo_t> vecRecord;  // out: records found
};

class ZRLOGIC_API RecordManagerGetCloudRecordByTokenEvent : public ZRLogicEvent {
    ZRLOGIC_EVENT_MEMBERS(RecordManagerGetCloudRecordByTokenEvent, 1102)
    std::string strDeviceId;          // in: device serial
    std::string strChannelId;         // in: channel number on the device, decimal text
    std::string strToken;             // in: token of the alarm message
    CloudRecordInfo_t stuRecordInfo;  // out: the record found
};

}  // namespace ZRLogic
