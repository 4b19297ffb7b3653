/*
 * Builds lookup maps over the fixture once, in the constructor, and answers four session calls
 * from them. The maps hold positions in the fixture's vectors, not copies, so those vectors must
 * not be changed or reordered while the object lives. Listing a corp's departments writes that
 * corp into the session store, and the channel listing later reads the session's corp to decide
 * which department an id means. Record lists and bitmaps are not stored: they are computed from
 * the asked times and the call's clock, so the same question at the same moment gets the same
 * answer.
 */
#include "DeviceApis.h"

#include <ZRSecurity.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

#include "DevCloudCodes.h"
#include "RecordGenerator.h"
#include "vtl/JsonText.h"

namespace devcloud {

namespace {

// The line break keeps the two parts apart: "ab" with "c" and "a" with "bc" give different keys,
// which plain joining would not. Ids holding a line break themselves would defeat this.
std::string Key(const std::string& a, const std::string& b) {
    return a + "\n" + b;
}

constexpr int kDefaultPageSize = 20;
constexpr int kMaxPageSize = 100;
constexpr size_t kMaxStatusDevices = 1000;
// Upper limit on what RangeCount returns, and so on the records of one LOCAL_RECORD_LIST answer.
constexpr int kMaxLocalRecords = 200;

// "yyyyMMddTHHmmss" (local time) to seconds; false when it does not parse.
bool ParseLocalTime(const std::string& text, time_t* out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char t = 0;
    // The length test comes first because sscanf would accept trailing text. A day is checked
    // against 31 whatever the month, so 30 February passes here and mktime rolls it over into
    // March.
    if (text.size() != 15 ||
        std::sscanf(text.c_str(), "%4d%2d%2d%c%2d%2d%2d", &y, &mo, &d, &t, &h, &mi, &s) != 7 || t != 'T' ||
        mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || y < 1970 || y > 9999) {
        return false;
    }
    struct tm tmLocal = {};
    tmLocal.tm_year = y - 1900;
    tmLocal.tm_mon = mo - 1;
    tmLocal.tm_mday = d;
    tmLocal.tm_hour = h;
    tmLocal.tm_min = mi;
    tmLocal.tm_sec = s;
    // -1 lets mktime find out whether daylight saving time applies on that date; 0 would shift
    // summer times by the saving in zones that have it.
    tmLocal.tm_isdst = -1;
    const time_t v = mktime(&tmLocal);
    if (v == static_cast<time_t>(-1)) {
        return false;
    }
    *out = v;
    return true;
}

std::string FormatLocalTime(time_t v) {
    struct tm tmLocal = {};
    localtime_r(&v, &tmLocal);
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%04d%02d%02dT%02d%02d%02d", tmLocal.tm_year + 1900, tmLocal.tm_mon + 1,
                  tmLocal.tm_mday, tmLocal.tm_hour, tmLocal.tm_min, tmLocal.tm_sec);
    return buf;
}

// "1-50": the largest number of records asked for; fallback when it does not parse.
int RangeCount(const std::string& range, int fallback) {
    // The width of the range counts, not where it starts: "1-50" gives 50 and "11-30" gives 20. A
    // range wider than kMaxLocalRecords is cut to it, and a reversed one such as "5-2" gives the
    // fallback.
    int first = 0, last = 0;
    if (std::sscanf(range.c_str(), "%d-%d", &first, &last) != 2 || first < 1 || last < first) {
        return fallback;
    }
    return std::min(last - first + 1, kMaxLocalRecords);
}

// False also for valid JSON that is not an object, so that callers may look up members by name
// after a true result. After false, *out must not be used.
bool ParseParams(const std::string& text, vtl::Json::Value* out) {
    // The text came out of a checked body, but its own escapes are decoded only here.
    return vtl::JsonText::Read(text, out, vtl::JsonReadOptions::Lenient(50)) && out->isObject() &&
           vtl::JsonText::DecodedAsUtf8(text, *out);
}

}  // namespace

