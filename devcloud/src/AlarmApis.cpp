/*
 * Answers the alarm message calls for one channel at a time. Each handler first resolves the
 * caller's channel through the shared scope and then builds an AlarmGenerator on the spot, since
 * generated alarms are computed and not stored. Alarms from the push history are merged in through
 * PushedOf. The state the handlers change and share is the set of deleted ids, which the delete
 * call fills and the bitmap and the list consult. LastItemSecond of the call's time caps what any
 * of them can see.
 */
#include "AlarmApis.h"

#include <algorithm>
#include <memory>

#include "AlarmGenerator.h"
#include "ChannelItemQueries.h"
#include "CloudTime.h"
#include "DevCloudCodes.h"

namespace devcloud {

namespace {

// The refusal text in AlarmMessageList spells this limit out, so change both together.
constexpr int kMaxCount = 200;

}  // namespace

AlarmApis::AlarmApis(const FixtureModel& fixture, std::string mediaBase, const AlarmPushHistory* pushed)
    : m_scope(fixture), m_pushed(pushed), m_mediaBase(std::move(mediaBase)) {}

// Drops alarms later than lastSec as well as deleted ones, so pushed alarms obey the same two
// rules that the generator applies to its own. A null history gives an empty list, so callers need
// no check.
std::vector<GeneratedAlarm> AlarmApis::PushedOf(const ScopedChannel& ch, int64_t lastSec,
                                                const std::function<bool(int64_t id)>& deleted) const {
    std::vector<GeneratedAlarm> out;
    if (m_pushed == nullptr) {
        return out;
    }
    for (GeneratedAlarm& a : m_pushed->Of(ch.deviceId, ch.channelNo)) {
        if (a.timeSec <= lastSec && !deleted(a.id)) {
            out.push_back(std::move(a));
        }
    }
    return out;
}

// Alarm 5 of device D1, channel 0, gives ".../media/picture/D1/0/a5-t.jpg" for n = 0 and
// ".../a5-2.jpg" for n = 2.
std::string AlarmApis::PictureUrl(const std::string& deviceId, int channelNo, int64_t alarmId, int n) const {
    return m_mediaBase + "/media/picture/" + deviceId + "/" + std::to_string(channelNo) + "/a" +
           std::to_string(alarmId) + "-" + (n == 0 ? std::string("t") : std::to_string(n)) + ".jpg";
}

ApiResult AlarmApis::AlarmMessageBitmap(const ApiCall& call) const {
    ScopedChannel ch;
    ApiResult failure;
    if (!m_scope.Resolve(call, &ch, &failure)) {
        return failure;
    }
    const AlarmGenerator gen(ch.deviceId, ch.channelNo, ch.cloudRecordsPerDay, ch.alarmsPerDay);
    const auto deleted = m_deleted.Of(ch);
    const int64_t lastSec = LastItemSecond(call.nowMs);
    // Fetched once, ahead of the per-day callback below, which then scans this list for a day
    // without generated alarms.
    const std::vector<GeneratedAlarm> pushed = PushedOf(ch, lastSec, deleted);
    return MonthBitmap(call.body, [&](int64_t day) {
        return gen.HasAlarms(day, lastSec, deleted) ||
               std::any_of(pushed.begin(), pushed.end(),
                           [day](const GeneratedAlarm& a) { return DayOfSeconds(a.timeSec) == day; });
    });
}

ApiResult AlarmApis::AlarmMessageList(const ApiCall& call) const {
    ScopedChannel ch;
    ApiResult failure;
    if (!m_scope.Resolve(call, &ch, &failure)) {
        return failure;
    }
    const int count = call.body["count"].asInt();
    if (count < 1 || count > kMaxCount) {
        return ApiFailure(kCodeBadParameter, "bad parameter: count must be 1 to 200");
    }
    ListWindow w;
    if (!ParseListWindow(call, "lastAlarmId", &w, &failure)) {
        return failure;
    }
    const AlarmGenerator gen(ch.deviceId, ch.channelNo, ch.cloudRecordsPerDay, ch.alarmsPerDay);
    const std::string type = call.body["alarmType"].asString();
    const bool anyType = type.empty() || type == "-1";
    const int64_t lastSec = LastItemSecond(call.nowMs);
    const auto deleted = m_deleted.Of(ch);
    // The generator may stop at count although pushed alarms are still to come: a generated alarm
    // it leaves out already has count newer ones ahead of it, so merging, sorting and cutting
    // still gives the right page.
    std::vector<GeneratedAlarm> alarms =
        gen.ListDecrease(w.beginSec, w.endSec, w.beforeId, lastSec, static_cast<size_t>(count), type, deleted);
    // The pushed alarms join the page under the same window, cursor and type; a generated
    // alarm with the id of a pushed one gives way to it.
    for (GeneratedAlarm& a : PushedOf(ch, lastSec, deleted)) {
        if (a.timeSec < w.beginSec || a.timeSec > w.endSec || a.id >= w.beforeId || (!anyType && a.type != type)) {
            continue;
        }
        // Both kinds of id are the second times 1000 plus the channel's suffix, so a push in the
        // same second as a generated alarm has the same id. Without the removal the page would
        // show that id twice.
        alarms.erase(std::remove_if(alarms.begin(), alarms.end(),
                                    [&a](const GeneratedAlarm& g) { return g.id == a.id; }),
                     alarms.end());
        alarms.push_back(std::move(a));
    }
    // Pushed alarms were appended at the end, so the order by id has to be restored before the
    // cut, or the cut would drop the pushed ones instead of the oldest.
    std::stable_sort(alarms.begin(), alarms.end(),
                     [](const GeneratedAlarm& x, const GeneratedAlarm& y) { return x.id > y.id; });
    if (alarms.size() > static_cast<size_t>(count)) {
        alarms.resize(static_cast<size_t>(count));
    }
    vtl::Json::Value list(vtl::Json::arrayValue);
    for (const GeneratedAlarm& a : alarms) {
        vtl::Json::Value v(vtl::Json::objectValue);
        v["alarmId"] = std::to_string(a.id);
        v["alarmType"] = a.type;
        v["time"] = FormatCloudTime(a.timeSec);
        v["token"] = AlarmGenerator::TokenOf(a.recordId);
        v["thumbUrl"] = PictureUrl(ch.deviceId, ch.channelNo, a.id, 0);
        vtl::Json::Value pics(vtl::Json::arrayValue);
        // Starts at 1 because number 0 addresses the thumbnail.
        for (int n = 1; n <= a.pictures; ++n) {
            pics.append(PictureUrl(ch.deviceId, ch.channelNo, a.id, n));
        }
        v["picUrls"] = pics;
        list.append(v);
    }
    ApiResult r;
    r.data["total"] = static_cast<int>(alarms.size());
    r.data["alarms"] = list;
    return r;
}

ApiResult AlarmApis::DeleteAlarmMessage(const ApiCall& call) {
    ScopedChannel ch;
    ApiResult failure;
    if (!m_scope.Resolve(call, &ch, &failure)) {
        return failure;
    }
    const AlarmGenerator gen(ch.deviceId, ch.channelNo, ch.cloudRecordsPerDay, ch.alarmsPerDay);
    const int64_t lastSec = LastItemSecond(call.nowMs);
    // An id is remembered only if a generated or pushed alarm with it exists by lastSec, so an
    // alarm still to come cannot be deleted ahead of its time. The call succeeds even when no id
    // matched.
    m_deleted.AddKnown(ch, call.body["alarmIds"], [&](int64_t id) {
        GeneratedAlarm a;
        return gen.FindAlarm(id, lastSec, &a) ||
               (m_pushed != nullptr && m_pushed->Find(ch.deviceId, ch.channelNo, id, &a) && a.timeSec <= lastSec);
    });
    return ApiResult();
}

void RegisterAlarmApis(const FixtureModel& fixture, const ServiceAddress& self, const AlarmPushHistory* pushed,
                       const AlarmApis::Registrar& add) {
    // One object serves all three handlers. With one object each, the list and the bitmap would
    // not see what the delete handler removed.
    auto apis = std::make_shared<AlarmApis>(fixture, MediaBaseOf(self), pushed);
    add("smbMessage", "AlarmMessageBitmap", ApiAccess::Session,
        [apis](const ApiCall& c) { return apis->AlarmMessageBitmap(c); });
    add("smbMessage", "AlarmMessageList", ApiAccess::Session,
        [apis](const ApiCall& c) { return apis->AlarmMessageList(c); });
    add("smbMessage", "DeleteAlarmMessage", ApiAccess::Session,
        [apis](const ApiCall& c) { return apis->DeleteAlarmMessage(c); });
}

}  // namespace devcloud
