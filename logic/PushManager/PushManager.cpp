/*
 * Carries push traffic between threads by turning it into bus events. The push client's callbacks
 * copy what they are given and post it; the bus thread parses deliveries, keeps the subscription
 * lists and makes the blocking cloud calls. A lost connection travels from the status callback
 * through back-off and delay timer to a restart event, which the bus thread carries out.
 * Subscriptions asked for before a client push id is known are only remembered, and
 * SetClientPushConfig registers them when the id arrives. Shutting down stops the client first and
 * the restart timer second, because the client's callbacks are what schedule restarts.
 */
#include "PushManager/PushManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include <push/CPMTypes.h>
#include <tamrix/LogMask.h>
#include <tamrix/tamrix.h>

#include "InternalEvents.h"
#include "PushManager/PushConfigRequest.h"
#include "PushManager/PushMessageParser.h"
#include "PushManager/PushParameterBlock.h"
#include "PushManager/PushRestartTimer.h"
#include "PushManagerEvents.h"
#include "ZRLogicModule.h"
#include "vtl/DPrintLog.h"
#include "vtl/LogBudget.h"

namespace ZRLogic {

namespace {

constexpr int kMainClientSlot = 1;
// What the trace writes of one delivery: an ordinary one whole, a longer one its start and length.
constexpr size_t kTracedDeliveryBytes = 4096;

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
constexpr unsigned kMockPeriodMs = 10000;
constexpr const char* kMockFile = "./mock_push.txt";
constexpr size_t kMockBufferSize = 2048;
constexpr int kPushIdBufferSize = 256;

}  // namespace

PushManager::PushManager(ZRLogicImpl* pImpl, int iModuleId, std::unique_ptr<IPushRestartTimer> pRestartTimer)
    : ZRLogicBase<IPushManager>(pImpl, iModuleId),
      vtl::DTimerHandler(),
      m_pPushClient(new Tarvolin::SDK::CPManager()),
      m_pRestartTimer(pRestartTimer ? std::move(pRestartTimer)
                                    : std::unique_ptr<IPushRestartTimer>(new PushRestartTimer())) {
    if (m_pImpl && m_pImpl->IsTestVersion()) {
        m_pMockTimerMgr = new vtl::DTimerMgr();
        const int iTimer = m_pMockTimerMgr->CreateTimer(this);
        // The id is stored before the timer starts, so the first tick already finds the value
        // OnMockTimer compares with.
        m_uMockTimerId = static_cast<unsigned>(iTimer);
        m_pMockTimerMgr->StartTimer(iTimer, kMockPeriodMs);
    }
}

PushManager::~PushManager() {
    // Ticks call into this object, so their thread has to end while the members are still intact.
    delete m_pMockTimerMgr;  // joins the mock timer's thread
    m_pMockTimerMgr = nullptr;
    // The client stops in its destructor (no callback runs after it); then no restart may follow.
    delete m_pPushClient;
    m_pPushClient = nullptr;
    m_pRestartTimer.reset();
}

int PushManager::Init() {
    return 0;
}

int PushManager::UnInit() {
    m_bStarted = false;
    m_pPushClient->cpm_stop();
    m_pRestartTimer->Cancel();
    return 0;
}

// ---- Operations (caller's thread) ----

int PushManager::SetAlarmPushEnable(bool bEnable) {
    // Relaxed order is enough because no other data is published with the flag; the bus thread
    // reads it once per delivery, so one delivery is judged by one value.
    m_bAlarmPushEnable.store(bEnable, std::memory_order_relaxed);
    return 0;
}

// Builds the parameter under which a subscription is remembered and sent. With a corp parameter of
// c7, app id app1 gives "app1:c7" and null gives plain "c7". The handlers tell the two kinds apart
// by the colon alone, so changing the separator here means changing both of them.
std::string PushManager::MakePushParam(const char* szAppId) const {
    const std::string strCorpParam = m_pImpl ? m_pImpl->GetCurCorpPushParam() : std::string();
    if (!szAppId)
        return strCorpParam;
    return std::string(szAppId) + ":" + strCorpParam;
}

int PushManager::SetAppPush(const char* szAppId) {
    const std::string strParam = MakePushParam(szAppId);
    return PostRequest<PushManagerSetAppPushEvent>(
        PushManagerSetAppPushEvent::kTypeId,
        [&strParam](PushManagerSetAppPushEvent& ev) { ev.strPushParam = strParam; });
}

int PushManager::CleanAppPush(const char* szAppId) {
    const std::string strParam = MakePushParam(szAppId);
    return PostRequest<PushManagerCleanAppPushEvent>(
        PushManagerCleanAppPushEvent::kTypeId,
        [&strParam](PushManagerCleanAppPushEvent& ev) { ev.strPushParam = strParam; });
}

// ---- Bus thread ----

RestClientHandle PushManager::RestClient() const {
    return m_pImpl ? m_pImpl->GetRestClient(kMainClientSlot) : 0;
}

int PushManager::OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    switch (pEvent ? pEvent->iType : 0) {
        case PushManagerSetAppPushEvent::kTypeId:
            return OnRequestSetAppPush(refMsg, pEvent);
        case PushManagerCleanAppPushEvent::kTypeId:
            return OnRequestCleanAppPush(refMsg, pEvent);
        default:
            return ZRLogicBase<IPushManager>::OnRequest(refMsg, pEvent);
    }
}

