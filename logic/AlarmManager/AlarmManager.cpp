/*
 * Turns calls for one channel's alarms into bus events and later fills in those same events with
 * the answer. The public operations only copy their arguments into an event and post it; OnRequest
 * then picks the test data or a cloud handler by the message type. The cloud handlers share one
 * path: look up the channel record, take a CloudChannelTarget from it, build the REST objects,
 * fill and send them, copy the reply into the event, and end in AnswerRequest. A step that fails
 * early still goes to AnswerRequest, with the output fields it did not reach left as they were.
 */
#include "AlarmManager/AlarmManager.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <tamrix/tamrix.h>

#include "AlarmManager/AlarmIdBatches.h"
#include "AlarmManagerEvents.h"
#include "CloudChannelTarget.h"
#include "PageBounds.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "TamrixObject.h"
#include "ZRLogicModule.h"

namespace ZRLogic {

namespace {

// Returned for whatever year and month is asked; the ones stand at positions 3, 5 and 7, counted
// from 1.
constexpr const char* kTestBitmap = "0010101000000000000000000000000";

}  // namespace

AlarmManager::AlarmManager(ZRLogicImpl* pImpl, int iModuleId)
    : ZRLogicBase<IAlarmManager>(pImpl, iModuleId) {}

AlarmManager::~AlarmManager() = default;

// Nothing to prepare: each handler fetches the channel record and the REST client afresh for its
// own request.
int AlarmManager::Init() {
    return 0;
}

int AlarmManager::UnInit() {
    return 0;
}

// ---- Requests (caller's thread) ----

int AlarmManager::QueryAlarmBitmap(int64_t iChnlUID, int iYear, int iMonth, int /*iUnused1*/,
                                   int /*iUnused2*/) {
    // The lambda holds references to this call's arguments, so it may only run before the call
    // returns. Year and month are passed on without a range check.
    return PostRequest<AlarmManagerQueryAlarmBitmapEvent>(AlarmManagerQueryAlarmBitmapEvent::kTypeId,
                                                          [&](AlarmManagerQueryAlarmBitmapEvent& e) {
                                                              e.iChnlUID = iChnlUID;
                                                              e.iYear = iYear;
                                                              e.iMonth = iMonth;
                                                          });
}

int AlarmManager::QueryAlarm(int64_t iChnlUID, const char* szBeginTime, const char* szEndTime,
                             const char* szLastAlarmId, int iCount) {
    // Building a std::string from a null pointer is undefined, so null is refused before an event
    // is made. Empty texts pass.
    if (!szBeginTime || !szEndTime || !szLastAlarmId)
        return -1;
    return PostRequest<AlarmManagerQueryAlarmEvent>(AlarmManagerQueryAlarmEvent::kTypeId,
                                                    [&](AlarmManagerQueryAlarmEvent& e) {
                                                        e.iChnlUID = iChnlUID;
                                                        // The event's strings take copies, so the caller may
                                                        // release its buffers once the call has returned.
                                                        e.strBeginTime = szBeginTime;
                                                        e.strEndTime = szEndTime;
                                                        e.strLastAlarmId = szLastAlarmId;
                                                        e.iCount = iCount;
                                                    });
}

int AlarmManager::DeleteAlarm(int64_t iChnlUID, const std::vector<AlarmMsgInfo_t>* pAlarms) {
    // Only a null pointer is refused. An empty list is posted like any other and gets its result
    // from the handler.
    if (!pAlarms)
        return -1;
    return PostRequest<AlarmManagerDeleteAlarmEvent>(AlarmManagerDeleteAlarmEvent::kTypeId,
                                                     [&](AlarmManagerDeleteAlarmEvent& e) {
                                                         e.iChnlUID = iChnlUID;
                                                         // Copies the whole list, because the handler reads
                                                         // it on the bus thread after the caller may have
                                                         // changed or freed its own.
                                                         e.vecAlarmMsg = *pAlarms;
                                                     });
}

// ---- Test data ----

void AlarmManager::LoadTestData() {
    m_bUseTestData = true;
    m_iTestDelayMs = 1000;
    // Channel name "test channel 1" and alarm type "picture change" in Chinese, GBK code page.
    static const char kChannelName[] =
        "\xb2\xe2\xca\xd4\xcd\xa8\xb5\xc0"
        "1";
    // One literal is enough here. The channel name above keeps its "1" in a separate literal
    // because a hex escape takes in every hex digit that follows it.
    static const char kAlarmType[] = "\xbb\xad\xc3\xe6\xb1\xe4\xbb\xaf";
    static const char* const kTimes[] = {"20200411T085511", "20200411T085522", "20200411T085533"};
    // The bound must match the number of entries in kTimes. The ids become alarmId1 to alarmId3,
    // in rising time order.
    for (int i = 0; i < 3; ++i) {
        AlarmMsgInfo_t alarm;
        alarm.strToken = "cloudToken" + std::to_string(i + 1);
        alarm.strTime = kTimes[i];
        alarm.strChannelNo = "channelNo1";
        alarm.strChannelName = kChannelName;
        alarm.strAlarmId = "alarmId" + std::to_string(i + 1);
        alarm.strAlarmType = kAlarmType;
        alarm.strDeviceId = "deviceId1";
        alarm.vecPicUrl.push_back("testurl:c:/111.png");
        alarm.strThumbUrl = "testurl:c:/222.png";
        m_vecTestAlarm.push_back(alarm);
    }
}

// Tells the requests apart by the event's real class. The three classes are siblings, so at most
// one cast succeeds and the order of the tests does not matter.
void AlarmManager::AnswerFromTestData(ZRLogicEvent* pEvent) {
    pEvent->iResult = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, m_iTestDelayMs)));
    if (auto* pBitmap = dynamic_cast<AlarmManagerQueryAlarmBitmapEvent*>(pEvent)) {
        pBitmap->strBitmap = kTestBitmap;
    } else if (auto* pQuery = dynamic_cast<AlarmManagerQueryAlarmEvent*>(pEvent)) {
        // Channel, time range, start id and wanted count are ignored: the whole remaining list is
        // the page. With all three messages left, iCount becomes 3 and strLastAlarmId "alarmId3".
        pQuery->vecAlarmMsg = m_vecTestAlarm;
        pQuery->iCount = static_cast<int>(m_vecTestAlarm.size());
        // back() on an empty vector is undefined, so an emptied list answers "-1" instead.
        pQuery->strLastAlarmId =
            m_vecTestAlarm.empty() ? std::string("-1") : m_vecTestAlarm.back().strAlarmId;
    } else if (auto* pDelete = dynamic_cast<AlarmManagerDeleteAlarmEvent*>(pEvent)) {
        for (const AlarmMsgInfo_t& gone : pDelete->vecAlarmMsg) {
            // Removes every message with this id and ignores an unknown id. The change lasts, so
            // later test queries no longer show the message.
            m_vecTestAlarm.erase(
                std::remove_if(m_vecTestAlarm.begin(), m_vecTestAlarm.end(),
                               [&](const AlarmMsgInfo_t& a) { return a.strAlarmId == gone.strAlarmId; }),
                m_vecTestAlarm.end());
        }
    }
}

