#pragma once
// RecordApis: the cloud record APIs of devcloud (smbCloud), over the records that
// RecordGenerator makes up for every fixture channel:
//  - CloudRecordBitmap: one '0'/'1' per day of a month, '1' where the channel has records;
//  - CloudRecordListDecrease: the records whose begin lies in [beginTime, endTime], newest
//    first, pageSize (1 to 100) of them after the record lastRecordId ("-1" or "": from the
//    newest); recordType is not used;
//  - DeleteCloudRecords: forgets the listed records of the channel (unknown ids are ignored);
//  - GetCloudRecordByToken: the record an alarm token names.
// Only a signed-in caller may ask, and only about channels of its account's corps.
// Thumbnails are addressed on the media path "/media/picture/{serial}/{ch}/r{recordId}.jpg"
// below the given base address.
// A fault armed with "repeatCursor" makes the list ignore the cursor (it answers from the
// newest record again), as a cloud that repeats a page would.
// Threads: any (the deleted records are guarded by one lock).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "ApiHandlers.h"
#include "ChannelScope.h"
#include "FixtureModel.h"

namespace devcloud {

class RecordApis {
public:
    using Handler = std::function<ApiResult(const ApiCall&)>;
    using Registrar =
        std::function<void(const std::string& group, const std::string& operation, ApiAccess, Handler)>;

    // mediaBase: "http://host:port" that picture addresses start with. The fixture must
    // outlive the object.
    RecordApis(const FixtureModel& fixture, std::string mediaBase);

    ApiResult CloudRecordBitmap(const ApiCall& call) const;
    ApiResult CloudRecordListDecrease(const ApiCall& call) const;
    ApiResult DeleteCloudRecords(const ApiCall& call);
    ApiResult GetCloudRecordByToken(const ApiCall& call) const;

    // The thumbnail address of a record.
    std::string ThumbUrl(const std::string& deviceId, int channelNo, int64_t recordId) const;

private:
    bool IsDeleted(const std::string& channelKey, int64_t id) const;

    ChannelScope m_scope;
    std::string m_mediaBase;
    mutable std::mutex m_lock;
    std::map<std::string, std::set<int64_t>> m_deleted;  // "serial/ch" -> deleted record ids
};

// Makes the record APIs and hands their handlers to `add`; the handlers keep the object alive.
void RegisterRecordApis(const FixtureModel& fixture, const ServiceAddress& self,
                        const RecordApis::Registrar& add);

// Shared by the record and alarm APIs: "http://host:port" of a service address.
std::string MediaBaseOf(const ServiceAddress& self);
// "" or "-1" -> the largest id (from the newest); a decimal id -> that id; false otherwise.
bool ParseListCursor(const std::string& text, int64_t* beforeId);
// The lastDay bound of the generators: the calendar day of nowMs.
int64_t TodayOf(int64_t nowMs);

}  // namespace devcloud
