/*
 * Turns record queries, deletions and token lookups into events on the bus and answers the cloud
 * ones from there. Each public operation only copies its arguments into an event and posts it;
 * OnRequest later picks the handler by message type on the bus thread. A cloud handler builds a
 * CloudChannelTarget, lets it fill and send a tamrix request, writes the outcome into the same
 * event and passes that to AnswerRequest. The manager keeps no state per request, so apart from
 * the channel data read through m_pImpl, whatever a handler needs must travel in the event.
 */
#include "RecordManager/RecordManager.h"

#include <memory>
#include <string>

#include <tamrix/tamrix.h>
#include <vtl/DPrintLog.h>
#include <vtl/DStr.h>

#include "CloudChannelTarget.h"
#include "PageBounds.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "RecordManager/CloudMonthWalk.h"
#include "RecordManager/CloudRecordPaging.h"
#include "RecordManagerEvents.h"
#include "TamrixObject.h"
#include "ZRLogicModule.h"

namespace ZRLogic {

namespace {

constexpr int kErrorLevel = 6;

// Year and month as one text, the key of the bitmap map: March 2024 becomes "202403". The zero
// padding keeps four-digit years in date order when the keys are compared as text.
std::string MonthKey(int iYear, int iMonth) {
    char szKey[32] = {0};
    vtl::DStr::sprintf_x(szKey, sizeof(szKey), "%04d%02d", iYear, iMonth);
    return szKey;
}

// Copies one list entry into a record of our own, so that the result outlives the cloud response
// it came from. The id is kept both as text and as a number; paging and deletion use the text.
CloudRecordInfo_t FromListEntry(const tamrix_smbCloud_RecordEntry& entry) {
    CloudRecordInfo_t info;
    info.strRecordId = CloudText(entry.recordId, vtl::TextBounds::kLine);
    info.iRecordId = vtl::DStr::atoi64(info.strRecordId.c_str());
    info.strRecordType = CloudText(entry.recordType, vtl::TextBounds::kLine);
    info.strBeginTime = CloudText(entry.beginTime, vtl::TextBounds::kLine);
    info.strEndTime = CloudText(entry.endTime, vtl::TextBounds::kLine);
    info.strThumbUrl = CloudText(entry.thumbUrl, vtl::TextBounds::kBody);
    info.iExtValue1 = entry.extValue1;
    info.iExtValue2 = entry.extValue2;
    info.iEncryptMode = entry.encryptMode;
    return info;
}

}  // namespace

RecordManager::RecordManager(ZRLogicImpl* pImpl, int iModuleId)
    : ZRLogicBase<IRecordManager>(pImpl, iModuleId) {}

RecordManager::~RecordManager() = default;

// There is nothing to set up or release, since the state of a request lives in its event.
int RecordManager::Init() {
    return 0;
}

int RecordManager::UnInit() {
    return 0;
}

// ---- Requests (caller's thread) ----

int RecordManager::QueryCloudRecordBitmap(int64_t iChnlUID, const char* szArg1, int iBeginYear,
                                          int iBeginMonth, int iEndYear, int iEndMonth) {
    // The values are copied into the event because the handler runs later on the bus thread, when
    // the caller's pointers may no longer be valid.
    return PostRequest<RecordManagerQueryCloudRecordBitmapEvent>(
        RecordManagerQueryCloudRecordBitmapEvent::kTypeId, [&](RecordManagerQueryCloudRecordBitmapEvent& e) {
            e.iChnlUID = iChnlUID;
            e.strArg1 = TamrixText(szArg1);
            e.iBeginYear = iBeginYear;
            e.iBeginMonth = iBeginMonth;
            e.iEndYear = iEndYear;
            e.iEndMonth = iEndMonth;
        });
}

int RecordManager::QueryCloudRecord(int64_t iChnlUID, const char* szArg1, const char* szBeginTime,
                                    const char* szEndTime, const char* szLastRecordId, int iCount) {
    // Checked before posting: assigning a null pointer to a std::string is undefined behaviour.
    // The cursor may be null and is tested separately below.
    if (!szBeginTime || !szEndTime)
        return -1;
    return PostRequest<RecordManagerQueryCloudRecordEvent>(
        RecordManagerQueryCloudRecordEvent::kTypeId, [&](RecordManagerQueryCloudRecordEvent& e) {
            e.iChnlUID = iChnlUID;
            e.strArg1 = TamrixText(szArg1);
            e.strBeginTime = szBeginTime;
            e.strEndTime = szEndTime;
            if (szLastRecordId)
                e.strLastRecordId = szLastRecordId;  // else the event's "-1": from the start
            e.iCount = iCount;
        });
}

int RecordManager::DeleteCloudRecord(int64_t iChnlUID, const std::vector<CloudRecordInfo_t>* pRecords) {
    if (!pRecords)
        return -1;
    return PostRequest<RecordManagerDeleteCloudRecordEvent>(RecordManagerDeleteCloudRecordEvent::kTypeId,
                                                            [&](RecordManagerDeleteCloudRecordEvent& e) {
                                                                e.iChnlUID = iChnlUID;
                                                                // The whole vector is copied, so the caller may
                                                                // change or free its own once this returns.
                                                                e.vecRecord = *pRecords;
                                                            });
}

int RecordManager::QueryLocalRecordBitmap(int64_t iChnlUID, int iBeginYear, int iBeginMonth, int iEndYear,
                                          int iEndMonth) {
    // The sequence number returned here says only that the event was posted; OnRequest accepts
    // this type and does nothing with it.
    return PostRequest<RecordManagerQueryLocalRecordBitmapEvent>(
        RecordManagerQueryLocalRecordBitmapEvent::kTypeId, [&](RecordManagerQueryLocalRecordBitmapEvent& e) {
            e.iChnlUID = iChnlUID;
            e.iBeginYear = iBeginYear;
            e.iBeginMonth = iBeginMonth;
            e.iEndYear = iEndYear;
            e.iEndMonth = iEndMonth;
        });
}

int RecordManager::QueryLocalRecord(int64_t iChnlUID, const char* szBeginTime, const char* szEndTime,
                                    int iArg1, int iArg2) {
    if (!szBeginTime || !szEndTime)
        return -1;
    return PostRequest<RecordManagerQueryLocalRecordEvent>(RecordManagerQueryLocalRecordEvent::kTypeId,
                                                           [&](RecordManagerQueryLocalRecordEvent& e) {
                                                               e.iChnlUID = iChnlUID;
                                                               e.strBeginTime = szBeginTime;
                                                               e.strEndTime = szEndTime;
                                                               e.iArg1 = iArg1;
                                                               e.iArg2 = iArg2;
                                                           });
}

int RecordManager::QueryDevRecordFile(const char* szDeviceId, int iChannelId, int /*iUnused*/, int iBeginYear,
                                      int iBeginMonth, int iBeginDay, int iBeginHour, int iBeginMinute,
                                      int iBeginSecond, int iEndYear, int iEndMonth, int iEndDay,
                                      int iEndHour, int iEndMinute, int iEndSecond, int iArg1, int iArg2) {
    // Only the device id can be null here; the date parts and the two extra arguments go into the
    // event unchecked.
    if (!szDeviceId)
        return -1;
    return PostRequest<RecordManagerQueryDevRecordFileEvent>(RecordManagerQueryDevRecordFileEvent::kTypeId,
                                                             [&](RecordManagerQueryDevRecordFileEvent& e) {
                                                                 e.strDeviceId = szDeviceId;
                                                                 e.iChannelId = iChannelId;
                                                                 e.stuBeginTime.iYear = iBeginYear;
                                                                 e.stuBeginTime.iMonth = iBeginMonth;
                                                                 e.stuBeginTime.iDay = iBeginDay;
                                                                 e.stuBeginTime.iHour = iBeginHour;
                                                                 e.stuBeginTime.iMinute = iBeginMinute;
                                                                 e.stuBeginTime.iSecond = iBeginSecond;
                                                                 e.stuEndTime.iYear = iEndYear;
                                                                 e.stuEndTime.iMonth = iEndMonth;
                                                                 e.stuEndTime.iDay = iEndDay;
                                                                 e.stuEndTime.iHour = iEndHour;
                                                                 e.stuEndTime.iMinute = iEndMinute;
                                                                 e.stuEndTime.iSecond = iEndSecond;
                                                                 e.iArg1 = iArg1;
                                                                 e.iArg2 = iArg2;
                                                             });
}

int RecordManager::GetCloudRecordByToken(const char* szDeviceId, const char* szChannelId,
                                         const char* szToken) {
    // With any of the three texts missing nothing is posted, so the caller gets -1 and no response
    // will follow.
    if (!szDeviceId || !szChannelId || !szToken)
        return -1;
    return PostRequest<RecordManagerGetCloudRecordByTokenEvent>(
        RecordManagerGetCloudRecordByTokenEvent::kTypeId, [&](RecordManagerGetCloudRecordByTokenEvent& e) {
            e.strDeviceId = szDeviceId;
            e.strChannelId = szChannelId;
            e.strToken = szToken;
        });
}

// ---- Handlers (bus thread) ----

int RecordManager::OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    // Types not listed here go on to the base class. A new request type needs a case here as well
    // as its posting method, or its handler is never reached.
    switch (refMsg->GetType()) {
        case RecordManagerQueryCloudRecordBitmapEvent::kTypeId:
            return OnQueryCloudRecordBitmap(refMsg, pEvent);
        case RecordManagerQueryCloudRecordEvent::kTypeId:
            return OnQueryCloudRecord(refMsg, pEvent);
        case RecordManagerDeleteCloudRecordEvent::kTypeId:
            return OnDeleteCloudRecord(refMsg, pEvent);
        case RecordManagerQueryLocalRecordBitmapEvent::kTypeId:
        case RecordManagerQueryLocalRecordEvent::kTypeId:
        case RecordManagerQueryDevRecordFileEvent::kTypeId:
            return 0;  // device records come through the device manager; never answered
        case RecordManagerGetCloudRecordByTokenEvent::kTypeId:
            return OnGetCloudRecordByToken(refMsg, pEvent);
        default:
            return ZRLogicBase<IRecordManager>::OnRequest(refMsg, pEvent);
    }
}

