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
#include <string>

#include "ApiHandlers.h"
#include "ApiRegistrar.h"
#include "ChannelItemQueries.h"
#include "ChannelScope.h"
#include "DeletedIds.h"
#include "FixtureModel.h"
#include "RecordGenerator.h"

namespace devcloud {

class RecordApis {
public:
    using Handler = ApiHandler;
    using Registrar = ApiRegistrar;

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
    // One record as the list and the token lookup answer it.
    vtl::Json::Value RecordJson(const ScopedChannel& ch, const GeneratedRecord& rec) const;

    ChannelScope m_scope;
    std::string m_mediaBase;
    DeletedIds m_deleted;
};

// Makes the record APIs and hands their handlers to `add`; the handlers keep the object alive.
void RegisterRecordApis(const FixtureModel& fixture, const ServiceAddress& self,
                        const RecordApis::Registrar& add);

}  // namespace devcloud
