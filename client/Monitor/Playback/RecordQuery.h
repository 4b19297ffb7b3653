#pragma once
// RecordQuery_t: one record-list query as the file list asked it: the day's begin and end
// ("yyyyMMddTHHmmss"), the channel (64-bit id, -1 none), its number and device serial, and which
// source (cloud or device) it last served. Two queries are equal when begin, end, channel and
// serial are; the channel number and the source do not count. A plain value.
#include <QString>
#include <cstdint>

struct RecordQuery_t {
    QString strBeginTime;
    QString strEndTime;
    int64_t iChannelId = -1;
    int iChannelNo = 0;
    QString strDeviceId;
    bool bCloud = true;

    bool operator==(const RecordQuery_t& other) const
    {
        return strBeginTime == other.strBeginTime && strEndTime == other.strEndTime &&
               iChannelId == other.iChannelId && strDeviceId == other.strDeviceId;
    }
    bool operator!=(const RecordQuery_t& other) const { return !(*this == other); }
};