// ---- Handlers (bus thread) ----

int AlarmManager::OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    // Sorts out foreign types first, so that the test data switch affects the three alarm requests
    // and nothing the base class handles.
    switch (refMsg->GetType()) {
        case AlarmManagerQueryAlarmBitmapEvent::kTypeId:
        case AlarmManagerQueryAlarmEvent::kTypeId:
        case AlarmManagerDeleteAlarmEvent::kTypeId:
            if (m_bUseTestData) {
                AnswerFromTestData(pEvent);
                return AnswerRequest(refMsg, pEvent);
            }
            break;
        default:
            return ZRLogicBase<IAlarmManager>::OnRequest(refMsg, pEvent);
    }
    switch (refMsg->GetType()) {
        case AlarmManagerQueryAlarmBitmapEvent::kTypeId:
            return OnQueryAlarmBitmap(refMsg, pEvent);
        case AlarmManagerQueryAlarmEvent::kTypeId:
            return OnQueryAlarm(refMsg, pEvent);
        // Can only be the delete request, since the first switch has already returned for other
        // types.
        default:
            return OnDeleteAlarm(refMsg, pEvent);
    }
}

// A true result also proves that m_pImpl is set; the handlers rely on this when they dereference
// it afterwards.
bool AlarmManager::LookupChannel(int64_t iChnlUID, ChannelInfo_t* pInfo) {
    return m_pImpl && m_pImpl->ReadChannelInfo(iChnlUID, pInfo);
}