// True also tells the handler that m_pImpl is set, which is why the callers dereference it
// afterwards without a test of their own.
bool RecordManager::LookupChannel(int64_t iChnlUID, ChannelInfo_t* pInfo) {
    return m_pImpl && m_pImpl->ReadChannelInfo(iChnlUID, pInfo);
}

// Asks the cloud for one month after another and collects the bitmaps in the event. Apart from a
// failed cast, every path must end in AnswerRequest, because the caller holds nothing but a
// sequence number to wait on.
int RecordManager::OnQueryCloudRecordBitmap(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    auto* pReq = dynamic_cast<RecordManagerQueryCloudRecordBitmapEvent*>(pEvent);
    if (!pReq)
        return -1;
    ChannelInfo_t channel;
    // A channel that cannot be read is answered at once, without a cloud call and with iResult
    // left as it came.
    if (!LookupChannel(pReq->iChnlUID, &channel))
        return AnswerRequest(refMsg, pEvent);

    // Depends only on the channel, so it is built once and reused for every month.
    const CloudChannelTarget target = CloudChannelTarget::OfChannel(*m_pImpl, channel);

    // Months that failed do not hide the ones that worked: every answered month stays in the
    // map, and the result is the code of the first failed month (0 when all succeeded).
    int iFirstFailure = 0;
    // Stays false when the range holds no month; iResult then keeps the value it came with instead
    // of being overwritten with 0.
    bool bAnySent = false;
    CloudMonthWalk walk(pReq->iBeginYear, pReq->iBeginMonth, pReq->iEndYear, pReq->iEndMonth);
    int iYear = 0;
    int iMonth = 0;
    while (walk.Next(&iYear, &iMonth)) {
        // A fresh pair for each month, so that nothing from one answer is left over in the next.
        auto req = OwnTamrix(tamrix_api_init_smbCloud_CloudRecordBitmapRequest());
        auto res = OwnTamrix(tamrix_api_init_smbCloud_CloudRecordBitmapResponse());
        // Starts as a failure, so that a request or response that could not be created is treated
        // like a failed month.
        int iResult = 1;
        if (req && res) {
            req->year = iYear;
            req->month = iMonth;
            target.Fill(req.get());
            iResult = target.Send(req.get(), res.get());
        }
        bAnySent = true;
        if (iResult != 0) {
            if (iFirstFailure == 0)
                iFirstFailure = iResult;
            // If November 2023 fails in a range up to February 2024, December 2023 is not asked
            // for and the walk goes on with January 2024.
            walk.SkipRestOfYear();
            continue;
        }
        pReq->mapBitmap[MonthKey(iYear, iMonth)] = MonthBitmap(res->bitmap, iYear, iMonth);
    }
    if (bAnySent)
        pReq->iResult = iFirstFailure;
    return AnswerRequest(refMsg, pEvent);
}

