/*
 * Raises an alarm on a fixture channel when a control call asks for it. Handle checks the request,
 * BuildAlert composes the alert around a record that holds the present moment, and PushControl
 * delivers it. Only after a delivery answered with 200 are the alarm, and a record made for it,
 * written to the history. Two clocks run side by side: real Unix seconds for the message time, and
 * local calendar seconds for ids and records.
 */
#include "AlarmPushControl.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

#include "AlarmApis.h"
#include "AlarmGenerator.h"
#include "CloudTime.h"
#include "JsonBody.h"
#include "RecordGenerator.h"
#include "vtl/JsonText.h"

namespace devcloud {

namespace {

HttpAnswer Reply(int status, const vtl::Json::Value& v) {
    HttpAnswer a;
    a.status = status;
    a.body = vtl::JsonText::WriteCompact(v);
    return a;
}

HttpAnswer Error(int status, const std::string& text) {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["ok"] = false;
    v["error"] = text;
    return Reply(status, v);
}

// Gives text such as 20240131T235959, or an empty string if the time cannot be converted.
std::string LocalTimeText(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return "";
    }
    char text[32];
    if (std::strftime(text, sizeof(text), "%Y%m%dT%H%M%S", &local) == 0) {
        return "";
    }
    return text;
}

// A new record of the channel that holds sec and whose id no deleted record has: the one from
// sec itself, else one from the latest second before it whose id is free (a deleted record's id
// is never given again: its begin second is taken), running on as the one from sec would (at
// most a record's length).
bool NewRecordHolding(const RecordGenerator& records, int64_t sec, const std::function<bool(int64_t id)>& deleted,
                      GeneratedRecord* out) {
    const GeneratedRecord fromSec = records.GapRecordFrom(sec);
    // Going back stops before a full record length, because a record that began earlier would end
    // at or before sec and no longer hold it. It also stops at second 0.
    for (int64_t begin = sec; begin >= 0 && sec - begin < RecordGenerator::kRecordSeconds; --begin) {
        GeneratedRecord record = records.GapRecordFrom(begin);
        // The end stays where the record from sec would end, unless that exceeds the record
        // length. If that one ends 600 seconds after sec, a begin 10 seconds earlier gives a
        // record of 610 seconds, length permitting.
        record.endSec = std::min(begin + RecordGenerator::kRecordSeconds, fromSec.endSec);
        if (!deleted(record.id)) {
            *out = record;
            return true;
        }
    }
    return false;
}

}  // namespace

AlarmPushControl::AlarmPushControl(const FixtureModel& fixture, PushControl& push, std::string mediaBase,
                                   std::function<int64_t()> nowMs, AlarmPushHistory& history,
                                   const DeletedIds* deletedRecords)
    : m_fixture(fixture),
      m_push(push),
      m_mediaBase(std::move(mediaBase)),
      m_nowMs(std::move(nowMs)),
      m_history(history),
      m_deletedRecords(deletedRecords) {}

// Stores nothing itself: the caller has to add the alarm and any new record to the history. The
// alert pointer must be valid, while the other three outputs may be null. newRecord is written
// only when a record was made, so read it together with madeRecord.
bool AlarmPushControl::BuildAlert(const FixtureChannel& channel, const std::string& type, int64_t nowSec,
                                  vtl::Json::Value* alert, GeneratedAlarm* alarm, GeneratedRecord* newRecord,
                                  bool* madeRecord) const {
    // The daily alarm count is left out because only the records and the id suffix are used here,
    // and neither depends on it.
    const AlarmGenerator alarms(channel.deviceId, channel.channelId, channel.cloudRecordsPerDay);
    // The records' times are calendar times as the local clock shows them.
    const int64_t lastSec = LocalCalendarSeconds(nowSec * 1000);
    if (lastSec < 0) {
        return false;
    }
    // Without a set of deleted records, every record counts as present.
    const std::function<bool(int64_t id)> deleted = [this, &channel](int64_t id) {
        return m_deletedRecords != nullptr && m_deletedRecords->Contains(channel.deviceId, channel.channelId, id);
    };
    GeneratedRecord record;
    // Prefers a generated record that is not deleted, then one already in the history, and makes a
    // new one only if both fail. A second alarm during a made record thus reuses that record
    // instead of adding an overlapping one.
    const bool made = !(alarms.Records().RecordHolding(lastSec, &record) && !deleted(record.id)) &&
                      !m_history.RecordHolding(channel.deviceId, channel.channelId, lastSec, &record, deleted);
    if (made && !NewRecordHolding(alarms.Records(), lastSec, deleted, &record)) {
        return false;
    }
    if (madeRecord != nullptr) {
        *madeRecord = made;
    }
    if (made && newRecord != nullptr) {
        *newRecord = record;
    }
    // In the frame of the generated alarms' ids (local calendar seconds), so that the alarm just
    // raised is the newest of its day in every time zone, not only on a UTC clock.
    const int64_t id = lastSec * 1000 + alarms.Records().IdSuffix();
    // Built only for PictureUrl, so that the alert's picture address has the same form as those in
    // the alarm list.
    const AlarmApis pictures(m_fixture, m_mediaBase);
    vtl::Json::Value& a = *alert;
    a = vtl::Json::Value(vtl::Json::objectValue);
    a["msgId"] = static_cast<vtl::Json::Int64>(id);
    a["msgType"] = type;
    // Real time, unlike msgId. On a clock 8 hours ahead of UTC, now = 1700000000 gives calendar
    // second 1700028800, and with suffix 7 the id is 1700028800007, while msgTime stays
    // 1700000000.
    a["msgTime"] = static_cast<vtl::Json::Int64>(nowSec);
    a["localTime"] = LocalTimeText(nowSec);
    a["msgTitle"] = "";
    a["msgBody"] = type == "human" ? "Human detection" : "Motion detection";
    a["msgDeviceId"] = channel.deviceId;
    a["msgChannelId"] = channel.channelId;
    a["msgChannelName"] = channel.channelName;
    a["msgToken"] = AlarmGenerator::TokenOf(record.id);
    a["msgPicUrl"] = pictures.PictureUrl(channel.deviceId, channel.channelId, id, 1);
    a["msgRemark"] = "";
    if (alarm != nullptr) {
        // Same id, calendar second and record as in the alert, so the alarm that is listed later
        // matches the one pushed. The single picture is number 1, the one msgPicUrl names.
        alarm->id = id;
        alarm->timeSec = lastSec;
        alarm->recordId = record.id;
        alarm->type = type;
        alarm->pictures = 1;
    }
    return true;
}