int AlarmManager::OnQueryAlarmBitmap(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    auto* pReq = dynamic_cast<AlarmManagerQueryAlarmBitmapEvent*>(pEvent);
    if (!pReq)
        return -1;
    ChannelInfo_t channel;
    // An unknown channel is answered without a cloud call, and iResult keeps the value the event
    // arrived with.
    if (!LookupChannel(pReq->iChnlUID, &channel))
        return AnswerRequest(refMsg, pEvent);

    auto req = OwnTamrix(tamrix_api_init_smbMessage_AlarmMessageBitmapRequest());
    auto res = OwnTamrix(tamrix_api_init_smbMessage_AlarmMessageBitmapResponse());
    if (!req || !res)
        return AnswerRequest(refMsg, pEvent);
    const CloudChannelTarget target = CloudChannelTarget::OfChannel(*m_pImpl, channel);
    req->year = pReq->iYear;
    req->month = pReq->iMonth;
    target.Fill(req.get());
    pReq->iResult = target.Send(req.get(), res.get());
    // The response is read only after a successful send; otherwise strBitmap is left untouched.
    if (pReq->iResult == 0)
        pReq->strBitmap = MonthBitmap(res->bitmap, pReq->iYear, pReq->iMonth);
    return AnswerRequest(refMsg, pEvent);
}