// Walks the slots from the one holding the begin time and cuts each record to the asked span. With
// 24 a day, in a zone a whole number of hours from UTC, 10:10:00 to 12:05:00 gives
// 10:10:00-10:19:59, 11:00:00-11:19:59 and 12:00:00-12:05:00.
vtl::Json::Value MakeLocalRecords(const std::string& beginTime, const std::string& endTime, int maxCount,
                                  int recordsPerDay, time_t now) {
    vtl::Json::Value records(vtl::Json::arrayValue);
    time_t begin = 0, end = 0;
    if (!ParseLocalTime(beginTime, &begin) || !ParseLocalTime(endTime, &end)) {
        return records;
    }
    end = std::min(end, now);  // nothing is recorded yet after now; the running record ends there
    // Reached for a reversed span and also for one that begins after now, since the end has just
    // been pulled back to now.
    if (end < begin) {
        return records;
    }
    // The test for <= 0 covers channels without a count of their own, for which
    // DeviceRecordsPerDay returns 0. It also keeps the division below from dividing by zero.
    if (recordsPerDay <= 0 || !RecordGenerator::ValidRecordsPerDay(recordsPerDay)) {
        recordsPerDay = 24;
    }
    // 24 a day gives slots of 3600 s with a record in the first 1200 s; 72 a day gives slots of
    // 1200 s, so the records follow each other without a gap.
    const time_t slot = 86400 / recordsPerDay;
    const time_t length = std::min<time_t>(20 * 60, slot);
    // Records start at each slot and last up to 20 minutes; a record already running at the
    // begin time is cut to it.
    time_t hour = begin - begin % slot;
    int n = 0;
    // Slots are counted in seconds since the epoch, so they line up with UTC and not with local
    // midnight.
    for (; hour <= end && n < maxCount; hour += slot) {
        const time_t recBegin = std::max(hour, begin);
        // The end is inclusive, hence the -1: a full record starting at 11:00:00 ends at 11:19:59,
        // and the next slot's record cannot overlap it.
        const time_t recEnd = std::min(hour + length - 1, end);
        // Happens when the begin time falls in the pause after a record: from 10:30:00, the record
        // of 10:00:00 is already over. Such a slot does not count towards maxCount.
        if (recEnd < recBegin) {
            continue;
        }
        vtl::Json::Value r(vtl::Json::objectValue);
        r["recordId"] = "rec-" + FormatLocalTime(recBegin);
        r["beginTime"] = FormatLocalTime(recBegin);
        r["endTime"] = FormatLocalTime(recEnd);
        r["type"] = "normal";
        // A made-up size of 256 KiB per second; the +1 is there because both ends are included. A
        // full record of 1200 s gets 314572800 bytes.
        r["fileLength"] = static_cast<vtl::Json::Int64>(recEnd - recBegin + 1) * 256 * 1024;
        records.append(r);
        ++n;
    }
    return records;
}

// Position 0 of the text is day 1, and the length is that of the month. If now is 10 March, March
// gives "1111110111" followed by 21 zeros.
std::string MakeRecordBitmap(int year, int month, time_t now) {
    if (year < 1970 || year > 9999 || month < 1 || month > 12) {
        return std::string();
    }
    struct tm today = {};
    localtime_r(&now, &today);
    // Dates become numbers that compare in calendar order: 5 March 2026 is 20260305. One
    // comparison then covers past and future months as well as the current one.
    const int todayKey = (today.tm_year + 1900) * 10000 + (today.tm_mon + 1) * 100 + today.tm_mday;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int days = kDays[month - 1];
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) {
        days = 29;
    }
    std::string bitmap;
    for (int day = 1; day <= days; ++day) {
        const bool future = year * 10000 + month * 100 + day > todayKey;
        // The conditional operator binds more loosely than ||, so either reason alone gives '0'.
        bitmap += day % 7 == 0 || future ? '0' : '1';
    }
    return bitmap;
}

