/*
 * Reads the stored alarm states in bulk and decides whether one of them differs from a channel
 * record.
 */
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeReadStates.h"

#include "Common/CentralData/DBUnreadMessage.h"
#include "MainFrame/QGRTClientApp.h"

namespace GroupTreeReadStates {

Map FromUnreadStore()
{
    Map states;
    if (theClientApp.m_pUnreadMessageDB)
        theClientApp.m_pUnreadMessageDB->GetChannelReadStates(&states);
    return states;
}

bool ChangesRecord(bool bRead, int64_t iStoredTime, bool bRecordAlarmNew, int64_t iRecordAlarmTime)
{
    if (!bRead != bRecordAlarmNew)
        return true;
    // A stored time of 0 or less is no change, whatever the record holds.
    return iStoredTime > 0 && iStoredTime != iRecordAlarmTime;
}

}  // namespace GroupTreeReadStates
