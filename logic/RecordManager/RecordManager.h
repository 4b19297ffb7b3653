#pragma once
// The record manager, module 3 of the library: cloud record calendars, lists, deletion and
// the record of an alarm token, each a request answered from the cloud's smbCloud API on the
// main REST client. The channel's device serial and channel number come from the device
// manager's channel record. The device record requests (1099-1101) are accepted and never
// answered. The manager keeps no state between requests.
//
// Threads: the IRecordManager operations on any thread (they only post); Init/UnInit on the
// thread that creates or removes the manager; OnRequest and the handlers on the bus worker
// thread, one request after the other, each blocking for its REST calls (10 s time-out each).
#include <cstdint>
#include <string>
#include <vector>

#include "RecordManager/IRecordManager.h"
#include "ZRLogicBase.h"

namespace ZRLogic {

struct ChannelInfo_t;

class RecordManager : public ZRLogicBase<IRecordManager> {
public:
    RecordManager(ZRLogicImpl* pImpl, int iModuleId);
    ~RecordManager() override;

    int Init() override;
    int UnInit() override;

    int QueryCloudRecordBitmap(int64_t iChnlUID, const char* szArg1, int iBeginYear, int iBeginMonth,
                               int iEndYear, int iEndMonth) override;
    int QueryCloudRecord(int64_t iChnlUID, const char* szArg1, const char* szBeginTime, const char* szEndTime,
                         const char* szLastRecordId, int iCount) override;
    int DeleteCloudRecord(int64_t iChnlUID, const std::vector<CloudRecordInfo_t>* pRecords) override;
    int QueryLocalRecordBitmap(int64_t iChnlUID, int iBeginYear, int iBeginMonth, int iEndYear,
                               int iEndMonth) override;
    int QueryLocalRecord(int64_t iChnlUID, const char* szBeginTime, const char* szEndTime, int iArg1,
                         int iArg2) override;
    int QueryDevRecordFile(const char* szDeviceId, int iChannelId, int iUnused, int iBeginYear,
                           int iBeginMonth, int iBeginDay, int iBeginHour, int iBeginMinute, int iBeginSecond,
                           int iEndYear, int iEndMonth, int iEndDay, int iEndHour, int iEndMinute,
                           int iEndSecond, int iArg1, int iArg2) override;
    int GetCloudRecordByToken(const char* szDeviceId, const char* szChannelId, const char* szToken) override;

    // Bus thread: dispatches 1096-1102 to their handlers, other ids to the base.
    int OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override;

private:
    int OnQueryCloudRecordBitmap(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    int OnQueryCloudRecord(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    int OnDeleteCloudRecord(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    int OnGetCloudRecordByToken(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);

    // Bus thread: the channel record of the device manager; false when it has none.
    bool LookupChannel(int64_t iChnlUID, ChannelInfo_t* pInfo);
};

}  // namespace ZRLogic