// The order of the loops matters: channels name a device but no corp, so the devices must be
// indexed before the channels can be filed under one. The password is kept as digest text for the
// comparison in DeviceOperating.
DeviceApis::DeviceApis(const FixtureModel& fixture, SessionStore& sessions, const std::string& devicePassword)
    : m_fixture(fixture),
      m_sessions(sessions),
      m_passwordDigest(
          ZRSecurity::Md5Digest(devicePassword.data(), static_cast<int>(devicePassword.size()))) {
    for (size_t i = 0; i < m_fixture.depts.size(); ++i) {
        const FixtureDept& d = m_fixture.depts[i];
        m_deptsByCorp[d.corpId].push_back(i);
        m_corpsOfDeptId[d.deptId].push_back(d.corpId);
    }
    for (size_t i = 0; i < m_fixture.devices.size(); ++i) {
        const FixtureDevice& dev = m_fixture.devices[i];
        // If a device id occurs in two corps, both entries stay reachable here, but m_corpOfDevice
        // keeps the later corp and the id's channels are filed under that one.
        m_deviceIndex[Key(dev.corpId, dev.deviceId)] = i;
        m_corpOfDevice[dev.deviceId] = dev.corpId;
    }
    for (size_t i = 0; i < m_fixture.channels.size(); ++i) {
        const FixtureChannel& ch = m_fixture.channels[i];
        auto it = m_corpOfDevice.find(ch.deviceId);
        if (it == m_corpOfDevice.end()) {
            continue;  // a channel of an unknown device belongs to no corp
        }
        m_channelsByDept[Key(it->second, ch.deptId)].push_back(i);
        m_channelsByDevice[Key(it->second, ch.deviceId)].push_back(i);
    }
    // The page search in DeviceChannelListByDept is a binary search and needs this order. Ids
    // compare as text, so "10" comes before "9"; sorting and searching must use the same
    // comparison.
    for (auto& kv : m_channelsByDept) {
        std::stable_sort(kv.second.begin(), kv.second.end(), [this](size_t a, size_t b) {
            return m_fixture.channels[a].id < m_fixture.channels[b].id;
        });
    }
}

// The handlers capture a bare this, so the object has to outlive them; RegisterDeviceApis takes
// care of that with a shared pointer.
void DeviceApis::Register(const Registrar& add) {
    add("smbDept", "CorpDeptListInLine", ApiAccess::Session,
        [this](const ApiCall& c) { return CorpDeptListInLine(c); });
    add("smbDevice", "DeviceChannelListByDept", ApiAccess::Session,
        [this](const ApiCall& c) { return DeviceChannelListByDept(c); });
    add("smbDevice", "DeviceChannelStatusList", ApiAccess::Session,
        [this](const ApiCall& c) { return DeviceChannelStatusList(c); });
    add("smbDevice", "DeviceOperating", ApiAccess::Session,
        [this](const ApiCall& c) { return DeviceOperating(c); });
}

void RegisterDeviceApis(const FixtureModel& fixture, SessionStore& sessions,
                        const DeviceApis::Registrar& add) {
    // Ownership passes to the wrapped handlers: the local pointer ends with this function, and the
    // object is destroyed with the last handler that holds a copy.
    auto apis = std::make_shared<DeviceApis>(fixture, sessions);
    apis->Register([&](const std::string& group, const std::string& operation, ApiAccess access,
                       DeviceApis::Handler handler) {
        // Each handler holds a reference on the object it calls.
        add(group, operation, access, [apis, handler](const ApiCall& c) { return handler(c); });
    });
}

bool DeviceApis::CallerHasCorp(const ApiCall& call, const std::string& corpId) const {
    return m_fixture.AccountHasCorp(call.caller.session.account, corpId);
}