HttpAnswer AlarmPushControl::Handle(const std::string& method, const std::string& path, const std::string& body) {
    if (method != "POST" || !Serves(path)) {
        return Error(404, "unknown control call");
    }
    vtl::Json::Value v;
    if (ReadJsonBody(body, 100, &v) != JsonBodyFault::kNone) {
        return Error(400, "the body must be a JSON object");
    }
    if (!v["channel"].isString()) {
        return Error(400, "\"channel\" (a fixture channel id) is required");
    }
    // A missing type means videoMotion, but a type that is not a string becomes empty and is
    // refused by the next check.
    const std::string type = v.isMember("type") ? (v["type"].isString() ? v["type"].asString() : "") : "videoMotion";
    if (type != "videoMotion" && type != "human") {
        return Error(400, "\"type\" must be \"videoMotion\" or \"human\"");
    }
    const FixtureChannel* channel = nullptr;
    for (const FixtureChannel& c : m_fixture.channels) {
        // Matches the fixture's own channel id, not the device id and channel number that the
        // alert carries.
        if (c.id == v["channel"].asString()) {
            channel = &c;
            break;
        }
    }
    if (channel == nullptr) {
        return Error(404, "no such channel");
    }
    vtl::Json::Value alert;
    GeneratedAlarm alarm;
    GeneratedRecord record;
    bool madeRecord = false;
    if (!BuildAlert(*channel, type, m_nowMs() / 1000, &alert, &alarm, &record, &madeRecord)) {
        return Error(404, "no record can hold this time");
    }

    vtl::Json::Value push(vtl::Json::objectValue);
    // Copies just the targets the caller gave and leaves it to PushControl to judge whether they
    // suffice.
    for (const char* target : {"pushId", "account", "pushParam"}) {
        if (v.isMember(target)) {
            push[target] = v[target];
        }
    }
    vtl::Json::Value element(vtl::Json::objectValue);
    element["content"]["alert"] = alert;
    vtl::Json::Value message(vtl::Json::arrayValue);
    message.append(element);
    // The message travels as a string that itself contains JSON, an array with one element:
    // [{"content":{"alert":{...}}}]. Hence it is written to text here and once more as part of the
    // whole body below.
    push["message"] = vtl::JsonText::WriteCompact(message);
    HttpAnswer answer = m_push.Handle("POST", "/_control/push", vtl::JsonText::WriteCompact(push));
    // A push that failed goes back unchanged and leaves no trace in the history, so the alarm list
    // does not show an alarm that was not accepted for delivery.
    if (answer.status != 200) {
        return answer;
    }
    // The record goes in before the alarm, so that whoever finds the alarm in the history can
    // already find the record its token names.
    if (madeRecord) {
        m_history.AddRecord(channel->deviceId, channel->channelId, record);
    }
    m_history.Add(channel->deviceId, channel->channelId, alarm);
    vtl::Json::Value out;
    // By now the alarm is pushed and stored, so an answer that cannot be extended is passed on as
    // it is instead of being turned into an error.
    if (!vtl::JsonText::Read(answer.body, &out, vtl::JsonReadOptions::Strict(100)) || !out.isObject()) {
        return answer;
    }
    out["alert"] = alert;
    return Reply(200, out);
}

}  // namespace devcloud
