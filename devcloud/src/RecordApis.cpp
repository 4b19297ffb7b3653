/*
 * Answers the four cloud record calls by joining two sources on each request: records computed by
 * RecordGenerator and those kept in AlarmPushHistory. Each call first resolves the channel through
 * m_scope and returns that failure unchanged. Records that begin after LastItemSecond of the
 * call's time count as not there yet, and the bitmap, the list and the token lookup also leave out
 * ids in the deleted set. That set is the only state the calls change.
 */
#include "RecordApis.h"

#include <algorithm>
#include <memory>

#include "AlarmGenerator.h"
#include "CloudTime.h"
#include "DecimalDigits.h"
#include "DevCloudCodes.h"
#include "RecordGenerator.h"

namespace devcloud {

namespace {

constexpr int kMaxPageSize = 100;

// *size is written only on success.
bool ParsePageSize(const std::string& text, int* size) {
    int64_t v = 0;
    if (!ParseDecimalDigits(text, 3, &v) || v < 1 || v > kMaxPageSize) {
        return false;
    }
    *size = static_cast<int>(v);
    return true;
}

}  // namespace

// m_deleted is a reference, so with a set given, deletions made elsewhere through that set show
// here too.
RecordApis::RecordApis(const FixtureModel& fixture, std::string mediaBase, const AlarmPushHistory* pushed,
                       DeletedIds* deleted)
    : m_scope(fixture),
      m_mediaBase(std::move(mediaBase)),
      m_pushed(pushed),
      m_deleted(deleted != nullptr ? *deleted : m_ownDeleted) {}

std::vector<GeneratedRecord> RecordApis::PushedOf(const ScopedChannel& ch, int64_t lastSec,
                                                  const std::function<bool(int64_t id)>& skip) const {
    std::vector<GeneratedRecord> out;
    if (m_pushed == nullptr) {
        return out;
    }
    for (GeneratedRecord& r : m_pushed->RecordsOf(ch.deviceId, ch.channelNo)) {
        if (r.beginSec <= lastSec && !skip(r.id)) {
            out.push_back(std::move(r));
        }
    }
    return out;
}

// Tries the generator first and the pushed alarms' history only when that misses. Deleted ids are
// not looked at, so a caller that must hide them checks m_deleted itself, as GetCloudRecordByToken
// does.
bool RecordApis::FindRecord(const ScopedChannel& ch, int64_t id, int64_t lastSec, GeneratedRecord* out) const {
    const RecordGenerator gen(ch.deviceId, ch.channelNo, ch.cloudRecordsPerDay);
    if (gen.FindRecord(id, lastSec, out)) {
        return true;
    }
    GeneratedRecord pushed;
    if (m_pushed == nullptr || !m_pushed->FindRecord(ch.deviceId, ch.channelNo, id, &pushed) ||
        pushed.beginSec > lastSec) {
        return false;
    }
    *out = pushed;
    return true;
}

std::string RecordApis::ThumbUrl(const std::string& deviceId, int channelNo, int64_t recordId) const {
    return m_mediaBase + "/media/picture/" + deviceId + "/" + std::to_string(channelNo) + "/r" +
           std::to_string(recordId) + ".jpg";
}

vtl::Json::Value RecordApis::RecordJson(const ScopedChannel& ch, const GeneratedRecord& rec) const {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["recordId"] = std::to_string(rec.id);
    v["recordType"] = rec.type;
    v["beginTime"] = FormatCloudTime(rec.beginSec);
    v["endTime"] = FormatCloudTime(rec.endSec);
    v["thumbUrl"] = ThumbUrl(ch.deviceId, ch.channelNo, rec.id);
    v["encryptMode"] = ch.encryptMode;
    // The record's length in seconds: begin 1000 and end 1030 give 30.
    v["extValue1"] = static_cast<int>(rec.endSec - rec.beginSec);
    v["extValue2"] = rec.slot;
    return v;
}

ApiResult RecordApis::CloudRecordBitmap(const ApiCall& call) const {
    ScopedChannel ch;
    ApiResult failure;
    if (!m_scope.Resolve(call, &ch, &failure)) {
        return failure;
    }
    const RecordGenerator gen(ch.deviceId, ch.channelNo, ch.cloudRecordsPerDay);
    const auto deleted = m_deleted.Of(ch);
    const int64_t lastSec = LastItemSecond(call.nowMs);
    // Collected once, before the bitmap is built, since the function below is asked day by day.
    const std::vector<GeneratedRecord> pushed = PushedOf(ch, lastSec, deleted);
    return MonthBitmap(call.body, [&](int64_t day) {
        // Pushed records are tried first because one may lie on a day for which the generator has
        // none. The max keeps a record of no length on its begin day: one beginning and ending at
        // midnight would otherwise end a day before it began.
        if (std::any_of(pushed.begin(), pushed.end(), [day](const GeneratedRecord& r) {
                // The end second is where the record stops: one ending at midnight leaves the next day.
                return DayOfSeconds(r.beginSec) <= day && day <= DayOfSeconds(std::max(r.beginSec, r.endSec - 1));
            })) {
            return true;
        }
        if (day > DayOfSeconds(lastSec) || !gen.IsRecordDay(day)) {
            return false;
        }
        // On the current day only slots already begun count, and a day whose records are all
        // deleted stays '0'.
        for (int slot = 0; slot < gen.SlotsPerDay(); ++slot) {
            const GeneratedRecord rec = gen.RecordAt(day, slot);
            if (rec.beginSec <= lastSec && !deleted(rec.id)) {
                return true;
            }
        }
        return false;
    });
}

ApiResult RecordApis::CloudRecordListDecrease(const ApiCall& call) const {
    ScopedChannel ch;
    ApiResult failure;
    if (!m_scope.Resolve(call, &ch, &failure)) {
        return failure;
    }
    int pageSize = 0;
    if (!ParsePageSize(call.body["pageSize"].asString(), &pageSize)) {
        return ApiFailure(kCodeBadParameter, "bad parameter: pageSize must be 1 to 100");
    }
    ListWindow w;
    if (!ParseListWindow(call, "lastRecordId", &w, &failure)) {
        return failure;
    }
    const RecordGenerator gen(ch.deviceId, ch.channelNo, ch.cloudRecordsPerDay);
    // Every record that overlaps the window: also one that began before it (by at most a slot)
    // and runs into it, as a short window around an alarm asks.
    const int64_t lastSec = LastItemSecond(call.nowMs);
    const auto deleted = m_deleted.Of(ch);
    // The start is moved one slot back to catch a record running into the window; those that end
    // too early are taken out when the answer is built.
    auto records = gen.ListDecrease(w.beginSec - gen.SlotSeconds(), w.endSec, w.beforeId, lastSec,
                                    static_cast<size_t>(pageSize), deleted);
    // Records made for pushed alarms go in among them by their ids (their begin times).
    for (GeneratedRecord& rec : PushedOf(ch, lastSec, deleted)) {
        // The cursor test must hold for pushed records as well, or they would come back on every
        // page.
        if (rec.beginSec >= w.beginSec - RecordGenerator::kRecordSeconds && rec.beginSec <= w.endSec &&
            rec.id < w.beforeId) {
            records.push_back(std::move(rec));
        }
    }
    std::sort(records.begin(), records.end(),
              [](const GeneratedRecord& a, const GeneratedRecord& b) { return a.id > b.id; });
    // The cut has to follow the merge and the sort. With a page size of 20, 20 generated and 3
    // pushed records make 23, and the 3 with the lowest ids are left for the next page, whose
    // cursor lies above them.
    if (records.size() > static_cast<size_t>(pageSize)) {
        records.resize(static_cast<size_t>(pageSize));
    }
    vtl::Json::Value list(vtl::Json::arrayValue);
    for (const GeneratedRecord& rec : records) {
        // A record ending just as the window begins does not overlap it: for a window from 1000,
        // 970 to 1000 is left out and 990 to 1020 is listed. This runs after the cut, so a page
        // may hold fewer than pageSize records; those beginning inside the window sort ahead of
        // the ones dropped here.
        if (rec.endSec > w.beginSec) {
            list.append(RecordJson(ch, rec));
        }
    }
    ApiResult r;
    r.data["records"] = list;
    return r;
}

ApiResult RecordApis::DeleteCloudRecords(const ApiCall& call) {
    ScopedChannel ch;
    ApiResult failure;
    if (!m_scope.Resolve(call, &ch, &failure)) {
        return failure;
    }
    const int64_t lastSec = LastItemSecond(call.nowMs);
    // An id is known only if its record has begun by lastSec, so a record can't be deleted ahead
    // of its time. The answer is a success whether or not any id was known.
    m_deleted.AddKnown(ch, call.body["recordIds"], [&](int64_t id) {
        GeneratedRecord rec;
        return FindRecord(ch, id, lastSec, &rec);
    });
    return ApiResult();
}

ApiResult RecordApis::GetCloudRecordByToken(const ApiCall& call) const {
    ScopedChannel ch;
    ApiResult failure;
    if (!m_scope.Resolve(call, &ch, &failure)) {
        return failure;
    }
    int64_t id = 0;
    GeneratedRecord rec;
    // The order matters: the token must yield the id before the record is looked up by it. A bad
    // token, an unknown record and a deleted one all get the same answer.
    if (!AlarmGenerator::RecordIdOfToken(call.body["token"].asString(), &id) ||
        !FindRecord(ch, id, LastItemSecond(call.nowMs), &rec) || m_deleted.Contains(ch, id)) {
        return ApiFailure(kCodeNoSuchRecord, "no record for this token");
    }
    ApiResult r;
    r.data = RecordJson(ch, rec);
    return r;
}

void RegisterRecordApis(const FixtureModel& fixture, const ServiceAddress& self, const AlarmPushHistory* pushed,
                        DeletedIds* deleted, const RecordApis::Registrar& add) {
    // One object serves all four handlers. With no deleted set given, its own set is what lets the
    // list, the bitmap and the token lookup see what DeleteCloudRecords removed; an object per
    // handler would break that.
    auto apis = std::make_shared<RecordApis>(fixture, MediaBaseOf(self), pushed, deleted);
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