// A corp set in the session decides alone: if it lacks the department, the result is empty even
// when another corp of the caller has it. Without one, an id found in corps A and B gives A for a
// caller who has just A, and nothing for a caller who has both.
std::string DeviceApis::CorpOfDept(const ApiCall& call, const std::string& deptId) const {
    auto it = m_corpsOfDeptId.find(deptId);
    if (it == m_corpsOfDeptId.end()) {
        return std::string();
    }
    const std::vector<std::string>& corps = it->second;
    const std::string& current = call.caller.session.corpId;
    if (!current.empty()) {
        const bool has = std::find(corps.begin(), corps.end(), current) != corps.end();
        return has && CallerHasCorp(call, current) ? current : std::string();
    }
    std::string found;
    for (const std::string& c : corps) {
        if (!CallerHasCorp(call, c)) {
            continue;
        }
        // Comparing with c lets the same corp appear twice in the list, as happens when the
        // fixture holds a department twice, without making the id ambiguous.
        if (!found.empty() && found != c) {
            return std::string();  // several of the caller's corps have it: which one is unknown
        }
        found = c;
    }
    return found;
}

ApiResult DeviceApis::CorpDeptListInLine(const ApiCall& call) const {
    const std::string corpId = call.body["corpId"].asString();
    if (!CallerHasCorp(call, corpId)) {
        return ApiFailure(kCodeNoCorpRight, "no right to this organisation");
    }
    // Must come after the right check: CorpOfDept takes the session's corp as the one whose
    // departments are meant, so a refused corp must not get into the session.
    m_sessions.SetCorp(call.caller.session.sessionId, corpId);
    ApiResult r;
    vtl::Json::Value depts(vtl::Json::arrayValue);
    // A corp without departments is no error; the answer then holds an empty list.
    auto it = m_deptsByCorp.find(corpId);
    if (it != m_deptsByCorp.end()) {
        for (size_t i : it->second) {
            const FixtureDept& d = m_fixture.depts[i];
            vtl::Json::Value v(vtl::Json::objectValue);
            v["deptName"] = d.deptName;
            v["deptId"] = d.deptId;
            v["alterTime"] = d.alterTime;
            v["deptPath"] = d.deptPath;
            depts.append(v);
        }
    }
    r.data["depts"] = depts;
    return r;
}

// Pages by the last id seen and not by an offset: with ids "3", "5" and "7", cursor "5" continues
// at "7", and cursor "4", which no channel has, continues at "5".
ApiResult DeviceApis::DeviceChannelListByDept(const ApiCall& call) const {
    const std::string deptId = call.body["deptId"].asString();
    // An injected repeatCursor fault: the cursor is not followed.
    const std::string cursor = call.repeatCursor ? std::string() : call.body["cursor"].asString();
    int pageSize = kDefaultPageSize;
    {
        const std::string text = call.body["pageSize"].asString();
        char* end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 10);
        // Text that is empty or not wholly a number, such as "12x", keeps the default of 20. A
        // proper number outside 1 to 100 is refused, not clamped.
        if (!text.empty() && end != nullptr && *end == '\0') {
            if (v < 1 || v > kMaxPageSize) {
                return ApiFailure(kCodeBadParameter, "pageSize must be 1 to 100");
            }
            pageSize = static_cast<int>(v);
        }
    }
    const std::string corpId = CorpOfDept(call, deptId);
    if (corpId.empty()) {
        return ApiFailure(kCodeNoCorpRight, "no such department in the organisation");
    }
    ApiResult r;
    vtl::Json::Value channels(vtl::Json::arrayValue);
    int total = 0;
    auto it = m_channelsByDept.find(Key(corpId, deptId));
    if (it != m_channelsByDept.end()) {
        const std::vector<size_t>& list = it->second;
        // The size of the whole department, whatever the cursor and the page size.
        total = static_cast<int>(list.size());
        auto from = list.begin();
        if (!cursor.empty() && cursor != "-1") {
            from = std::upper_bound(list.begin(), list.end(), cursor, [this](const std::string& c, size_t i) {
                return c < m_fixture.channels[i].id;
            });
        }
        for (int n = 0; from != list.end() && n < pageSize; ++from, ++n) {
            const FixtureChannel& ch = m_fixture.channels[*from];
            // at() finds its entry: a channel is filed under the corp its device was indexed with,
            // so that pair is in m_deviceIndex.
            const FixtureDevice& dev = m_fixture.devices[m_deviceIndex.at(Key(corpId, ch.deviceId))];
            vtl::Json::Value v(vtl::Json::objectValue);
            v["corpId"] = corpId;
            v["id"] = ch.id;
            v["deptId"] = ch.deptId;
            v["rights"] = ch.rights;
            v["deviceAbility"] = dev.deviceAbility;
            v["deviceModel"] = dev.catalog;
            v["deviceId"] = dev.deviceId;
            v["deviceName"] = dev.deviceName;
            v["deviceType"] = dev.catalog;
            v["platform"] = "PaaS";
            v["encryptMode"] = dev.encryptMode;
            v["catalog"] = dev.catalog;
            v["channelType"] = "video";
            v["channelName"] = ch.channelName;
            v["channelAbility"] = ch.channelAbility;
            // A channel without a status of its own shows that of its device;
            // DeviceChannelStatusList follows the same rule.
            v["status"] = ch.status.empty() ? dev.status : ch.status;
            v["channelNo"] = std::to_string(ch.channelId);
            v["lastOfflineTime"] = ch.lastOffLineTime;
            channels.append(std::move(v));
        }
    }
    r.data["total"] = total;
    r.data["channels"] = std::move(channels);
    return r;
}