int PushManager::OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    switch (pEvent ? pEvent->iType : 0) {
        case InternalNotifyStartPushEvent::kTypeId: {
            auto* pStart = dynamic_cast<InternalNotifyStartPushEvent*>(pEvent);
            if (pStart && pStart->pStartInfo)
                OnStartPush(*pStart->pStartInfo);
            break;
        }
        case InternalNotifyStopPushEvent::kTypeId:
            OnStopPush();
            break;
        case InternalNotifyRestartPushEvent::kTypeId:
            OnRestartPush();
            break;
        case InternalNotifySetPushConfigEvent::kTypeId:
            if (auto* pConfig = dynamic_cast<InternalNotifySetPushConfigEvent*>(pEvent))
                SetClientPushConfig(pConfig->strPushId);
            break;
        case InternalNotifyPushMessageEvent::kTypeId:
            if (auto* pMessage = dynamic_cast<InternalNotifyPushMessageEvent*>(pEvent))
                OnHandlePushMessage(pMessage->strMessage.c_str());
            break;
        default:
            break;
    }
    return ZRLogicBase<IPushManager>::OnNotification(refMsg, pEvent);
}

void PushManager::OnStartPush(const PushStartInfo_t& info) {
    Tarvolin::SDK::CPM_PARAMETER block;
    PushParameterBlock::Fill(info, block);
    if (!m_pPushClient->cpm_init(&block))
        VTL_LOG("PushManager::OnStartPush", 6, "the push client refused its parameters");
    std::memset(&block, 0, sizeof(block));  // holds the application key
    // The client hands this pointer back to the static callbacks as pUser, so the object must
    // outlive the client.
    m_pPushClient->cpm_setStatusCb(&PushManager::PushStatusCallback, this);
    m_pPushClient->cpm_setMsgCb(&PushManager::PushMessageCallback, this);
    m_strPushHost = info.strHost;
    m_uPushPort = static_cast<uint32_t>(info.iPort);
    m_bPushSecure = info.bSecure;
    m_pPushClient->cpm_setLogLevel(Tarvolin::SDK::CPM_LOG_NOTICE);
    {
        // The client's thread draws delays from the same back-off in HandlePushStatus, hence the
        // lock; a new start begins with a fresh series.
        std::lock_guard<std::mutex> lock(m_backoffMutex);
        m_backoff.Reset();
    }
    m_bStarted = true;
    m_pPushClient->cpm_start(m_strPushHost.c_str(), m_uPushPort, m_bPushSecure);
}

void PushManager::OnStopPush() {
    // Cancel can't take back a restart event that is already waiting on the bus; this flag makes
    // OnRestartPush drop it.
    m_bStarted = false;
    m_pPushClient->cpm_stop();  // no status report after this: no new restart is scheduled
    m_pRestartTimer->Cancel();
}

void PushManager::OnRestartPush() {
    if (!m_bStarted)
        return;  // stopped meanwhile: a restart would bring the client back after a logout
    m_pPushClient->cpm_stop();
    m_pPushClient->cpm_start(m_strPushHost.c_str(), m_uPushPort, m_bPushSecure);
}

