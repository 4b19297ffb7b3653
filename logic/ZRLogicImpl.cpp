#include "ZRLogicImpl.h"

#include "AlarmManager/AlarmManager.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/DeviceManager.h"
#include "DeviceManager/IDeviceManager.h"
#include "IZRLogic.h"
#include "MonitorManager/MonitorManager.h"
#include "PushManager/PushManager.h"
#include "RecordManager/RecordManager.h"
#include "UserManager/UserManager.h"
#include "VideoPlayer/MediaModule.h"
#include "VideoPlayer/VideoPlayer.h"
#include "ZRLogicMsg.h"
#include "ZROpenSdk_Utils.h"

#include "vtl/DPrintLog.h"

#include <climits>
#include <cstring>

namespace ZRLogic {

namespace {

constexpr char kSdkLogBelowPublic[] = "/ZROpenSDK_Log/Log";
constexpr char kSdkLogLongestSuffix[] = ".1.log";  // the media SDK's rolled file
constexpr int64_t kSdkLogMaxSize = 10485760;  // 10 MiB
constexpr int kLibLogLevelVerbose = 2;        // every line, REST traffic included
constexpr int kLibLogLevelErrors = 4;         // state changes and errors

}  // namespace

ZRLogicImpl::ZRLogicImpl(ManagerFactory factory) : m_factory(std::move(factory)) {
    for (auto& p : m_apPublished)
        p.store(nullptr, std::memory_order_relaxed);
    m_pMsgBus = new vtl::DMsgBus(1, 0xFFFF);
    m_pSeq = new vtl::DAtomic;
    m_pMutex = new vtl::DMutex;
    for (auto& h : m_hRestClient)
        h.store(0, std::memory_order_relaxed);
}

ZRLogicImpl::~ZRLogicImpl() {
    // Managers must not outlive the bus they are registered on.
    UnInit();
    delete m_pMutex;
    m_pMutex = nullptr;
    delete m_pSeq;
    m_pSeq = nullptr;
    delete m_pMsgBus;
    m_pMsgBus = nullptr;
}

ZRLogicImpl::ManagerRef ZRLogicImpl::CreateDefaultManager(ZRLogicImpl* pImpl, int iModuleId) {
    switch (iModuleId) {
        case MODULE_USER:
            return MakeManagerRef(new UserManager(pImpl, iModuleId));
        case MODULE_DEVICE:
            return MakeManagerRef(new DeviceManager(pImpl, iModuleId));
        case MODULE_RECORD:
            return MakeManagerRef(new RecordManager(pImpl, iModuleId));
        case MODULE_ALARM:
            return MakeManagerRef(new AlarmManager(pImpl, iModuleId));
        case MODULE_PUSH:
            return MakeManagerRef(new PushManager(pImpl, iModuleId));
        case MODULE_VIDEO_PLAYER:
            return MakeManagerRef(new VideoPlayer(pImpl, iModuleId));
        case MODULE_MONITOR:
            return MakeManagerRef(new MonitorManager(pImpl, iModuleId));
        default:
            return ManagerRef();
    }
}

int ZRLogicImpl::Init(const LogicParam_t& param) {
    m_bNative.store(param.bNative, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_dataMutex);
        m_strPublicDir = param.strPublicDir;
    }
    m_bTestVersion.store(param.bTestVersion, std::memory_order_release);
    m_iTimeZone.store(param.iTimeZone, std::memory_order_release);

    m_pMsgBus->Start();

    // The whole path below the public folder, never a cut one: a cut path names a file outside
    // it. A path that no file may have (with the SDK's ".1.log" of a rolled file) leaves the
    // SDK without a log file of its own, and one line says so.
    std::string strLogPath = param.strPublicDir + kSdkLogBelowPublic;
    if (strLogPath.size() + std::strlen(kSdkLogLongestSuffix) >= static_cast<size_t>(PATH_MAX)) {
        VTL_LOG("ZRLogic::ZRLogicImpl::Init", 6,
                "the media SDK's log would be %zu characters long, more than a path may have: the media SDK "
                "writes no log file",
                strLogPath.size() + std::strlen(kSdkLogLongestSuffix));
        strLogPath.clear();
    }
    const char* szLogPath = strLogPath.c_str();
    if (param.iLogLevel == 0) {
        MediaModule::Process().SetLogInfo(OPENSDK_LOG_LEVEL_VERBOSE, szLogPath, kSdkLogMaxSize,
                                          OPENSDK_LOG_FILE_ROLLING);
        vtl::DPrintLog::instance()->SetLevel(kLibLogLevelVerbose);
    } else {
        MediaModule::Process().SetLogInfo(OPENSDK_LOG_LEVEL_ERROR, szLogPath, kSdkLogMaxSize,
                                          OPENSDK_LOG_FILE_ROLLING);
        vtl::DPrintLog::instance()->SetLevel(kLibLogLevelErrors);
    }
    return 0;
}

