#pragma once
// DeviceOperation: the one form of the device operation requests (IDeviceManager::
// DeviceOperating): move the PTZ head, check a device password, list the recordings on a
// device's storage card and mark the days of a month that have some. It writes the parameter
// texts, keeps the caller's pending request numbers and reads the answers.
//
// A caller owns one DeviceOperation: Send() posts a request and keeps its number (under the
// object's mutex, taken around the post and the append); the caller's OnLogicEvent (bus thread)
// hands every event to TakeAnswer(), which answers true and copies the fields only for a 1074
// event whose number this object sent, and takes the number out. The caller then emits its
// queued signal with the copy.
//
// Parameters are compact JSON texts (keys in name order). A typed password leaves only as the
// lower-case MD5 hex of its local 8-bit bytes and is never logged.
//
// Threads: Send and the writers on the GUI thread (any thread is safe); TakeAnswer on the bus
// thread; the readers and writers are pure functions (any thread).
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <string>
#include <vector>

#include "ZRLogicRecords.h"

namespace ZRLogic {
class IDeviceManager;
class ZRLogicEvent;
}  // namespace ZRLogic

class DeviceOperation {
public:
    static const char* const kMovePtz;              // "MOVE_PTZ"
    static const char* const kVerifyPassword;       // "VERIFY_DEVICE_PASSWORD"
    static const char* const kLocalRecordList;      // "LOCAL_RECORD_LIST"
    static const char* const kLocalRecordBitmap;    // "LOCAL_RECORD_BIT_MAP"
    static constexpr int kAnswerType = 1074;
    static constexpr int kPtzDuration = 200;
    static constexpr int kPtzStop = 8;

    // The copy of one answer.
    struct Answer_t {
        int iSeq = -1;
        int iResult = 1;  // 0 success
        std::string strOperation;
        std::string strDeviceId;
        std::string strChannelId;
        std::string strParams;
        std::string strResponse;  // the service's JSON text; empty unless iResult is 0
    };

    DeviceOperation() = default;
    DeviceOperation(const DeviceOperation&) = delete;
    DeviceOperation& operator=(const DeviceOperation&) = delete;

    // ---- Parameter writers ----
    // The live view's PTZ direction 0..7 (up, up-right, right, down-right, down, down-left,
    // left, up-left) and 8 (stop) as the code "MOVE_PTZ" sends ("0","6","3","7","1","5","2",
    // "4","10"); empty for any other number.
    static QString PtzCode(int iDirection);
    // {"duration":200,"operation":"<code>"}; empty for a direction PtzCode does not know.
    static std::string MovePtzParams(int iDirection);
    // {"password":"<md5 hex of the local 8-bit bytes>"}.
    static std::string VerifyPasswordParams(const QString& strPassword);
    // {"beginTime","endTime" as "yyyyMMddTHHmmss" (local), "queryRange","type":"All"}.
    static std::string LocalRecordListParams(const QDateTime& begin, const QDateTime& end,
                                             const QString& strQueryRange);
    // {"month":m,"year":y}.
    static std::string LocalRecordBitmapParams(int iYear, int iMonth);

    // ---- Answer readers ----
    // The "records" of a LOCAL_RECORD_LIST answer in array order. False (out untouched) when
    // the text is not a JSON object; an element that is not an object is skipped.
    static bool ReadLocalRecordList(const std::string& strResponse, std::vector<ZRLogic::LocalRecordInfo_t>* pRecords);
    // The month key "%04d%02d" from the parameters and the "bitmap" of the answer. False when
    // either text does not read or lacks its members.
    static bool ReadLocalRecordBitmap(const std::string& strParams, const std::string& strResponse,
                                      std::string* pMonthKey, std::string* pBitmap);
    // Days (1-based) marked '1' in a month bitmap.
    static std::vector<int> MarkedDays(const std::string& strBitmap);
    // The "beginTime" of the next LOCAL_RECORD_LIST page: one second after the last record's
    // end time ("yyyyMMddTHHmmss"); empty when that time does not read.
    static QString NextPageBeginTime(const std::string& strLastEndTime);

    // ---- Requests ----
    // Posts the request on the device manager with the channel number as decimal text; keeps
    // the number when bWait (and it is not -1). The number, -1 when nothing was posted.
    int Send(ZRLogic::IDeviceManager* pDeviceManager, const char* szOperation, const QString& strDeviceId,
             int iChannelNo, const std::string& strParams, bool bWait = true);
    // For an answer this object waits for: copies it into *pAnswer, forgets the number, true.
    // Any other event: false.
    bool TakeAnswer(const ZRLogic::ZRLogicEvent* pEvent, Answer_t* pAnswer);
    // Forgets every pending number (a later answer to them is dropped).
    void Clear();
    bool IsPending(int iSeq) const;

private:
    mutable QMutex m_mutex;
    QList<int> m_pending;
};
