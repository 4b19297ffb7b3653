#pragma once
// TimeAxisRules: the pure rules of the time-axis page: reading record times, which record a
// time on a day axis names and from which offset it plays, and where the next record of a day
// starts when one ends. No widget, no state: any thread.
//
// Times are seconds since 1970. A record's span is [begin, end], both ends included; where
// spans overlap the earlier record (lower index) wins.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "ZRLogicRecords.h"

class TimeAxisRules {
public:
    struct Span {
        int64_t llBegin = 0;
        int64_t llEnd = 0;
    };

    // What a time on the axis asks for.
    struct Choice {
        enum Kind {
            kNothing,  // no records
            kPlay,     // play record iIndex from iOffset seconds after its begin
            kPastEnd,  // after the last record: stop and show the end of the day's records
        };
        Kind eKind = kNothing;
        int iIndex = 0;
        int iOffset = 0;
        bool operator==(const Choice& o) const
        {
            return eKind == o.eKind && iIndex == o.iIndex && iOffset == o.iOffset;
        }
    };

    // "yyyyMMddTHHmmss" (local time) in seconds since 1970; -1 when the text does not read.
    static int64_t RecordSeconds(const std::string& strTime);
    static std::vector<Span> Spans(const std::vector<ZRLogic::CloudRecordInfo_t>& records);
    static std::vector<Span> Spans(const std::vector<ZRLogic::LocalRecordInfo_t>& records);

    // A double click at `t`: before the first record, record 0; inside a record or in the gap
    // before it, that record from its start; after the last end, kPastEnd. iCurrent is the
    // record played when no span matches.
    static Choice ForDoubleClick(const std::vector<Span>& spans, int64_t t, int iCurrent);
    // The indicator let go at `t`: as a double click, but inside a record it plays from t.
    static Choice ForIndicator(const std::vector<Span>& spans, int64_t t, int iCurrent);

    // The offset of the record that follows one ending at llPreviousEnd: 0, or when it began at
    // or before that end, the seconds it overlaps plus one.
    static int ContinuationOffset(int64_t llPreviousEnd, int64_t llNextBegin);

    // Stable sorts by begin time (records whose begin does not read keep their place first).
    static void SortByBegin(std::vector<ZRLogic::CloudRecordInfo_t>& records);
    static void SortByBegin(std::vector<ZRLogic::LocalRecordInfo_t>& records);
    static bool CompareCloudRecordBegin(const ZRLogic::CloudRecordInfo_t& a, const ZRLogic::CloudRecordInfo_t& b);
    static bool CompareLocalRecordBegin(const ZRLogic::LocalRecordInfo_t& a, const ZRLogic::LocalRecordInfo_t& b);

private:
    static Choice Choose(const std::vector<Span>& spans, int64_t t, int iCurrent, bool bFromTime);
};
