/*
 * Builds the compact JSON parameters of device list and bitmap queries, reads the answers back
 * into records and month maps, and settles names and codes for tips and downloads. The two parsers
 * share the private helpers for objects, numbers and texts, which turn odd values into defaults
 * instead of failing. Paging goes through time: the last record's end, moved on by one second,
 * becomes the begin of the next query. The functions keep no state, and results come back as
 * return values or in the container the caller passes.
 */
#include "Monitor/Playback/RecordListRules.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

namespace RecordListRules {

int CloudTipKind(int result)
{
    switch (result) {
    case 11:
        return 7;
    case 15:
        return 11;
    default:
        return 9;
    }
}

// Shares 11 and 15 with CloudTipKind and adds two device-only results, 16 and 17; 12 to 14 have no
// case and reach 9 through the default.
int DeviceTipKind(int result)
{
    switch (result) {
    case 11:
        return 7;
    case 15:
        return 11;
    case 16:
        return 3;
    case 17:
        return 4;
    default:
        return 9;
    }
}

std::string LocalRecordListParams(const QString& begin, const QString& end)
{
    QJsonObject params;
    params.insert(QStringLiteral("beginTime"), begin);
    params.insert(QStringLiteral("endTime"), end);
    params.insert(QStringLiteral("queryRange"), QStringLiteral("1-50"));
    params.insert(QStringLiteral("type"), QStringLiteral("All"));
    return QJsonDocument(params).toJson(QJsonDocument::Compact).toStdString();
}

std::string LocalBitmapParams(int year, int month)
{
    QJsonObject params;
    params.insert(QStringLiteral("year"), year);
    params.insert(QStringLiteral("month"), month);
    return QJsonDocument(params).toJson(QJsonDocument::Compact).toStdString();
}

// Stepping one second past the last end keeps that second from being asked for twice. An end at
// 23:59:59 gives 00:00:00 of the next day, since addSecs carries into the date.
QString NextDeviceBegin(const QString& lastEnd)
{
    const QDateTime end = QDateTime::fromString(lastEnd, QString::fromLatin1(kTimeFormat));
    if (!end.isValid())
        return QString();
    return end.addSecs(1).toString(QString::fromLatin1(kTimeFormat));
}

namespace {
// `ok` must not be null, and it has to be checked: on failure the returned object is merely empty,
// just like the object of a valid "{}". A top-level array parses but still counts as a failure.
QJsonObject ParseObject(const std::string& json, bool* ok)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    *ok = error.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

int64_t ToInt64(const QJsonValue& value)
{
    // Numbers sent as text keep full 64-bit precision and may be negative; text that is not a
    // whole number gives 0.
    if (value.isString()) {
        bool ok = false;
        const qlonglong n = value.toString().toLongLong(&ok);
        return ok ? n : 0;
    }
    // A JSON number is read as a double, which is exact for whole numbers only up to 2^53, about
    // 9.007e15. The limit of 9.0e15 stays below that and keeps the cast in range. Negative numbers
    // and non-numbers give 0, and fractions are cut: 12.9 becomes 12.
    const double d = value.toDouble();
    if (!std::isfinite(d) || d < 0 || d > 9.0e15)
        return 0;
    return static_cast<int64_t>(d);
}

// Accepts an id or time sent either as text or as a number, so 42 and "42" both give "42". Null,
// booleans, arrays and absent members give an empty text.
std::string Text(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().toStdString();
    if (value.isDouble())
        return QString::number(ToInt64(value)).toStdString();
    return std::string();
}
}  // namespace

bool ParseLocalRecords(const std::string& json, std::vector<ZRLogic::LocalRecordInfo_t>* records)
{
    bool ok = false;
    const QJsonObject root = ParseObject(json, &ok);
    if (!ok)
        return false;
    // A missing or non-array "records" yields an empty list, so the call still returns true with
    // nothing added. Records are appended, so entries already in the caller's vector stay.
    const QJsonArray list = root.value(QStringLiteral("records")).toArray();
    for (const QJsonValue& element : list) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        ZRLogic::LocalRecordInfo_t record;
        record.strRecordId = Text(item.value(QStringLiteral("recordId")));
        record.iFileLength = ToInt64(item.value(QStringLiteral("fileLength")));
        record.strType = Text(item.value(QStringLiteral("type")));
        record.strBeginTime = Text(item.value(QStringLiteral("beginTime")));
        record.strEndTime = Text(item.value(QStringLiteral("endTime")));
        records->push_back(record);
    }
    return true;
}

bool ParseLocalBitmap(const std::string& request, const std::string& response,
                      std::map<std::string, std::string>* bitmap)
{
    bool requestOk = false;
    bool responseOk = false;
    const QJsonObject asked = ParseObject(request, &requestOk);
    const QJsonObject answer = ParseObject(response, &responseOk);
    if (!requestOk || !responseOk)
        return false;
    // The month is taken from the request, not from the answer. Year 2024 and month 3 give the key
    // "202403"; absent members read as 0. An entry under the same key is overwritten, and a
    // missing "bitmap" stores an empty text.
    const int year = asked.value(QStringLiteral("year")).toInt();
    const int month = asked.value(QStringLiteral("month")).toInt();
    const QString key = QString::asprintf("%04d%02d", year, month);
    (*bitmap)[key.toStdString()] = answer.value(QStringLiteral("bitmap")).toString().toStdString();
    return true;
}

bool IsQvPlatform(const std::string& platform)
{
    return platform == "P2P" || platform == "Nimbrel";
}

int64_t ParseTime(const std::string& text)
{
    const QDateTime time = QDateTime::fromString(QString::fromStdString(text), QString::fromLatin1(kTimeFormat));
    return time.isValid() ? time.toSecsSinceEpoch() : -1;
}

// The comparison is on the exact text, so "02" falls through to 1 just as an unknown type does.
int DownloadRecordType(const std::string& type)
{
    if (type == "2")
        return 2;
    if (type == "3")
        return 3;
    if (type == "1000")
        return 1000;
    if (type == "1001")
        return 1001;
    if (type == "2000")
        return 2000;
    return 1;
}

QString DownloadFilePath(const QString& folder, int64_t recordId, const QDateTime& start)
{
    // Zero padding keeps the time part at a fixed width: 09:05:03.020 ends the name in
    // "090503020". The path is only composed; no folder or file is created.
    const QDate d = start.date();
    const QTime t = start.time();
    const QString name = QString::number(static_cast<qlonglong>(recordId)) +
                         QString::asprintf("C%04d%02d%02d%02d%02d%02d%03d", d.year(), d.month(), d.day(), t.hour(),
                                           t.minute(), t.second(), t.msec()) +
                         QStringLiteral(".mp4");
    return QDir(folder).filePath(name);
}

// The ending is matched with case: "a.mp4" becomes "a.jpg", while "a.MP4" becomes "a.MP4.jpg".
QString ThumbnailPath(const QString& videoPath)
{
    if (videoPath.endsWith(QStringLiteral(".mp4")))
        return videoPath.left(videoPath.size() - 4) + QStringLiteral(".jpg");
    return videoPath + QStringLiteral(".jpg");
}

// With 3 entries, index 2 and step 1, the next index would be 3, so 2 comes back. A caller can
// tell that there is no neighbour by the unchanged index.
int Neighbour(int index, int count, int step)
{
    if (index < 0 || index >= count)
        return index;
    const int next = index + step;
    return next >= 0 && next < count ? next : index;
}

}  // namespace RecordListRules