ApiResult DeviceApis::DeviceChannelStatusList(const ApiCall& call) const {
    const std::string corpId = call.body["corpId"].asString();
    if (!CallerHasCorp(call, corpId)) {
        return ApiFailure(kCodeNoCorpRight, "no right to this organisation");
    }
    const vtl::Json::Value& ids = call.body["deviceIds"];
    if (ids.size() > kMaxStatusDevices) {
        return ApiFailure(kCodeBadParameter, "too many devices");
    }
    ApiResult r;
    vtl::Json::Value devices(vtl::Json::arrayValue);
    std::set<std::string> done;
    for (const auto& idValue : ids) {
        const std::string deviceId = idValue.asString();
        auto itDev = m_deviceIndex.find(Key(corpId, deviceId));
        // Ids that are unknown, belong to another corp or were already answered are left out
        // without an error, so total can be smaller than the number of ids sent.
        if (itDev == m_deviceIndex.end() || !done.insert(deviceId).second) {
            continue;
        }
        const FixtureDevice& dev = m_fixture.devices[itDev->second];
        vtl::Json::Value d(vtl::Json::objectValue);
        d["status"] = dev.status;
        vtl::Json::Value chans(vtl::Json::arrayValue);
        auto itCh = m_channelsByDevice.find(Key(corpId, deviceId));
        std::set<int> numbers;
        if (itCh != m_channelsByDevice.end()) {
            for (size_t i : itCh->second) {
                const FixtureChannel& ch = m_fixture.channels[i];
                if (!numbers.insert(ch.channelId).second) {
                    continue;  // one entry per channel number, also when listed in two departments
                }
                vtl::Json::Value c(vtl::Json::objectValue);
                c["status"] = ch.status.empty() ? dev.status : ch.status;
                c["channelNo"] = std::to_string(ch.channelId);
                chans.append(c);
            }
        }
        d["channels"] = chans;
        d["lastOnlineTime"] = "";
        d["lastOfflineTime"] = "";
        d["channelCount"] = static_cast<int>(chans.size());
        d["deviceId"] = deviceId;
        devices.append(d);
    }
    r.data["total"] = static_cast<int>(devices.size());
    r.data["devices"] = devices;
    return r;
}

// The channel number is compared as text, so "01" does not match channel 1. The first match counts
// if the channel is listed in several departments; 0 makes MakeLocalRecords use 24 a day.
int DeviceApis::DeviceRecordsPerDay(const std::string& corpId, const std::string& deviceId,
                                    const std::string& channelText) const {
    auto itCh = m_channelsByDevice.find(Key(corpId, deviceId));
    if (itCh == m_channelsByDevice.end()) {
        return 0;
    }
    for (size_t i : itCh->second) {
        const FixtureChannel& ch = m_fixture.channels[i];
        if (std::to_string(ch.channelId) == channelText) {
            return ch.deviceRecordsPerDay;
        }
    }
    return 0;
}