// Fetches the list page by page into vecRecord, moving the cursor along as it goes. A count of 65
// plans pages of 30, 30 and 5 records; a failure, a short page or a cursor that stands still ends
// the loop sooner.
int RecordManager::OnQueryCloudRecord(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    auto* pReq = dynamic_cast<RecordManagerQueryCloudRecordEvent*>(pEvent);
    if (!pReq)
        return -1;
    ChannelInfo_t channel;
    if (!LookupChannel(pReq->iChnlUID, &channel))
        return AnswerRequest(refMsg, pEvent);

    const CloudChannelTarget target = CloudChannelTarget::OfChannel(*m_pImpl, channel);

    // A count below 1 gives no pages: the request is answered without a cloud call and with
    // iResult untouched.
    const int iPages = CloudRecordPaging::PageCount(pReq->iCount);
    for (int iPage = 0; iPage < iPages; ++iPage) {
        // The cursor is moved in the event itself, so after several pages the answered event holds
        // the cursor of the last page asked for, not the one the caller gave.
        if (iPage > 0 && !pReq->vecRecord.empty())
            pReq->strLastRecordId = pReq->vecRecord.back().strRecordId;
        const int iAsked = CloudRecordPaging::PageSize(pReq->iCount, iPage);
        // Kept for the two tests after the response, which compare what came back with the cursor
        // this page was asked with.
        const std::string strCursorSent = pReq->strLastRecordId;

        auto req = OwnTamrix(tamrix_api_init_smbCloud_CloudRecordListDecreaseRequest());
        auto res = OwnTamrix(tamrix_api_init_smbCloud_CloudRecordListDecreaseResponse());
        if (!req || !res) {
            // Records of earlier pages stay in the event, so an answer can carry both a failure
            // code and a partial list.
            pReq->iResult = 1;
            break;
        }
        req->lastRecordId = const_string_new(strCursorSent.c_str());
        // The page size is sent as decimal text, "30" for a full page.
        req->pageSize = const_string_new(std::to_string(iAsked).c_str());
        req->beginTime = const_string_new(pReq->strBeginTime.c_str());
        req->endTime = const_string_new(pReq->strEndTime.c_str());
        target.Fill(req.get());
        // Overwritten on each page, so the answer reports the result of the last page tried. On
        // failure the records gathered so far are kept.
        pReq->iResult = target.Send(req.get(), res.get());
        if (pReq->iResult != 0)
            break;

        const auto* pEntries = static_cast<const tamrix_smbCloud_RecordEntry*>(res->records.data);
        // A null array counts as an empty page whatever the count field says, which keeps the code
        // below from reading through it.
        const int iGot =
            pEntries ? PageBounds::KeptOfPage(res->records.count, res->header.page_offered, iAsked,
                                              "RecordManager::OnQueryCloudRecord")
                     : 0;
        // Tested before anything is appended, or the records of a repeated page would appear twice
        // in the list. The iGot > 0 test must come first because the index is iGot - 1. Stopping
        // here is not an error for the caller: iResult stays 0 and the records already fetched are
        // answered.
        if (iGot > 0 &&
            CloudRecordPaging::IsRepeatedPage(iGot, strCursorSent, TamrixText(pEntries[iGot - 1].recordId))) {
            VTL_LOG("ZRLogic::RecordManager::OnQueryCloudRecord", kErrorLevel,
                    "the cloud repeated the page after record %s; paging stopped", strCursorSent.c_str());
            break;
        }
        for (int i = 0; i < iGot; ++i)
            pReq->vecRecord.push_back(FromListEntry(pEntries[i]));
        // Taken from the stored record, not from the response, because that is the text the next
        // turn will send as its cursor. It is empty when no record has arrived yet, which ends the
        // paging.
        const std::string strNextCursor =
            pReq->vecRecord.empty() ? std::string() : pReq->vecRecord.back().strRecordId;
        // 30 asked and 30 received with a new last id goes on; 30 asked and 12 received stops.
        if (!CloudRecordPaging::ContinueAfterPage(iAsked, iGot, strCursorSent, strNextCursor))
            break;
    }
    return AnswerRequest(refMsg, pEvent);
}

