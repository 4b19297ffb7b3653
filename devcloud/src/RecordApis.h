#pragma once
// RecordApis: the cloud record APIs of devcloud (smbCloud), over the records that
// RecordGenerator makes up for every fixture channel and those made for pushed alarms
// (AlarmPushHistory):
//  - CloudRecordBitmap: one '0'/'1' per day of a month, '1' where the channel has records
//    (every day a record spans, from its begin to its end: one made for a pushed alarm may
//    cross midnight);
//  - CloudRecordListDecrease: the records whose begin lies in [beginTime, endTime], newest
//    first, pageSize (1 to 100) of them after the record lastRecordId ("-1" or "": from the
//    newest); recordType is not used;
//  - DeleteCloudRecords: forgets the listed records of the channel (unknown ids are ignored),
//    in a set the alarm push control reads too (AlarmPushControl: no pushed alarm names them);
//  - GetCloudRecordByToken: the record an alarm token names.
// Only a signed-in caller may ask, and only about channels of its account's corps.
// Thumbnails are addressed on the media path "/media/picture/{serial}/{ch}/r{recordId}.jpg"
// below the given base address.
// A fault armed with "repeatCursor" makes the list ignore the cursor (it answers from the
// newest record again), as a cloud that repeats a page would.
// Threads: any (the deleted records are guarded by one lock).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AlarmPushHistory.h"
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

    // mediaBase: "http://host:port" that picture addresses start with; pushed: the records made
    // for pushed alarms, or null; deleted: where deleted records are kept, or null for a set of
    // the object's own. The fixture, the history and the set must outlive the object.
    RecordApis(const FixtureModel& fixture, std::string mediaBase, const AlarmPushHistory* pushed = nullptr,
               DeletedIds* deleted = nullptr);

    ApiResult CloudRecordBitmap(const ApiCall& call) const;
    ApiResult CloudRecordListDecrease(const ApiCall& call) const;
    ApiResult DeleteCloudRecords(const ApiCall& call);
    ApiResult GetCloudRecordByToken(const ApiCall& call) const;

    // The thumbnail address of a record.
    std::string ThumbUrl(const std::string& deviceId, int channelNo, int64_t recordId) const;

private:
    // One record as the list and the token lookup answer it.
    vtl::Json::Value RecordJson(const ScopedChannel& ch, const GeneratedRecord& rec) const;
    // The records made for the channel's pushed alarms that began by lastSec and skip() does
    // not name.
    std::vector<GeneratedRecord> PushedOf(const ScopedChannel& ch, int64_t lastSec,
                                          const std::function<bool(int64_t id)>& skip) const;
    // The record with this id, made up or made for a pushed alarm, begun by lastSec.
    bool FindRecord(const ScopedChannel& ch, int64_t id, int64_t lastSec, GeneratedRecord* out) const;

    ChannelScope m_scope;
    std::string m_mediaBase;
    const AlarmPushHistory* m_pushed;
    DeletedIds m_ownDeleted;
    DeletedIds& m_deleted;  // m_ownDeleted, or the set given
};

// Makes the record APIs and hands their handlers to `add`; the handlers keep the object alive.
// deleted: where they keep deleted records (outlives the handlers).
void RegisterRecordApis(const FixtureModel& fixture, const ServiceAddress& self, const AlarmPushHistory* pushed,
                        DeletedIds* deleted, const RecordApis::Registrar& add);

}  // namespace devcloud
