#include "RecordApis.h"

#include <limits>
#include <memory>

#include "AlarmGenerator.h"
#include "CloudTime.h"
#include "DevCloudCodes.h"
#include "RecordGenerator.h"

namespace devcloud {

namespace {

constexpr int kMaxPageSize = 100;

ApiResult Fail(int code, const std::string& message) {
    ApiResult r;
    r.code = code;
    r.message = message;
    return r;
}

std::string ChannelKey(const ScopedChannel& ch) {
    return ch.deviceId + "/" + std::to_string(ch.channelNo);
}

bool ParsePageSize(const std::string& text, int* size) {
    if (text.empty() || text.size() > 3) {
        return false;
    }
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > kMaxPageSize) {
        return false;
    }
    *size = v;
    return true;
}

}  // namespace

std::string MediaBaseOf(const ServiceAddress& self) {
    return "http://" + self.host + ":" + std::to_string(self.httpPort);
}

bool ParseListCursor(const std::string& text, int64_t* beforeId) {
    if (text.empty() || text == "-1") {
        *beforeId = std::numeric_limits<int64_t>::max();
        return true;
    }
    if (text.size() > 18) {
        return false;
    }
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    *beforeId = v;
    return true;
}

int64_t TodayOf(int64_t nowMs) {
    return DayOfSeconds(nowMs / 1000);
}

RecordApis::RecordApis(const FixtureModel& fixture, std::string mediaBase)
    : m_scope(fixture), m_mediaBase(std::move(mediaBase)) {}

std::string RecordApis::ThumbUrl(const std::string& deviceId, int channelNo, int64_t recordId) const {
    return m_mediaBase + "/media/picture/" + deviceId + "/" + std::to_string(channelNo) + "/r" +
           std::to_string(recordId) + ".jpg";
}

bool RecordApis::IsDeleted(const std::string& channelKey, int64_t id) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_deleted.find(channelKey);
    return it != m_deleted.end() && it->second.count(id) > 0;
}

ApiResult RecordApis::CloudRecordBitmap(const ApiCall& call) const {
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
    const RecordGenerator gen(ch.deviceId, ch.channelNo);
    const std::string key = ChannelKey(ch);
    const int64_t today = TodayOf(call.nowMs);
    std::string bitmap;
    for (int d = 1; d <= DaysInMonth(year, month); ++d) {
        const int64_t day = DaysFromCivil(year, month, d);
        bool any = false;
        if (day <= today && gen.IsRecordDay(day)) {
            for (int slot = 0; slot < RecordGenerator::kSlotsPerDay && !any; ++slot) {
                any = !IsDeleted(key, gen.RecordAt(day, slot).id);
            }
        }
        bitmap += any ? '1' : '0';
    }
    ApiResult r;
    r.data["bitmap"] = bitmap;
    return r;
}

ApiResult RecordApis::CloudRecordListDecrease(const ApiCall& call) const {
    ScopedChannel ch;
    int code = 0;
    std::string message;
    if (!m_scope.Resolve(call, &ch, &code, &message)) {
        return Fail(code, message);
    }
    int pageSize = 0;
    int64_t beginSec = 0;
    int64_t endSec = 0;
    int64_t beforeId = 0;
    if (!ParsePageSize(call.body["pageSize"].asString(), &pageSize)) {
        return Fail(kCodeBadParameter, "bad parameter: pageSize must be 1 to 100");
    }
    if (!ParseCloudTime(call.body["beginTime"].asString(), &beginSec) ||
        !ParseCloudTime(call.body["endTime"].asString(), &endSec)) {
        return Fail(kCodeBadParameter, "bad parameter: times must be yyyyMMddTHHmmss");
    }
    if (!ParseListCursor(call.body["lastRecordId"].asString(), &beforeId)) {
        return Fail(kCodeBadParameter, "bad parameter: lastRecordId");
    }
    if (call.repeatCursor) {
        beforeId = std::numeric_limits<int64_t>::max();  // injected fault: the cursor is not followed
    }
    const RecordGenerator gen(ch.deviceId, ch.channelNo);
    const std::string key = ChannelKey(ch);
    const auto records =
        gen.ListDecrease(beginSec, endSec, beforeId, TodayOf(call.nowMs), static_cast<size_t>(pageSize),
                         [&](int64_t id) { return IsDeleted(key, id); });
    vtl::Json::Value list(vtl::Json::arrayValue);
    for (const GeneratedRecord& rec : records) {
        vtl::Json::Value v(vtl::Json::objectValue);
        v["recordId"] = std::to_string(rec.id);
        v["recordType"] = rec.type;
        v["beginTime"] = FormatCloudTime(rec.beginSec);
        v["endTime"] = FormatCloudTime(rec.endSec);
        v["thumbUrl"] = ThumbUrl(ch.deviceId, ch.channelNo, rec.id);
        v["encryptMode"] = ch.encryptMode;
        v["extValue1"] = static_cast<int>(rec.endSec - rec.beginSec);
        v["extValue2"] = rec.slot;
        list.append(v);
    }
    ApiResult r;
    r.data["records"] = list;
    return r;
}