// Deletes all the records with a single cloud call, so iResult stands for the whole batch and not
// for single records. Only the id text of each record is used.
int RecordManager::OnDeleteCloudRecord(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    auto* pReq = dynamic_cast<RecordManagerDeleteCloudRecordEvent*>(pEvent);
    if (!pReq)
        return -1;
    ChannelInfo_t channel;
    if (!LookupChannel(pReq->iChnlUID, &channel))
        return AnswerRequest(refMsg, pEvent);

    auto req = OwnTamrix(tamrix_api_init_smbCloud_DeleteCloudRecordsRequest());
    auto res = OwnTamrix(tamrix_api_init_smbCloud_DeleteCloudRecordsResponse());
    if (!req || !res) {
        pReq->iResult = 1;
        return AnswerRequest(refMsg, pEvent);
    }
    for (const CloudRecordInfo_t& record : pReq->vecRecord) {
        // One id that cannot be added abandons the request before it is sent, so no record is
        // deleted rather than just some of them.
        if (!AppendTamrixText(&req->recordIds, record.strRecordId)) {
            pReq->iResult = 1;
            return AnswerRequest(refMsg, pEvent);
        }
    }
    const CloudChannelTarget target = CloudChannelTarget::OfChannel(*m_pImpl, channel);
    req->recordType = const_string_new("");
    target.Fill(req.get());
    pReq->iResult = target.Send(req.get(), res.get());
    return AnswerRequest(refMsg, pEvent);
}