int AlarmManager::OnQueryAlarm(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    auto* pReq = dynamic_cast<AlarmManagerQueryAlarmEvent*>(pEvent);
    if (!pReq)
        return -1;
    ChannelInfo_t channel;
    if (!LookupChannel(pReq->iChnlUID, &channel))
        return AnswerRequest(refMsg, pEvent);

    const CloudChannelTarget target = CloudChannelTarget::OfChannel(*m_pImpl, channel);
    auto req = OwnTamrix(tamrix_api_init_smbMessage_AlarmMessageListRequest());
    auto res = OwnTamrix(tamrix_api_init_smbMessage_AlarmMessageListResponse());
    if (!req || !res)
        return AnswerRequest(refMsg, pEvent);
    req->count = pReq->iCount;
    // The event has no field for an alarm type, so this value is the same in each query.
    req->alarmType = const_string_new("-1");
    req->lastAlarmId = const_string_new(pReq->strLastAlarmId.c_str());
    req->beginTime = const_string_new(pReq->strBeginTime.c_str());
    req->endTime = const_string_new(pReq->strEndTime.c_str());
    target.Fill(req.get());
    pReq->iResult = target.Send(req.get(), res.get());
    if (pReq->iResult != 0)
        return AnswerRequest(refMsg, pEvent);

    // The list's data pointer is untyped, so the cast must name the entry type of this response. A
    // null pointer counts as an empty page.
    const auto* pEntries = static_cast<const tamrix_smbMessage_AlarmEntry*>(res->alarms.data);
    // Never more alarms than asked for, whatever the cloud sent.
    const int iEntries =
        pEntries ? PageBounds::KeptOfPage(res->alarms.count, res->header.page_offered, pReq->iCount,
                                          "AlarmManager::OnQueryAlarm")
                 : 0;
    for (int i = 0; i < iEntries; ++i) {
        const tamrix_smbMessage_AlarmEntry& entry = pEntries[i];
        AlarmMsgInfo_t alarm;
        alarm.strToken = CloudText(entry.token, vtl::TextBounds::kBody);
        alarm.strTime = CloudText(entry.time, vtl::TextBounds::kLine);
        // Channel number, channel name and device serial come from the local record, not from the
        // cloud's entry.
        alarm.strChannelNo = target.strChannelNo;
        alarm.strChannelName = channel.strChannelName;
        alarm.strAlarmId = CloudText(entry.alarmId, vtl::TextBounds::kLine);
        alarm.strAlarmType = CloudText(entry.alarmType, vtl::TextBounds::kLine);
        alarm.strDeviceId = channel.strDeviceId;
        const auto* pPics = static_cast<char* const*>(entry.picUrls.data);
        const int iPics = PageBounds::Kept(entry.picUrls.count, PageBounds::kMaxPicturesPerAlarm,
                                           "AlarmManager::OnQueryAlarm pictures");
        // The null test keeps a list that has a count but no data from being read.
        for (int p = 0; pPics && p < iPics; ++p)
            alarm.vecPicUrl.push_back(CloudText(pPics[p], vtl::TextBounds::kBody));
        alarm.strThumbUrl = CloudText(entry.thumbUrl, vtl::TextBounds::kBody);
        // Overwritten on each pass, so it ends as the id of the last message kept, ready to be
        // passed as the start of the next page. It must be set before the move below, which may
        // empty alarm. With no entries the requested id stays.
        pReq->strLastAlarmId = alarm.strAlarmId;
        pReq->vecAlarmMsg.push_back(std::move(alarm));
    }
    // Replaces the wanted count with the cloud's total, so it must come after the page limit has
    // used the old value. Asking for 10 of 45 can give iCount 45 with at most 10 messages in
    // vecAlarmMsg.
    pReq->iCount = res->total;
    return AnswerRequest(refMsg, pEvent);
}

// Sends the batches one after another, so the bus thread is held for the sum of their calls.
// Batches already deleted stay deleted when another one fails.
int AlarmManager::OnDeleteAlarm(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    auto* pReq = dynamic_cast<AlarmManagerDeleteAlarmEvent*>(pEvent);
    if (!pReq)
        return -1;
    ChannelInfo_t channel;
    if (!LookupChannel(pReq->iChnlUID, &channel))
        return AnswerRequest(refMsg, pEvent);

    const CloudChannelTarget target = CloudChannelTarget::OfChannel(*m_pImpl, channel);
    // Every batch is tried; the answer says success only when every batch was deleted.
    std::vector<int> vecResults;
    for (const std::vector<std::string>& batch : AlarmIdBatches::Split(pReq->vecAlarmMsg)) {
        auto req = OwnTamrix(tamrix_api_init_smbMessage_DeleteAlarmMessageRequest());
        auto res = OwnTamrix(tamrix_api_init_smbMessage_DeleteAlarmMessageResponse());
        // Stands as the batch's failure code when its objects cannot be made or an id cannot be
        // added.
        int iResult = 1;
        if (req && res) {
            bool bListed = true;
            for (const std::string& strId : batch) {
                if (!AppendTamrixText(&req->alarmIds, strId)) {
                    // One id that cannot be added holds back its whole batch, so no shortened list
                    // is sent as if it were complete.
                    bListed = false;
                    break;
                }
            }
            if (bListed) {
                target.Fill(req.get());
                iResult = target.Send(req.get(), res.get());
            }
        }
        vecResults.push_back(iResult);
    }
    // 65 messages make three batches; results 0, 7, 0 give 7, although the third was still sent.
    // An empty list makes no batch and gives 1.
    pReq->iResult = AlarmIdBatches::CombineResults(vecResults);
    return AnswerRequest(refMsg, pEvent);
}

}  // namespace ZRLogic
