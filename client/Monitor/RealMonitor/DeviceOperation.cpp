/*
 * Writes the JSON parameters of device operations, sends them through the device manager and reads
 * the answers. A caller builds parameters with a writer, passes them to Send, and later offers
 * incoming events to TakeAnswer, which claims those whose sequence number is waiting; the response
 * text then goes to a reader. The list of waiting numbers is the state shared between these calls
 * and is guarded by the mutex. Writers and readers touch no members, and the readers leave their
 * outputs unchanged when they fail.
 */
#include "Monitor/RealMonitor/DeviceOperation.h"

#include <QMutexLocker>
#include <cstdio>

#include "Common/CryptoHelper.h"
#include "DeviceManager/IDeviceManager.h"
#include "DeviceManagerEvents.h"
#include "vtl/JsonText.h"

const char* const DeviceOperation::kMovePtz = "MOVE_PTZ";
const char* const DeviceOperation::kVerifyPassword = "VERIFY_DEVICE_PASSWORD";
const char* const DeviceOperation::kLocalRecordList = "LOCAL_RECORD_LIST";
const char* const DeviceOperation::kLocalRecordBitmap = "LOCAL_RECORD_BIT_MAP";

namespace {

const char kRecordTimeFormat[] = "yyyyMMddTHHmmss";

// Requires an object at the top level, so callers can look up members by name afterwards.
bool ReadObject(const std::string& text, vtl::Json::Value* out)
{
    return vtl::JsonText::Read(text, out, vtl::JsonReadOptions::Standard()) && out->isObject();
}

// A member of another type is not converted: a number sent as an id reads as empty, as an absent
// member does.
std::string StringMember(const vtl::Json::Value& object, const char* name)
{
    const vtl::Json::Value& value = object[name];
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

// ---- Parameter writers ----

QString DeviceOperation::PtzCode(int iDirection)
{
    // up, up-right, right, down-right, down, down-left, left, up-left, stop
    static const char* const kCodes[] = {"0", "6", "3", "7", "1", "5", "2", "4", "10"};
    // The direction is an index into the table, so the order of the codes must match the direction
    // numbers, and kPtzStop must not exceed the last index. Direction 1, up-right, gives "6".
    if (iDirection < 0 || iDirection > kPtzStop)
        return QString();
    return QString::fromLatin1(kCodes[iDirection]);
}

std::string DeviceOperation::MovePtzParams(int iDirection)
{
    const QString code = PtzCode(iDirection);
    // An unknown direction yields an empty text instead of parameters, so a caller can tell that
    // there is nothing to send.
    if (code.isEmpty())
        return std::string();
    vtl::Json::Value params(vtl::Json::objectValue);
    params["operation"] = code.toStdString();
    params["duration"] = kPtzDuration;
    return vtl::JsonText::WriteCompact(params);
}

std::string DeviceOperation::VerifyPasswordParams(const QString& strPassword)
{
    // The MD5 is taken over the local 8-bit bytes, so for characters outside ASCII the result
    // depends on the system's encoding. The request carries the hex digest, not the typed text.
    const QByteArray bytes = strPassword.toLocal8Bit();
    vtl::Json::Value params(vtl::Json::objectValue);
    params["password"] = CryptoHelper::Instance()->Md5Hex(bytes.constData(), false).toStdString();
    return vtl::JsonText::WriteCompact(params);
}

std::string DeviceOperation::LocalRecordListParams(const QDateTime& begin, const QDateTime& end,
                                                   const QString& strQueryRange)
{
    vtl::Json::Value params(vtl::Json::objectValue);
    // The format has no zone, so both times are first converted to local time. With a clock two
    // hours ahead of UTC, 10:00 UTC is written as "T120000".
    params["beginTime"] = begin.toLocalTime().toString(QLatin1String(kRecordTimeFormat)).toStdString();
    params["endTime"] = end.toLocalTime().toString(QLatin1String(kRecordTimeFormat)).toStdString();
    params["queryRange"] = strQueryRange.toStdString();
    params["type"] = "All";
    return vtl::JsonText::WriteCompact(params);
}

// Both values are written as JSON integers, which ReadLocalRecordBitmap requires when it gets
// these parameters back to find the month.
std::string DeviceOperation::LocalRecordBitmapParams(int iYear, int iMonth)
{
    vtl::Json::Value params(vtl::Json::objectValue);
    params["year"] = iYear;
    params["month"] = iMonth;
    return vtl::JsonText::WriteCompact(params);
}

// ---- Answer readers ----

bool DeviceOperation::ReadLocalRecordList(const std::string& strResponse,
                                          std::vector<ZRLogic::LocalRecordInfo_t>* pRecords)
{
    vtl::Json::Value answer;
    if (!pRecords || !ReadObject(strResponse, &answer))
        return false;
    // Filled apart from the caller's vector and moved over at the end, so a success replaces the
    // old list as a whole. If "records" is missing or not an array, the list becomes empty and the
    // call still succeeds.
    std::vector<ZRLogic::LocalRecordInfo_t> records;
    const vtl::Json::Value& list = answer["records"];
    if (list.isArray()) {
        for (const vtl::Json::Value& item : list) {
            if (!item.isObject())
                continue;
            ZRLogic::LocalRecordInfo_t record;
            record.strRecordId = StringMember(item, "recordId");
            record.strBeginTime = StringMember(item, "beginTime");
            record.strEndTime = StringMember(item, "endTime");
            record.strType = StringMember(item, "type");
            const vtl::Json::Value& length = item["fileLength"];
            // An absent or non-integer length leaves the field at the record's initial value.
            if (length.isInt64())
                record.iFileLength = length.asInt64();
            records.push_back(record);
        }
    }
    *pRecords = std::move(records);
    return true;
}

bool DeviceOperation::ReadLocalRecordBitmap(const std::string& strParams, const std::string& strResponse,
                                            std::string* pMonthKey, std::string* pBitmap)
{
    vtl::Json::Value params;
    vtl::Json::Value answer;
    if (!pMonthKey || !pBitmap || !ReadObject(strParams, &params) || !ReadObject(strResponse, &answer))
        return false;
    const vtl::Json::Value& year = params["year"];
    const vtl::Json::Value& month = params["month"];
    const vtl::Json::Value& bitmap = answer["bitmap"];
    // All three values must have the right type before either output is written; a missing bitmap
    // is a failure here, not an empty month.
    if (!year.isInt() || !month.isInt() || !bitmap.isString())
        return false;
    const int y = year.asInt();
    const int m = month.asInt();
    // These ranges keep the key at exactly six digits, four for the year and two for the month:
    // 2024 and 3 give "202403".
    if (y < 0 || y > 9999 || m < 1 || m > 12)
        return false;
    char key[16];
    std::snprintf(key, sizeof key, "%04d%02d", y, m);
    *pMonthKey = key;
    *pBitmap = bitmap.asString();
    return true;
}

// Position i stands for day i + 1, so "0100001" gives days 2 and 7. Characters past the 31st are
// ignored, and an empty text gives no days; the month's real length is not checked.
std::vector<int> DeviceOperation::MarkedDays(const std::string& strBitmap)
{
    std::vector<int> days;
    for (size_t i = 0; i < strBitmap.size() && i < 31; ++i) {
        if (strBitmap[i] == '1')
            days.push_back(static_cast<int>(i) + 1);
    }
    return days;
}

QString DeviceOperation::NextPageBeginTime(const std::string& strLastEndTime)
{
    const QDateTime end =
        QDateTime::fromString(QString::fromStdString(strLastEndTime), QLatin1String(kRecordTimeFormat));
    if (!end.isValid())
        return QString();
    // One second later, so the next page does not ask for the last page's final second again. The
    // carry reaches minutes, hours and the date.
    return end.addSecs(1).toString(QLatin1String(kRecordTimeFormat));
}

// ---- Requests ----

int DeviceOperation::Send(ZRLogic::IDeviceManager* pDeviceManager, const char* szOperation, const QString& strDeviceId,
                          int iChannelNo, const std::string& strParams, bool bWait)
{
    if (!pDeviceManager || !szOperation)
        return -1;
    const std::string device = strDeviceId.toStdString();
    const std::string channel = std::to_string(iChannelNo);
    // Held across both the call and the append. An answer handled on another thread may come
    // before the number is recorded; TakeAnswer then waits for this lock and finds the number in
    // the list.
    QMutexLocker lock(&m_mutex);
    const int seq = pDeviceManager->DeviceOperating(szOperation, device.c_str(), channel.c_str(), strParams.c_str());
    // Without bWait the number is not recorded, so TakeAnswer will refuse its answer. -1 means
    // that no request is under way and must not be kept as a waiting number.
    if (bWait && seq != -1)
        m_pending.append(seq);
    return seq;
}

bool DeviceOperation::TakeAnswer(const ZRLogic::ZRLogicEvent* pEvent, Answer_t* pAnswer)
{
    // The type check has to come first, since the downcast below relies on it.
    if (!pEvent || pEvent->iType != kAnswerType)
        return false;
    {
        QMutexLocker lock(&m_mutex);
        // Checking and removing under one lock lets just one caller claim a waiting number; a
        // repeated event with that number returns false. The lock ends with this block, before the
        // texts are copied.
        if (!m_pending.removeOne(pEvent->iSeq))
            return false;
    }
    const auto* pOperating = static_cast<const ZRLogic::DeviceManagerDeviceOperatingEvent*>(pEvent);
    // With a null pAnswer the event is still claimed, only its contents are dropped.
    if (pAnswer) {
        pAnswer->iSeq = pOperating->iSeq;
        pAnswer->iResult = pOperating->iResult;
        pAnswer->strOperation = pOperating->strOperation;
        pAnswer->strDeviceId = pOperating->strDeviceId;
        pAnswer->strChannelId = pOperating->strChannelId;
        pAnswer->strParams = pOperating->strParams;
        // A non-zero result leaves the response empty, so the text of a failed operation cannot be
        // taken for data.
        pAnswer->strResponse = pOperating->iResult == 0 ? pOperating->strResult : std::string();
    }
    return true;
}

// Requests already sent are not cancelled; their answers are simply refused by TakeAnswer from now
// on.
void DeviceOperation::Clear()
{
    QMutexLocker lock(&m_mutex);
    m_pending.clear();
}

// The reply holds only for the moment of the call, as another thread may claim the number right
// after the lock is released.
bool DeviceOperation::IsPending(int iSeq) const
{
    QMutexLocker lock(&m_mutex);
    return m_pending.contains(iSeq);
}