// Checks go from the corp to the device, then the operation with its parameters, and last whether
// the device is online. MOVE_PTZ and VERIFY_DEVICE_PASSWORD change nothing and succeed with an
// empty content object.
ApiResult DeviceApis::DeviceOperating(const ApiCall& call) const {
    const std::string corpId = call.body["corpId"].asString();
    if (!CallerHasCorp(call, corpId)) {
        return ApiFailure(kCodeNoCorpRight, "no right to this organisation");
    }
    auto itDev = m_deviceIndex.find(Key(corpId, call.body["deviceId"].asString()));
    if (itDev == m_deviceIndex.end()) {
        return ApiFailure(kCodeUnknownDevice, "no such device");
    }
    const FixtureDevice& dev = m_fixture.devices[itDev->second];
    const std::string operation = call.body["operation"].asString();
    vtl::Json::Value params;
    // The parameters arrive as JSON text inside a string member. A failure is just noted here, so
    // that an unknown operation gets its own code whatever its parameters; the branches test
    // paramsOk before they touch params.
    const bool paramsOk = ParseParams(call.body["params"].asString(), &params);
    vtl::Json::Value content(vtl::Json::objectValue);
    if (operation == "MOVE_PTZ") {
        if (!paramsOk || !params["operation"].isString()) {
            return ApiFailure(kCodeBadParameter, "MOVE_PTZ needs an operation");
        }
    } else if (operation == "VERIFY_DEVICE_PASSWORD") {
        if (!paramsOk || !params["password"].isString()) {
            return ApiFailure(kCodeBadParameter, "VERIFY_DEVICE_PASSWORD needs a password");
        }
        // The caller sends the MD5 text, not the password itself, and it must match exactly,
        // including upper and lower case.
        if (params["password"].asString() != m_passwordDigest) {
            return ApiFailure(kCodeWrongDevicePassword, "wrong device password");
        }
    } else if (operation == "LOCAL_RECORD_LIST") {
        if (!paramsOk || !params["beginTime"].isString() || !params["endTime"].isString()) {
            return ApiFailure(kCodeBadParameter, "LOCAL_RECORD_LIST needs beginTime and endTime");
        }
        // A missing range, or one that is not a text, becomes "", which does not parse and so
        // gives 50.
        const int count =
            RangeCount(params["queryRange"].isString() ? params["queryRange"].asString() : std::string(), 50);
        content["records"] =
            MakeLocalRecords(params["beginTime"].asString(), params["endTime"].asString(), count,
                             DeviceRecordsPerDay(corpId, dev.deviceId, call.body["channelId"].asString()),
                             static_cast<time_t>(call.nowMs / 1000));
    } else if (operation == "LOCAL_RECORD_BIT_MAP") {
        if (!paramsOk || !params["year"].isInt() || !params["month"].isInt()) {
            return ApiFailure(kCodeBadParameter, "LOCAL_RECORD_BIT_MAP needs year and month");
        }
        const std::string bitmap =
            MakeRecordBitmap(params["year"].asInt(), params["month"].asInt(), static_cast<time_t>(call.nowMs / 1000));
        if (bitmap.empty()) {
            return ApiFailure(kCodeBadParameter, "bad year or month");
        }
        content["bitmap"] = bitmap;
    } else {
        return ApiFailure(kCodeUnknownOperation, "unknown device operation");
    }
    // Tested last, so an offline device still reports bad parameters, a wrong password or an
    // unknown operation with their own codes.
    if (dev.status == "offline") {
        return ApiFailure(kCodeDeviceOffline, "the device is offline");
    }
    ApiResult r;
    // The content goes out as JSON text in a string, the same form in which params came in.
    r.data["content"] = vtl::JsonText::WriteCompact(content, true);
    return r;
}

}  // namespace devcloud