// Looks up one record by token. The device and channel come as texts from the caller, so the
// target is built from them directly and no channel lookup takes place.
int RecordManager::OnGetCloudRecordByToken(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    auto* pReq = dynamic_cast<RecordManagerGetCloudRecordByTokenEvent*>(pEvent);
    // m_pImpl is tested here because LookupChannel, which does so for the other cloud handlers, is
    // not called. This path returns without answering.
    if (!pReq || !m_pImpl)
        return -1;
    auto req = OwnTamrix(tamrix_api_init_smbCloud_GetCloudRecordByTokenRequest());
    auto res = OwnTamrix(tamrix_api_init_smbCloud_GetCloudRecordByTokenResponse());
    if (!req || !res) {
        pReq->iResult = 1;
        return AnswerRequest(refMsg, pEvent);
    }
    const CloudChannelTarget target =
        CloudChannelTarget::OfTexts(*m_pImpl, pReq->strDeviceId, pReq->strChannelId);
    req->token = const_string_new(pReq->strToken.c_str());
    target.Fill(req.get());
    pReq->iResult = target.Send(req.get(), res.get());
    // The record is filled in only on success; after a failure it stays as it was in the event, so
    // observers must look at iResult first.
    if (pReq->iResult == 0) {
        CloudRecordInfo_t& info = pReq->stuRecordInfo;  // iRecordId and the type stay unset
        info.strRecordId = CloudText(res->recordId, vtl::TextBounds::kLine);
        info.strBeginTime = CloudText(res->beginTime, vtl::TextBounds::kLine);
        info.strEndTime = CloudText(res->endTime, vtl::TextBounds::kLine);
        info.strThumbUrl = CloudText(res->thumbUrl, vtl::TextBounds::kBody);
        info.iExtValue1 = res->extValue1;
        info.iExtValue2 = res->extValue2;
        info.iEncryptMode = res->encryptMode;
    }
    return AnswerRequest(refMsg, pEvent);
}

}  // namespace ZRLogic