int ZRLogicImpl::UnInit() {
    // The stop joins the bus worker: what it may cut short ends first (IsEnding).
    m_bEnding.store(true, std::memory_order_release);
    m_pMsgBus->Stop();

    // Take the managers out under the creation mutex, then un-initialise and release them
    // outside it: a manager's UnInit may wait for a thread that itself calls GetLogicMdl.
    ManagerRef taken[MODULE_LAST + 1];
    {
        vtl::DMutexGuard guard(m_pMutex);
        if (m_bRemoving)
            return 0;  // called again from inside a manager's UnInit
        for (int id = MODULE_LAST; id >= MODULE_FIRST; --id) {
            m_apPublished[id].store(nullptr, std::memory_order_release);
            taken[id] = std::move(m_refManager[id]);
            m_refManager[id] = ManagerRef();
        }
        {
            std::lock_guard<std::mutex> lock(m_dataMutex);
            m_mapHandlerId.clear();
        }
        m_bRemoving = true;
    }

    for (int id = MODULE_LAST; id >= MODULE_FIRST; --id) {
        ManagerRef& ref = taken[id];
        if (!ref.refHandler)
            continue;
        m_pMsgBus->DelHandler(ref.refHandler);
        ref.pLogic->UnInit();
        ref.pLogic = nullptr;
        ref.refHandler.reset();  // the manager goes with its last reference
    }

    vtl::DMutexGuard guard(m_pMutex);
    m_bRemoving = false;
    m_bEnding.store(false, std::memory_order_release);
    return 0;
}

bool ZRLogicImpl::ReadChannelInfo(int64_t iChnlUID, ChannelInfo_t* pInfo) {
    if (!pInfo)
        return false;
    auto* pDevice = static_cast<IDeviceManager*>(GetLogicMdl(MODULE_DEVICE));
    return pDevice && pDevice->GetChannelInfo(iChnlUID, pInfo) == 0;
}

IZRLogic* ZRLogicImpl::GetLogicMdl(int iModuleId) {
    if (!IsModuleId(iModuleId))
        return nullptr;
    if (IZRLogic* pLogic = m_apPublished[iModuleId].load(std::memory_order_acquire))
        return pLogic;

    vtl::DMutexGuard guard(m_pMutex);
    if (IZRLogic* pLogic = m_apPublished[iModuleId].load(std::memory_order_acquire))
        return pLogic;
    if (m_bRemoving)
        return nullptr;  // no new manager while the old ones are being shut down
    ManagerRef& slot = m_refManager[iModuleId];
    // Asked again by this thread from inside the manager's own Init.
    if (slot.pLogic)
        return slot.pLogic;

    ManagerRef ref = m_factory ? m_factory(this, iModuleId) : CreateDefaultManager(this, iModuleId);
    if (!ref.refHandler || !ref.pLogic)
        return nullptr;
    slot = ref;
    const unsigned uId = m_pMsgBus->AddHandler(slot.refHandler);
    {
        std::lock_guard<std::mutex> lock(m_dataMutex);
        m_mapHandlerId[iModuleId] = uId;
    }
    slot.pLogic->Init();
    // Visible to the unlocked test above only now: registered and initialised.
    m_apPublished[iModuleId].store(slot.pLogic, std::memory_order_release);
    return slot.pLogic;
}

void ZRLogicImpl::SetCurUserDataDir(const std::string& strDir) {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_strUserDataDir = strDir;
}

void ZRLogicImpl::SetCurCorpId(const std::string& strCorpId, const std::string& strSdkParam,
                               const std::string& strPushParam) {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_strCorpId = strCorpId;
    m_strCorpSdkParam = strSdkParam;
    m_strCorpPushParam = strPushParam;
}

void ZRLogicImpl::SetCurAppId(const std::string& strAppId) {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_strAppId = strAppId;
}

int ZRLogicImpl::NextSeq() {
    return m_pSeq->Inc();
}

unsigned ZRLogicImpl::GetHandlerId(int iModuleId) const {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    auto it = m_mapHandlerId.find(iModuleId);
    return it == m_mapHandlerId.end() ? kNoHandler : it->second;
}

int ZRLogicImpl::PostToModule(int iModuleId, const vtl::DRef<ZRLogicMsg>& refMsg, unsigned uSrcId) {
    ZRLogicEvent* pEvent = refMsg ? refMsg->GetEvent() : nullptr;
    if (!pEvent)
        return -1;
    const unsigned uDstId = GetHandlerId(iModuleId);
    if (uDstId == kNoHandler)
        return -1;
    refMsg->SetSrcID(uSrcId);
    refMsg->SetDstID(uDstId);
    pEvent->iKind = ZRLogicEvent::KIND_NOTIFY;
    pEvent->iSeq = NextSeq();
    pEvent->iResult = 0;
    const int iSeq = pEvent->iSeq;  // the event belongs to the bus once posted
    m_pMsgBus->PushMsg(vtl::DRef<vtl::DMsg>(refMsg), 0);
    return iSeq;
}

RestClientHandle ZRLogicImpl::GetRestClient(int iSlot) const {
    if (iSlot < 0 || iSlot >= kRestClientSlots)
        return 0;
    return m_hRestClient[iSlot].load(std::memory_order_acquire);
}

void ZRLogicImpl::SetRestClient(RestClientHandle hClient, int iSlot) {
    if (iSlot < 0 || iSlot >= kRestClientSlots)
        return;
    m_hRestClient[iSlot].store(hClient, std::memory_order_release);
}

std::string ZRLogicImpl::GetPublicDir() const {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return m_strPublicDir;
}

std::string ZRLogicImpl::GetCurUserDataDir() const {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return m_strUserDataDir;
}

std::string ZRLogicImpl::GetCurCorpId() const {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return m_strCorpId;
}

std::string ZRLogicImpl::GetCurCorpSdkParam() const {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return m_strCorpSdkParam;
}

std::string ZRLogicImpl::GetCurCorpPushParam() const {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return m_strCorpPushParam;
}

std::string ZRLogicImpl::GetCurAppId() const {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return m_strAppId;
}

}  // namespace ZRLogic