// Moves each remembered subscription from the previous push id to the new one. With old id A, new
// id B, employee parameter c7 and one app entry app1:c7, the calls are Clean(A, c7), Set(B, c7),
// Clean(A, app1:c7), Set(B, app1:c7). Each blocks the bus thread in turn; a failed one is logged
// and the loop goes on.
void PushManager::SetClientPushConfig(const std::string& strPushId) {
    const std::string strOldId = m_strClientPushId;
    m_strClientPushId = strPushId;
    std::vector<std::string> vecParams;
    if (!m_strEmployeePushParam.empty())
        vecParams.push_back(m_strEmployeePushParam);
    vecParams.insert(vecParams.end(), m_vecAppPushParams.begin(), m_vecAppPushParams.end());
    const RestClientHandle hClient = RestClient();
    for (const std::string& strParam : vecParams) {
        // Nothing was registered under an empty id: there is nothing to clean.
        if (!strOldId.empty()) {
            // Clean comes before Set because the id may be unchanged after a reconnect; the other
            // way round, the clean would end the subscription just made.
            const int iClean = PushConfigRequest::Clean(hClient, strOldId, strParam);
            VTL_LOG("PushManager::SetClientPushConfig", 4, "Clean Push[%d]", iClean);
        }
        const int iSet = PushConfigRequest::Set(hClient, strPushId, strParam);
        VTL_LOG("PushManager::SetClientPushConfig", 4, "Add Push[%d]", iSet);
    }
}

int PushManager::OnRequestSetAppPush(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    auto* pReq = dynamic_cast<PushManagerSetAppPushEvent*>(pEvent);
    if (!pReq)
        return -1;
    const std::string& strParam = pReq->strPushParam;
    // An empty parameter comes from a null app id with no corp parameter at hand; it is answered
    // with 1 and neither stored nor sent.
    if (strParam.empty()) {
        pReq->iResult = 1;
        return AnswerRequest(refMsg, pEvent);
    }
    if (strParam.find(':') != std::string::npos) {
        VTL_LOG("PushManager::OnRequestSetAppPush", 4, "Add App Push");
        m_vecAppPushParams.push_back(strParam);
    } else {
        VTL_LOG("PushManager::OnRequestSetAppPush", 4, "Add Employee Push");
        m_strEmployeePushParam = strParam;
    }
    // Without a push id the entry is only remembered and iResult keeps the value the event came
    // with; SetClientPushConfig registers it later.
    if (!m_strClientPushId.empty()) {
        pReq->iResult = PushConfigRequest::Set(RestClient(), m_strClientPushId, strParam);
        VTL_LOG("PushManager::OnRequestSetAppPush", 4, "Add Push[%d]", pReq->iResult);
    }
    return AnswerRequest(refMsg, pEvent);
}

int PushManager::OnRequestCleanAppPush(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    auto* pReq = dynamic_cast<PushManagerCleanAppPushEvent*>(pEvent);
    if (!pReq)
        return -1;
    const std::string& strParam = pReq->strPushParam;
    if (strParam.empty()) {
        pReq->iResult = 1;
        return AnswerRequest(refMsg, pEvent);
    }
    if (strParam.find(':') == std::string::npos) {
        VTL_LOG("PushManager::OnRequestCleanAppPush", 4, "Clean Employee Push");
        m_strEmployeePushParam.clear();
    } else {
        VTL_LOG("PushManager::OnRequestCleanAppPush", 4, "Clean App Push");
        // The cloud keeps one subscription per push parameter, and one clean ends it however
        // often it was set: every entry of it goes, so that no reconnect or sign-in registers
        // again what the cloud no longer holds.
        m_vecAppPushParams.erase(std::remove(m_vecAppPushParams.begin(), m_vecAppPushParams.end(), strParam),
                                 m_vecAppPushParams.end());
    }
    // The entry is already forgotten locally, even if this cloud call fails, so a later push id
    // won't register it again.
    if (!m_strClientPushId.empty()) {
        pReq->iResult = PushConfigRequest::Clean(RestClient(), m_strClientPushId, strParam);
        VTL_LOG("PushManager::OnRequestCleanAppPush", 4, "Clean Push[%d]", pReq->iResult);
    }
    return AnswerRequest(refMsg, pEvent);
}

