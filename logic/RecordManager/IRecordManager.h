#pragma once
// Interface of the record manager (module 3 of ZRLogic::GetLogicMdl): cloud record calendars,
// lists, deletion and the record of an alarm token. Its own operations follow the six of
// IZRLogic in a fixed slot order.
//
// Every operation below is a request: it fills an event, posts it on the bus and returns the
// request's sequence number at once, or -1 when nothing was posted (library not initialised,
// manager not registered, or a required argument null). The answer, where there is one,
// reaches every observer's response callback on the bus thread.
// Threads: any.
#include <cstdint>
#include <vector>

#include "IZRLogic.h"
#include "ZRLogicExport.h"
#include "ZRLogicRecords.h"

namespace ZRLogic {

class ZRLOGIC_API IRecordManager : public IZRLogic {
public:
    // 7. Day bitmaps of the months from the begin month to the end month (request 1096).
    // szArg1 is carried but not read (null is taken as empty).
    virtual int QueryCloudRecordBitmap(int64_t iChnlUID, const char* szArg1, int iBeginYear, int iBeginMonth,
                                       int iEndYear, int iEndMonth) = 0;
    // 8. Up to iCount cloud records of a time range, newest first, fetched in pages of 30
    // (request 1097). szBeginTime and szEndTime are required; szLastRecordId is the record id
    // after which the list continues (null or "-1": from the start); szArg1 is not read.
    virtual int QueryCloudRecord(int64_t iChnlUID, const char* szArg1, const char* szBeginTime,
                                 const char* szEndTime, const char* szLastRecordId, int iCount) = 0;
    // 9. Deletes the records by their id texts (request 1098). pRecords is required.
    virtual int DeleteCloudRecord(int64_t iChnlUID, const std::vector<CloudRecordInfo_t>* pRecords) = 0;
    // 10-12. Device record queries (requests 1099, 1100, 1101); they are never answered.
    virtual int QueryLocalRecordBitmap(int64_t iChnlUID, int iBeginYear, int iBeginMonth, int iEndYear,
                                       int iEndMonth) = 0;
    virtual int QueryLocalRecord(int64_t iChnlUID, const char* szBeginTime, const char* szEndTime, int iArg1,
                                 int iArg2) = 0;
    virtual int QueryDevRecordFile(const char* szDeviceId, int iChannelId, int iUnused, int iBeginYear,
                                   int iBeginMonth, int iBeginDay, int iBeginHour, int iBeginMinute,
                                   int iBeginSecond, int iEndYear, int iEndMonth, int iEndDay, int iEndHour,
                                   int iEndMinute, int iEndSecond, int iArg1, int iArg2) = 0;
    // 13. The cloud record of an alarm message's token (request 1102). All three texts are
    // required; szChannelId is the channel number as decimal text.
    virtual int GetCloudRecordByToken(const char* szDeviceId, const char* szChannelId,
                                      const char* szToken) = 0;

protected:
    ~IRecordManager() = default;  // owned by the library
};

}  // namespace ZRLogic