ApiResult RecordApis::DeleteCloudRecords(const ApiCall& call) {
    ScopedChannel ch;
    int code = 0;
    std::string message;
    if (!m_scope.Resolve(call, &ch, &code, &message)) {
        return Fail(code, message);
    }
    const RecordGenerator gen(ch.deviceId, ch.channelNo);
    const int64_t today = TodayOf(call.nowMs);
    std::set<int64_t> ids;
    for (const auto& v : call.body["recordIds"]) {
        int64_t id = 0;
        GeneratedRecord rec;
        if (v.isString() && v.asString() != "-1" && ParseListCursor(v.asString(), &id) &&
            gen.FindRecord(id, today, &rec)) {
            ids.insert(id);
        }
    }
    std::lock_guard<std::mutex> l(m_lock);
    m_deleted[ChannelKey(ch)].insert(ids.begin(), ids.end());
    return ApiResult();
}

ApiResult RecordApis::GetCloudRecordByToken(const ApiCall& call) const {
    ScopedChannel ch;
    int code = 0;
    std::string message;
    if (!m_scope.Resolve(call, &ch, &code, &message)) {
        return Fail(code, message);
    }
    int64_t id = 0;
    GeneratedRecord rec;
    const RecordGenerator gen(ch.deviceId, ch.channelNo);
    if (!AlarmGenerator::RecordIdOfToken(call.body["token"].asString(), &id) ||
        !gen.FindRecord(id, TodayOf(call.nowMs), &rec) || IsDeleted(ChannelKey(ch), id)) {
        return Fail(kCodeNoSuchRecord, "no record for this token");
    }
    ApiResult r;
    r.data["recordId"] = std::to_string(rec.id);
    r.data["recordType"] = rec.type;
    r.data["beginTime"] = FormatCloudTime(rec.beginSec);
    r.data["endTime"] = FormatCloudTime(rec.endSec);
    r.data["thumbUrl"] = ThumbUrl(ch.deviceId, ch.channelNo, rec.id);
    r.data["encryptMode"] = ch.encryptMode;
    r.data["extValue1"] = static_cast<int>(rec.endSec - rec.beginSec);
    r.data["extValue2"] = rec.slot;
    return r;
}

void RegisterRecordApis(const FixtureModel& fixture, const ServiceAddress& self,
                        const RecordApis::Registrar& add) {
    auto apis = std::make_shared<RecordApis>(fixture, MediaBaseOf(self));
    add("smbCloud", "CloudRecordBitmap", ApiAccess::Session,
        [apis](const ApiCall& c) { return apis->CloudRecordBitmap(c); });
    add("smbCloud", "CloudRecordListDecrease", ApiAccess::Session,
        [apis](const ApiCall& c) { return apis->CloudRecordListDecrease(c); });
    add("smbCloud", "DeleteCloudRecords", ApiAccess::Session,
        [apis](const ApiCall& c) { return apis->DeleteCloudRecords(c); });
    add("smbCloud", "GetCloudRecordByToken", ApiAccess::Session,
        [apis](const ApiCall& c) { return apis->GetCloudRecordByToken(c); });
}

}  // namespace devcloud