// Turns one delivery into events in the order of its messages. A delivery of human, offline and
// online gives three message notifications and two channel events; with alarms switched off the
// human entry is skipped, leaving two of each.
int PushManager::OnHandlePushMessage(const char* szText) {
    if (!szText)
        return -1;
    const size_t uLength = std::strlen(szText);
    if (vtl::DPrintLog::instance()->GetLevel() <= 2) {
        const vtl::LogBudget::Verdict verdict = m_deliveryLog.Take(SteadyMs());
        if (verdict.dropped > 0)
            VTL_LOG("PushManager::OnHandlePushMessage", 4, "PMS: %lld deliveries not traced (at most %d a minute are)",
                    static_cast<long long>(verdict.dropped), m_deliveryLog.MaxLines());
        if (verdict.write) {
            // Masks the whole text before it is cut, so the masker doesn't work on a fragment that
            // ends inside a value.
            const std::string strMasked = tamrix::MaskSecrets(std::string(szText, uLength));
            VTL_LOG("PushManager::OnHandlePushMessage", 2, "PMS[%s]",
                    vtl::LogCutText(strMasked, kTracedDeliveryBytes).c_str());
        }
    }
    PushMessageParser::Result result;
    const bool bAlarm = m_bAlarmPushEnable.load(std::memory_order_relaxed);
    // Valid JSON that isn't an array also returns 0 here: it counts as one skipped element and
    // posts nothing.
    if (PushMessageParser::Parse(szText, uLength, bAlarm, result) != 0) {
        VTL_LOG("PushManager::OnHandlePushMessage", 6, "a push delivery is not JSON");
        return -1;
    }
    if (result.iSkipped > 0)
        VTL_LOG("PushManager::OnHandlePushMessage", 4, "%d push elements passed over", result.iSkipped);
    for (PushMessage_t& rec : result.vecMessages) {
        const bool bOnline = PushMessageParser::IsOnlineType(rec.strMsgType);
        if (bOnline || PushMessageParser::IsOfflineType(rec.strMsgType)) {
            // Has to be posted before the notification below, whose lambda moves the record out
            // and leaves its strings unspecified.
            PostInternalEvent<InternalNotifyChannelStatusEvent>(
                MODULE_DEVICE, InternalNotifyChannelStatusEvent::kTypeId,
                [&rec, bOnline](InternalNotifyChannelStatusEvent& ev) {
                    ev.strDeviceId = rec.strDeviceId;
                    ev.iChannelId = rec.iChannelId;
                    ev.bOnline = bOnline;
                    ev.iTime = rec.iMsgTime;
                });
        }
        PostNotification<PushManagerNotifyMessageEvent>(
            PushManagerNotifyMessageEvent::kTypeId, [&rec](PushManagerNotifyMessageEvent& ev) {
                ev.pPushMessage = new PushMessage_t(std::move(rec));
            });
    }
    return 0;
}

// ---- Push client's thread ----

void PushManager::PushStatusCallback(Tarvolin::SDK::loginStatus status, void* pUser) {
    if (auto* pThis = static_cast<PushManager*>(pUser))
        pThis->HandlePushStatus(static_cast<int>(status));
}

