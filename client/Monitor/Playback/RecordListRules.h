#pragma once
// The file list's rules as pure functions: tip kinds of failed answers, the device's list
// parameters and pages, the parsing of a device list answer, the download's record type and
// file names, and the neighbours of a record in a list. Any thread.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ZRLogicRecords.h"

namespace RecordListRules {

constexpr const char* kTimeFormat = "yyyyMMddTHHmmss";

// The tip of a failed cloud list answer: 7 no right (11), 11 device deleted (15), else 9.
int CloudTipKind(int result);
// The tip of a failed device list answer: 7 (11), 9 (12-14), 11 (15), 3 offline (16), 4 no SD
// card (17), else 9.
int DeviceTipKind(int result);
// {"beginTime":..,"endTime":..,"queryRange":"1-50","type":"All"} in compact form.
std::string LocalRecordListParams(const QString& begin, const QString& end);
// {"year":..,"month":..} with both as JSON integers.
std::string LocalBitmapParams(int year, int month);
// The begin of the next device page: one second after `lastEnd`; empty when it does not parse.
QString NextDeviceBegin(const QString& lastEnd);
// The records of a device list answer ("records": [{recordId, fileLength, type, beginTime,
// endTime}], the record kind left 0); false when the text is not a JSON object. Elements that are not objects
// are skipped.
bool ParseLocalRecords(const std::string& json, std::vector<ZRLogic::LocalRecordInfo_t>* records);
// The one-entry month map of a device bitmap answer: "%04d%02d" of the request's year and month
// to the response's "bitmap" text; false when either text does not parse.
bool ParseLocalBitmap(const std::string& request, const std::string& response,
                      std::map<std::string, std::string>* bitmap);
// Whether a channel's platform text is one whose device records play through the QV path (no key).
bool IsQvPlatform(const std::string& platform);
// Seconds since 1970 of a record time text (local time), -1 when it does not parse.
int64_t ParseTime(const std::string& text);
// The download's record type number: "2", "3", "1000", "1001", "2000" as numbers, else 1.
int DownloadRecordType(const std::string& type);
// The download's file in `folder`: the record id, "C" and the local start time to the
// millisecond, ".mp4". Only the 64-bit id and the time enter the name.
QString DownloadFilePath(const QString& folder, int64_t recordId, const QDateTime& start);
// The thumbnail saved beside a download: its ".mp4" ending replaced by ".jpg".
QString ThumbnailPath(const QString& videoPath);
// The neighbour of `index` in a list of `count` (step -1 or +1); `index` itself at either end
// or when it is outside the list.
int Neighbour(int index, int count, int step);

}  // namespace RecordListRules
