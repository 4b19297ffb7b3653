/*
 * Maps a time on the day axis to a record and a start offset. Record times are first turned into
 * spans of seconds, and both kinds of pointer action then go through one search that differs only
 * in whether the offset inside a record is kept. Lists should be sorted by begin before their
 * spans are built, since the search takes the first span's begin and the last span's end as the
 * day's limits.
 */
#include "Monitor/Playback/TimeAxisRules.h"

#include <QDateTime>
#include <algorithm>
#include <climits>

namespace {
const char kRecordTimeFormat[] = "yyyyMMddTHHmmss";

// One template serves both record types, which need only the two time texts. Spans keep the
// records' order and count, so a span index is also a record index; an unreadable time becomes -1
// rather than dropping the record.
template <typename Record>
std::vector<TimeAxisRules::Span> SpansOf(const std::vector<Record>& records)
{
    std::vector<TimeAxisRules::Span> spans;
    spans.reserve(records.size());
    for (const Record& record : records)
        spans.push_back({TimeAxisRules::RecordSeconds(record.strBeginTime),
                         TimeAxisRules::RecordSeconds(record.strEndTime)});
    return spans;
}
}  // namespace

int64_t TimeAxisRules::RecordSeconds(const std::string& strTime)
{
    const QDateTime time = QDateTime::fromString(QString::fromStdString(strTime), QLatin1String(kRecordTimeFormat));
    return time.isValid() ? time.toSecsSinceEpoch() : -1;
}

std::vector<TimeAxisRules::Span> TimeAxisRules::Spans(const std::vector<ZRLogic::CloudRecordInfo_t>& records)
{
    return SpansOf(records);
}

std::vector<TimeAxisRules::Span> TimeAxisRules::Spans(const std::vector<ZRLogic::LocalRecordInfo_t>& records)
{
    return SpansOf(records);
}

TimeAxisRules::Choice TimeAxisRules::ForDoubleClick(const std::vector<Span>& spans, int64_t t, int iCurrent)
{
    return Choose(spans, t, iCurrent, false);
}

TimeAxisRules::Choice TimeAxisRules::ForIndicator(const std::vector<Span>& spans, int64_t t, int iCurrent)
{
    return Choose(spans, t, iCurrent, true);
}

TimeAxisRules::Choice TimeAxisRules::Choose(const std::vector<Span>& spans, int64_t t, int iCurrent, bool bFromTime)
{
    Choice choice;
    if (spans.empty())
        return choice;
    const int64_t first = spans.front().llBegin;
    const int64_t last = spans.back().llEnd;
    choice.eKind = Choice::kPlay;
    if (t < first)
        return choice;  // record 0 from its start
    if (t > last) {
        choice.eKind = Choice::kPastEnd;
        return choice;
    }
    // The fallback for a time that matches no span or gap, clamped into the list: with 3 records,
    // -1 becomes 0 and 9 becomes 2.
    choice.iIndex = std::max(0, std::min(iCurrent, static_cast<int>(spans.size()) - 1));
    for (size_t i = 0; i < spans.size(); ++i) {
        if (spans[i].llBegin <= t && t <= spans[i].llEnd) {
            choice.iIndex = static_cast<int>(i);
            // For a span of 100 to 160 and t = 130, the indicator gets offset 30 and a double
            // click gets 0.
            if (bFromTime)
                choice.iOffset = static_cast<int>(std::min<int64_t>(t - spans[i].llBegin, INT_MAX));
            return choice;
        }
        // With spans 100 to 160 and 200 to 260, t = 180 lies in the gap and picks the second
        // record from its start.
        if (i > 0 && spans[i - 1].llEnd < t && t < spans[i].llBegin) {
            choice.iIndex = static_cast<int>(i);
            return choice;
        }
    }
    return choice;
}

// Skips what the previous record has already shown. If it ended at 160 and the next began at 150,
// the offset is 11, so play goes on at second 161; a shared second gives 1.
int TimeAxisRules::ContinuationOffset(int64_t llPreviousEnd, int64_t llNextBegin)
{
    if (llNextBegin > llPreviousEnd)
        return 0;
    return static_cast<int>(std::min<int64_t>(llPreviousEnd - llNextBegin + 1, INT_MAX));
}

// Strictly less, as the sort requires: equal begins compare false both ways, and the stable sort
// then leaves those records in their former order.
bool TimeAxisRules::CompareCloudRecordBegin(const ZRLogic::CloudRecordInfo_t& a, const ZRLogic::CloudRecordInfo_t& b)
{
    return RecordSeconds(a.strBeginTime) < RecordSeconds(b.strBeginTime);
}

bool TimeAxisRules::CompareLocalRecordBegin(const ZRLogic::LocalRecordInfo_t& a, const ZRLogic::LocalRecordInfo_t& b)
{
    return RecordSeconds(a.strBeginTime) < RecordSeconds(b.strBeginTime);
}

void TimeAxisRules::SortByBegin(std::vector<ZRLogic::CloudRecordInfo_t>& records)
{
    std::stable_sort(records.begin(), records.end(), &TimeAxisRules::CompareCloudRecordBegin);
}

void TimeAxisRules::SortByBegin(std::vector<ZRLogic::LocalRecordInfo_t>& records)
{
    std::stable_sort(records.begin(), records.end(), &TimeAxisRules::CompareLocalRecordBegin);
}
