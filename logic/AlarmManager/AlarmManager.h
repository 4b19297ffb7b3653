#pragma once
// The alarm manager, module 4 of the library: the alarm calendar of a month, one page of
// alarm messages, and the deletion of messages for one camera channel, each a request
// answered from the cloud's smbMessage API on the main REST client. The channel's device
// serial and channel number come from the device manager's channel record. Every request is
// answered exactly once.
//
// The manager can also answer from three built-in test messages instead of the cloud
// (LoadTestData); nothing in the system switches this on.
//
// Threads: the IAlarmManager operations on any thread (they only post); Init/UnInit on the
// thread that creates or removes the manager; OnRequest and the handlers on the bus worker
// thread, one request after the other, each blocking for its REST calls (10 s time-out each).
// LoadTestData before the first request is posted.
#include <cstdint>
#include <vector>

#include "AlarmManager/IAlarmManager.h"
#include "ZRLogicBase.h"

namespace ZRLogic {

struct ChannelInfo_t;

class AlarmManager : public ZRLogicBase<IAlarmManager> {
public:
    AlarmManager(ZRLogicImpl* pImpl, int iModuleId);
    ~AlarmManager() override;

    int Init() override;
    int UnInit() override;

    int QueryAlarmBitmap(int64_t iChnlUID, int iYear, int iMonth, int iUnused1, int iUnused2) override;
    int QueryAlarm(int64_t iChnlUID, const char* szBeginTime, const char* szEndTime,
                   const char* szLastAlarmId, int iCount) override;
    int DeleteAlarm(int64_t iChnlUID, const std::vector<AlarmMsgInfo_t>* pAlarms) override;

    // Bus thread: dispatches 1105-1107 to their handlers, other ids to the base.
    int OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override;

    // Switches to the built-in test messages: every request is then answered with result 0
    // after m_iTestDelayMs milliseconds on the bus thread, without a cloud call.
    void LoadTestData();

private:
    int OnQueryAlarmBitmap(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    int OnQueryAlarm(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    int OnDeleteAlarm(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    // Test-data answers of the three requests (result 0, after the delay).
    void AnswerFromTestData(ZRLogicEvent* pEvent);

    // Bus thread: the channel record of the device manager; false when it has none.
    bool LookupChannel(int64_t iChnlUID, ChannelInfo_t* pInfo);

    bool m_bUseTestData = false;
    int m_iTestDelayMs = 1000;
    std::vector<AlarmMsgInfo_t> m_vecTestAlarm;
};

}  // namespace ZRLogic
