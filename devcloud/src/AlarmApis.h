#pragma once
// AlarmApis: the alarm message APIs of devcloud (smbMessage), over the alarms that
// AlarmGenerator makes up for every fixture channel and those devcloud has pushed
// (AlarmPushHistory), which count as alarms of their channel like any other:
//  - AlarmMessageBitmap: one '0'/'1' per day of a month, '1' where the channel has alarms;
//  - AlarmMessageList: the alarms whose time lies in [beginTime, endTime], newest first,
//    count (1 to 200) of them after the alarm lastAlarmId ("-1" or "": from the newest),
//    of one alarmType ("-1" or "": every type); "total" is the number of alarms in the page;
//  - DeleteAlarmMessage: forgets the listed alarms of the channel (unknown ids are ignored).
// Only a signed-in caller may ask, and only about channels of its account's corps. Pictures
// are addressed on the media path "/media/picture/{serial}/{ch}/a{alarmId}-{n}.jpg" (thumbnail
// "-t") below the given base address; the token names the record the alarm lies in
// (smbCloud GetCloudRecordByToken).
// A fault armed with "repeatCursor" makes the list ignore the cursor.
// Threads: any (the deleted and the pushed alarms are guarded by their own locks).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AlarmGenerator.h"
#include "AlarmPushHistory.h"
#include "ApiHandlers.h"
#include "ApiRegistrar.h"
#include "ChannelItemQueries.h"
#include "ChannelScope.h"
#include "DeletedIds.h"
#include "FixtureModel.h"

namespace devcloud {

class AlarmApis {
public:
    using Handler = ApiHandler;
    using Registrar = ApiRegistrar;

    // mediaBase: "http://host:port" that picture addresses start with; pushed: the alarms
    // pushed so far (null: none). The fixture and the history must outlive the object.
    AlarmApis(const FixtureModel& fixture, std::string mediaBase, const AlarmPushHistory* pushed = nullptr);

    ApiResult AlarmMessageBitmap(const ApiCall& call) const;
    ApiResult AlarmMessageList(const ApiCall& call) const;
    ApiResult DeleteAlarmMessage(const ApiCall& call);

    // The address of picture n (1-based; 0 = the thumbnail) of an alarm.
    std::string PictureUrl(const std::string& deviceId, int channelNo, int64_t alarmId, int n) const;

private:
    // The channel's pushed alarms raised by lastSec that deleted() does not name.
    std::vector<GeneratedAlarm> PushedOf(const ScopedChannel& ch, int64_t lastSec,
                                         const std::function<bool(int64_t id)>& deleted) const;

    ChannelScope m_scope;
    const AlarmPushHistory* m_pushed = nullptr;
    std::string m_mediaBase;
    DeletedIds m_deleted;
};

// Makes the alarm APIs and hands their handlers to `add`; the handlers keep the object alive
// (pushed as in the constructor).
void RegisterAlarmApis(const FixtureModel& fixture, const ServiceAddress& self, const AlarmPushHistory* pushed,
                       const AlarmApis::Registrar& add);

}  // namespace devcloud
