#pragma once
// AlarmPushControl: a control call that pushes one alarm of a fixture channel, built like the
// alarms devcloud makes up for its channels (AlarmGenerator), at the present time:
//   POST /_control/alarm/push  {"channel": fixture channel id ("c-0002"),
//                               "pushId" | "account" | "pushParam": text,
//                               "type": "videoMotion" (default) | "human"}
// The alert carries msgId (the time in seconds times 1000 plus the channel's per-channel
// number), msgType, msgTime (now), the local-time text "yyyyMMddTHHmmss" (key "localTime"),
// msgTitle, msgBody, msgDeviceId, msgChannelId, msgChannelName, msgToken (the token of the
// record that holds the alarm's moment), msgPicUrl (its first picture on the media path,
// AlarmApis::PictureUrl) and msgRemark; it is published through the push control
// (POST /_control/push). Answers the push control's answer with the alert added:
// {"ok": true, "deliveries": [...], "alert": {...}}; 404 for an unknown channel, 400 for a bad
// body, and the push control's errors.
// The record: the channel's made-up record that holds the moment, else one made for an earlier
// pushed alarm that holds it, else a new one from the moment to the channel's next record (at
// most a record's length; RecordGenerator::GapRecordFrom), so that the alarm plays its moment
// whenever it is pushed. A record deleted through the record APIs holds no moment: an alarm
// inside one gets a new record (begun a second earlier when the deleted one began at that
// very second, as ids follow begin times), never the deleted one. A pushed alarm and a record made for it are remembered in the history
// (AlarmPushHistory), where the alarm APIs list the alarm as an alarm of its channel, with the
// token the alert carried, and the record APIs the record as a record of the channel.
// Threads: any.
#include <cstdint>
#include <functional>
#include <string>

#include "AlarmGenerator.h"
#include "AlarmPushHistory.h"
#include "ApiRouter.h"
#include "DeletedIds.h"
#include "FixtureModel.h"
#include "PushControl.h"

namespace devcloud {

class AlarmPushControl {
public:
    // mediaBase: "http://host:port" that picture addresses start with; nowMs: the clock;
    // history: where the pushed alarms go; deletedRecords: the records the record APIs deleted
    // (RecordApis), or null. The fixture, the push control, the history and the deleted
    // records must outlive the object.
    AlarmPushControl(const FixtureModel& fixture, PushControl& push, std::string mediaBase,
                     std::function<int64_t()> nowMs, AlarmPushHistory& history,
                     const DeletedIds* deletedRecords = nullptr);

    static bool Serves(const std::string& path) { return path == "/_control/alarm/push"; }
    HttpAnswer Handle(const std::string& method, const std::string& path, const std::string& body);

    // The alert of an alarm of `channel` at nowSec (local-time text in the process's time
    // zone) and, when alarm is not null, the alarm as the alarm APIs list it (its time on the
    // local clock). When no record the channel has yet holds that moment, *newRecord (when not
    // null) receives the one made for it, which the caller remembers once the alarm is out, and
    // *madeRecord is true; else *madeRecord is false. False for a time before the records begin.
    bool BuildAlert(const FixtureChannel& channel, const std::string& type, int64_t nowSec,
                    vtl::Json::Value* alert, GeneratedAlarm* alarm = nullptr, GeneratedRecord* newRecord = nullptr,
                    bool* madeRecord = nullptr) const;

private:
    const FixtureModel& m_fixture;
    PushControl& m_push;
    std::string m_mediaBase;
    std::function<int64_t()> m_nowMs;
    AlarmPushHistory& m_history;
    const DeletedIds* m_deletedRecords;
};

}  // namespace devcloud