void PushManager::HandlePushStatus(int iStatus) {
    VTL_LOG("PushManager::HandlePushStatus", 4, "PNS status = %d", iStatus);
    // A refused sign-in is tried again as well: the cloud may give the client its broker user
    // only now, or again after the broker lost it; the back-off keeps the attempts apart.
    if (iStatus == Tarvolin::SDK::CPM_STATUS_CONNECTION_LOST ||
        iStatus == Tarvolin::SDK::CPM_STATUS_CONNECT_FAILED || iStatus == Tarvolin::SDK::CPM_STATUS_REFUSED) {
        int iDelayMs = 0;
        {
            std::lock_guard<std::mutex> lock(m_backoffMutex);
            iDelayMs = m_backoff.NextDelayMs();
        }
        VTL_LOG("PushManager::HandlePushStatus", 4, "restart in %d ms", iDelayMs);
        // The action only posts an event, so the client is stopped and started on the bus thread
        // and not on the timer's. A second failure before the delay has passed replaces the
        // pending action, which leaves one restart, not two.
        m_pRestartTimer->Schedule(iDelayMs, [this] {
            PostNotification<InternalNotifyRestartPushEvent>(InternalNotifyRestartPushEvent::kTypeId,
                                                             [](InternalNotifyRestartPushEvent&) {});
        });
        return;
    }
    if (iStatus != Tarvolin::SDK::CPM_STATUS_ONLINE)
        return;
    {
        std::lock_guard<std::mutex> lock(m_backoffMutex);
        m_backoff.Reset();
    }
    char szPushId[kPushIdBufferSize] = {0};
    int iLength = kPushIdBufferSize;
    if (!m_pPushClient->cpm_getClientPushId(szPushId, iLength))
        return;
    // Guarantees a terminator even if the id filled all 256 bytes; the usable length is 255.
    szPushId[kPushIdBufferSize - 1] = '\0';
    tamrix_client_set_client_pushid(szPushId);
    const std::string strPushId(szPushId);
    // Registration means blocking cloud calls over lists owned by the bus thread, so only the id
    // is handed over from here.
    PostNotification<InternalNotifySetPushConfigEvent>(
        InternalNotifySetPushConfigEvent::kTypeId,
        [&strPushId](InternalNotifySetPushConfigEvent& ev) { ev.strPushId = strPushId; });
}

void PushManager::PushMessageCallback(char* /*szTopic*/, int /*iQos*/, char* szMessage, int iMessageLen,
                                      char* szReply, int& iReplyLen, void* pUser) {
    auto* pThis = static_cast<PushManager*>(pUser);
    // A negative length would turn into a huge size in the cast HandlePushMessage makes.
    if (pThis && szMessage && iMessageLen >= 0)
        pThis->HandlePushMessage(szMessage, iMessageLen);
    // The delivery is answered before it is parsed, whatever it holds.
    if (szReply && iReplyLen >= 3) {
        // Three bytes with no terminator: iReplyLen comes in as the buffer's size and goes out as
        // the reply's length, 8 becoming 3 for the mock timer.
        std::memcpy(szReply, "200", 3);
        iReplyLen = 3;
    } else {
        iReplyLen = 0;
    }
}

void PushManager::HandlePushMessage(const char* szMessage, int iLength) {
    // Copies by length, so the text needs no terminator, and the event gets its own string instead
    // of a pointer into the client's buffer.
    const std::string strMessage(szMessage, static_cast<size_t>(iLength));
    PostNotification<InternalNotifyPushMessageEvent>(
        InternalNotifyPushMessageEvent::kTypeId,
        [&strMessage](InternalNotifyPushMessageEvent& ev) { ev.strMessage = strMessage; });
}

// ---- Mock timer (test mode) ----

void PushManager::OnTimer(int iTimerId) {
    OnMockTimer(iTimerId);
}

// Reads the file afresh at each tick, so a line left in place is delivered again every 10 seconds.
void PushManager::OnMockTimer(int iTimerId) {
    if (static_cast<unsigned>(iTimerId) != m_uMockTimerId || !m_pImpl || !m_pImpl->IsTestVersion())
        return;
    char szLine[kMockBufferSize] = {0};
    if (FILE* pFile = std::fopen(kMockFile, "r")) {
        if (!std::fgets(szLine, sizeof(szLine), pFile))
            szLine[0] = '\0';
        std::fclose(pFile);
    }
    const int iLength = static_cast<int>(std::strlen(szLine));
    // Zero means no file, an empty file or a failed read. fgets keeps the line break, so a blank
    // first line has length 1 and is still delivered.
    if (iLength == 0)
        return;
    char szReply[8] = {0};
    int iReplyLen = static_cast<int>(sizeof(szReply));
    char szTopic[1] = {0};
    // Goes in through the client's own callback, so a mock line takes the same path as a real
    // delivery.
    PushMessageCallback(szTopic, 0, szLine, iLength, szReply, iReplyLen, this);
}

}  // namespace ZRLogic
