#include "AlarmApis.h"

#include <memory>

#include "AlarmGenerator.h"
#include "CloudTime.h"
#include "DevCloudCodes.h"
#include "RecordApis.h"

namespace devcloud {

namespace {

constexpr int kMaxCount = 200;

ApiResult Fail(int code, const std::string& message) {
    ApiResult r;
    r.code = code;
    r.message = message;
    return r;
}

std::string ChannelKey(const ScopedChannel& ch) {
    return ch.deviceId + "/" + std::to_string(ch.channelNo);
}

}  // namespace

AlarmApis::AlarmApis(const FixtureModel& fixture, std::string mediaBase)
    : m_scope(fixture), m_mediaBase(std::move(mediaBase)) {}

std::string AlarmApis::PictureUrl(const std::string& deviceId, int channelNo, int64_t alarmId, int n) const {
    return m_mediaBase + "/media/picture/" + deviceId + "/" + std::to_string(channelNo) + "/a" +
           std::to_string(alarmId) + "-" + (n == 0 ? std::string("t") : std::to_string(n)) + ".jpg";
}

bool AlarmApis::IsDeleted(const std::string& channelKey, int64_t id) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_deleted.find(channelKey);
    return it != m_deleted.end() && it->second.count(id) > 0;
}

ApiResult AlarmApis::AlarmMessageBitmap(const ApiCall& call) const {
    ScopedChannel ch;
    int code = 0;
    std::string message;
    if (!m_scope.Resolve(call, &ch, &code, &message)) {
        return Fail(code, message);
    }
    const int year = call.body["year"].asInt();
    const int month = call.body["month"].asInt();
    if (year < 1970 || year > 9999 || month < 1 || month > 12) {
        return Fail(kCodeBadParameter, "bad parameter: year or month");
    }
    const AlarmGenerator gen(ch.deviceId, ch.channelNo);
    const std::string key = ChannelKey(ch);
    const int64_t today = TodayOf(call.nowMs);
    std::string bitmap;
    for (int d = 1; d <= DaysInMonth(year, month); ++d) {
        const bool any = gen.HasAlarms(DaysFromCivil(year, month, d), today,
                                       [&](int64_t id) { return IsDeleted(key, id); });
        bitmap += any ? '1' : '0';
    }
    ApiResult r;
    r.data["bitmap"] = bitmap;
    return r;
}

ApiResult AlarmApis::AlarmMessageList(const ApiCall& call) const {
    ScopedChannel ch;
    int code = 0;
    std::string message;
    if (!m_scope.Resolve(call, &ch, &code, &message)) {
        return Fail(code, message);
    }
    const int count = call.body["count"].asInt();
    int64_t beginSec = 0;
    int64_t endSec = 0;
    int64_t beforeId = 0;
    if (count < 1 || count > kMaxCount) {
        return Fail(kCodeBadParameter, "bad parameter: count must be 1 to 200");
    }
    if (!ParseCloudTime(call.body["beginTime"].asString(), &beginSec) ||
        !ParseCloudTime(call.body["endTime"].asString(), &endSec)) {
        return Fail(kCodeBadParameter, "bad parameter: times must be yyyyMMddTHHmmss");
    }
    if (!ParseListCursor(call.body["lastAlarmId"].asString(), &beforeId)) {
        return Fail(kCodeBadParameter, "bad parameter: lastAlarmId");
    }
    if (call.repeatCursor) {
        ParseListCursor("-1", &beforeId);  // injected fault: the cursor is not followed
    }
    const AlarmGenerator gen(ch.deviceId, ch.channelNo);
    const std::string key = ChannelKey(ch);
    const auto alarms =
        gen.ListDecrease(beginSec, endSec, beforeId, TodayOf(call.nowMs), static_cast<size_t>(count),
                         call.body["alarmType"].asString(), [&](int64_t id) { return IsDeleted(key, id); });
    vtl::Json::Value list(vtl::Json::arrayValue);
    for (const GeneratedAlarm& a : alarms) {
        vtl::Json::Value v(vtl::Json::objectValue);
        v["alarmId"] = std::to_string(a.id);
        v["alarmType"] = a.type;
        v["time"] = FormatCloudTime(a.timeSec);
        v["token"] = AlarmGenerator::TokenOf(a.recordId);
        v["thumbUrl"] = PictureUrl(ch.deviceId, ch.channelNo, a.id, 0);
        vtl::Json::Value pics(vtl::Json::arrayValue);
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
    int code = 0;
    std::string message;
    if (!m_scope.Resolve(call, &ch, &code, &message)) {
        return Fail(code, message);
    }
    const AlarmGenerator gen(ch.deviceId, ch.channelNo);
    const int64_t today = TodayOf(call.nowMs);
    std::set<int64_t> ids;
    for (const auto& v : call.body["alarmIds"]) {
        int64_t id = 0;
        GeneratedAlarm a;
        if (v.isString() && v.asString() != "-1" && ParseListCursor(v.asString(), &id) &&
            gen.FindAlarm(id, today, &a)) {
            ids.insert(id);
        }
    }
    std::lock_guard<std::mutex> l(m_lock);
    m_deleted[ChannelKey(ch)].insert(ids.begin(), ids.end());
    return ApiResult();
}

void RegisterAlarmApis(const FixtureModel& fixture, const ServiceAddress& self,
                       const AlarmApis::Registrar& add) {
    auto apis = std::make_shared<AlarmApis>(fixture, MediaBaseOf(self));
    add("smbMessage", "AlarmMessageBitmap", ApiAccess::Session,
        [apis](const ApiCall& c) { return apis->AlarmMessageBitmap(c); });
    add("smbMessage", "AlarmMessageList", ApiAccess::Session,
        [apis](const ApiCall& c) { return apis->AlarmMessageList(c); });
    add("smbMessage", "DeleteAlarmMessage", ApiAccess::Session,
        [apis](const ApiCall& c) { return apis->DeleteAlarmMessage(c); });
}

}  // namespace devcloud
