#pragma once
// AlarmPushControl: a control call that pushes one alarm of a fixture channel, built like the
// alarms devcloud makes up for its channels (AlarmGenerator), at the present time:
//   POST /_control/alarm/push  {"channel": fixture channel id ("c-0002"),
//                               "pushId" | "account" | "pushParam": text,
//                               "type": "videoMotion" (default) | "human"}
// The alert carries msgId (the time in seconds times 1000 plus the channel's per-channel
// number), msgType, msgTime (now), the local-time text "yyyyMMddTHHmmss" (key "localTime"),
// msgTitle, msgBody, msgDeviceId, msgChannelId, msgChannelName, msgToken (the token of the
// channel's latest record that began by now), msgPicUrl (its first picture on the media path,
// AlarmApis::PictureUrl) and msgRemark; it is published through the push control
// (POST /_control/push). Answers the push control's answer with the alert added:
// {"ok": true, "deliveries": [...], "alert": {...}}; 404 for an unknown channel or a channel
// without a record by now, 400 for a bad body, and the push control's errors.
// A pushed alarm is remembered in the history (AlarmPushHistory), where the alarm APIs list it
// as an alarm of its channel, with the token the alert carried.
// Threads: any.
#include <cstdint>
#include <functional>
#include <string>

#include "AlarmGenerator.h"
#include "AlarmPushHistory.h"
#include "ApiRouter.h"
#include "FixtureModel.h"
#include "PushControl.h"

namespace devcloud {

class AlarmPushControl {
public:
    // mediaBase: "http://host:port" that picture addresses start with; nowMs: the clock;
    // history: where the pushed alarms go. The fixture, the push control and the history must
    // outlive the object.
    AlarmPushControl(const FixtureModel& fixture, PushControl& push, std::string mediaBase,
                     std::function<int64_t()> nowMs, AlarmPushHistory& history);

    static bool Serves(const std::string& path) { return path == "/_control/alarm/push"; }
    HttpAnswer Handle(const std::string& method, const std::string& path, const std::string& body);

    // The alert of an alarm of `channel` at nowSec (local-time text in the process's time
    // zone) and, when alarm is not null, the alarm as the alarm APIs list it (its time on the
    // local clock); false when the channel has no record that began by then.
    bool BuildAlert(const FixtureChannel& channel, const std::string& type, int64_t nowSec,
                    vtl::Json::Value* alert, GeneratedAlarm* alarm = nullptr) const;

private:
    const FixtureModel& m_fixture;
    PushControl& m_push;
    std::string m_mediaBase;
    std::function<int64_t()> m_nowMs;
    AlarmPushHistory& m_history;
};

}  // namespace devcloud
