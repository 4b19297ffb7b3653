#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeReadStates.h"

namespace GroupTreeReadStates {

Map FromUnreadStore()
{
    return Map();
}

bool ChangesRecord(bool bRead, int64_t iStoredTime, bool bRecordAlarmNew, int64_t iRecordAlarmTime)
{
    if (!bRead != bRecordAlarmNew)
        return true;
    return iStoredTime > 0 && iStoredTime != iRecordAlarmTime;
}

}  // namespace GroupTreeReadStates
