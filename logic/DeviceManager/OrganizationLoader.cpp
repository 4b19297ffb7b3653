#include "DeviceManager/OrganizationLoader.h"

#include <tamrix/tamrix.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cstdlib>
#include <utility>
#include <vector>

#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/DBDevInfoCache.h"
#include "DeviceManager/DBOrgDevCache.h"
#include "DeviceManager/DBOrgInfoCache.h"
#include "DeviceManager/GroupInfo.h"
#include "DeviceManager/OrganizationCacheWriter.h"
#include "DeviceManager/OrganizationManager.h"
#include "DeviceManagerEvents.h"
#include "InternalEvents.h"
#include "PageBounds.h"
#include "TamrixObject.h"
#include "ZRLogicCommon.h"
#include "ZRLogicImpl.h"
#include "ZRLogicModule.h"
#include "ZRLogicMsg.h"
#include "vtl/DPrintLog.h"
#include "vtl/DRef.h"

namespace ZRLogic {

namespace {

// A text field of a response: null reads as empty.
std::string Text(const char* sz) {
    return TamrixText(sz);
}

// A short text field of a response (ids, states, abilities), cut to a line's bound.
std::string Line(const char* sz) {
    return CloudText(sz, vtl::TextBounds::kLine);
}

// A channel record from one element of a channel page.
ChannelInfo_t ChannelFromEntry(const tamrix_smbDevice_ChannelEntry& e, const std::string& strCorpId) {
    ChannelInfo_t info;
    info.strCorpId = strCorpId;
    info.strId = Line(e.id);
    info.strDeviceAbility = Line(e.deviceAbility);
    info.strDeviceId = Line(e.deviceId);
    info.strDeviceName = CloudText(e.deviceName, vtl::TextBounds::kName);
    info.iEncryptMode = Line(e.encryptMode) == "custom" ? 1 : 0;
    info.strCatalog = Line(e.catalog);
    info.strChannelName = CloudText(e.channelName, vtl::TextBounds::kName);
    info.strDisplayName = info.strChannelName;
    info.strChannelAbility = Line(e.channelAbility);
    info.strStatus = Line(e.status);
    info.bOnline = info.strStatus != "offline";
    info.iChannelId = std::atoi(Line(e.channelNo).c_str());
    info.strLastOffLineTime = Line(e.lastOfflineTime);
    return info;
}

}  // namespace

OrganizationLoader::OrganizationLoader(ZRLogicImpl* pImpl, OrganizationManager* pOrgManager,
                                       DBOrgDevCache* pOrgDevCache, DBOrgInfoCache* pOrgInfoCache,
                                       DBDevInfoCache* pDevInfoCache)
    : m_pImpl(pImpl),
      m_pMsgBus(pImpl ? pImpl->GetMsgBus() : nullptr),
      m_pOrgManager(pOrgManager),
      m_pOrgDevCache(pOrgDevCache),
      m_pOrgInfoCache(pOrgInfoCache),
      m_pDevInfoCache(pDevInfoCache),
      m_pCacheWriter(new OrganizationCacheWriter(pOrgDevCache, pDevInfoCache)) {
    SetThreadName("OrgLoader");
    Start();
}

OrganizationLoader::~OrganizationLoader() {
    Stop();
    m_pagePool.Shutdown();
    m_pCacheWriter.reset();  // what it has not written yet is not written
    vtl::DMutexGuard guard(m_mtxTask);
    m_lstDbTask.clear();
    m_lstPriorityTask.clear();
    m_lstNormalTask.clear();
    m_lstRetryTask.clear();
    m_lstStatusTask.clear();
    m_mapRestRetryCount.clear();
    m_mapSeenCursor.clear();
    m_mapDeptRows.clear();
}

void OrganizationLoader::SetDbTask(const std::string& strCorpId, const std::list<int64_t>& lstGroupUID) {
    {
        vtl::DMutexGuard guard(m_mtxTask);
        // A new hand-over: nothing of the previous one is fetched, refreshed or written, and a
        // call of it still in flight is dropped when it returns.
        ClearTasksLocked();
        m_strCorpId = strCorpId;
        m_lstDbTask = lstGroupUID;
    }
    Wake();
}

void OrganizationLoader::SetRestTask(const std::string& strCorpId, const std::list<int64_t>& lstGroupUID) {
    {
        vtl::DMutexGuard guard(m_mtxTask);
        // Completes the hand-over SetDbTask began: the generation stays, so a status refresh of
        // a department already rebuilt from the caches is not dropped. Another organisation
        // starts a new generation.
        if (strCorpId != m_strCorpId) {
            ClearTasksLocked();
            m_strCorpId = strCorpId;
        }
        // Ahead of the departments the caches could not give meanwhile (the queue is empty
        // otherwise: SetDbTask emptied it).
        m_lstNormalTask.insert(m_lstNormalTask.begin(), lstGroupUID.begin(), lstGroupUID.end());
    }
    Wake();
}

int OrganizationLoader::SetPriority(int64_t iGroupUID) {
    {
        vtl::DMutexGuard guard(m_mtxTask);
        auto it = std::find(m_lstNormalTask.begin(), m_lstNormalTask.end(), iGroupUID);
        if (it != m_lstNormalTask.end()) {
            m_lstNormalTask.erase(it);
            m_lstPriorityTask.push_back(iGroupUID);
            VTL_LOG("ZRLogic::OrganizationLoader::SetPriority", 2, "iGroupUID[%lld]",
                    static_cast<long long>(iGroupUID));
        }
    }
    Wake();
    return 0;
}

void OrganizationLoader::ClearTasks() {
    vtl::DMutexGuard guard(m_mtxTask);
    ClearTasksLocked();
}

void OrganizationLoader::ClearTasksLocked() {
    ++m_uGeneration;
    m_strCorpId.clear();
    m_lstDbTask.clear();
    m_lstPriorityTask.clear();
    m_lstNormalTask.clear();
    m_lstRetryTask.clear();
    m_mapRestRetryCount.clear();
    m_mapSeenCursor.clear();
    m_mapDeptRows.clear();
    m_lstStatusTask.clear();
    m_iStatusRetryCount = 0;
    // Nothing handed to the writer before is written once this returns.
    m_pCacheWriter->Cancel();
}

bool OrganizationLoader::IsIdle() {
    vtl::DMutexGuard guard(m_mtxTask);
    return !m_bCallInFlight && m_lstDbTask.empty() && m_lstPriorityTask.empty() && m_lstNormalTask.empty() &&
           m_lstRetryTask.empty() && m_lstStatusTask.empty() && m_pCacheWriter->IsIdle();
}

bool OrganizationLoader::heartbeat() {
    // The queue to serve is chosen under the lock; the cloud steps release it for their call.
    m_mtxTask.Lock();
    if (!m_lstDbTask.empty()) {
        DoTaskFromDb(m_lstDbTask);
        m_mtxTask.Unlock();
        return true;
    }
    if (FirstRestQueue()) {
        m_mtxTask.Unlock();
        DoTask();
        return true;
    }
    if (!m_lstStatusTask.empty()) {
        m_mtxTask.Unlock();
        DoStatusTask();
        return true;
    }
    m_mtxTask.Unlock();
    return false;
}

void OrganizationLoader::DoTaskFromDb(std::list<int64_t>& lstTask) {
    // The step's departments in queue order, each with its rows and channel JSONs (read in one
    // go, in row order).
    struct CachedDepartment {
        int64_t iGroupUID = -1;
        std::vector<std::pair<const std::string*, int>> vecRows;  // (serial, number) into mapDevices
        std::vector<const std::string*> vecAuth;
        std::map<std::string, std::map<int, std::string>> mapDevices;  // serial -> number -> rights
        std::vector<DBDevInfoCache::ChnlCacheItem> vecJson;
        std::vector<ChannelInfo_t> vecInfo;
    };
    std::vector<CachedDepartment> departments;
    departments.reserve(kCachedDepartmentsPerStep);  // never moved: the rows point into their maps
    while (!lstTask.empty() && departments.size() < kCachedDepartmentsPerStep) {
        const int64_t iGroupUID = lstTask.front();
        lstTask.pop_front();
        GroupInfo_t group;
        m_pOrgManager->GetGroupInfo(iGroupUID, &group);
        VTL_LOG("ZRLogic::OrganizationLoader::DoTaskFromDb", 2, "%s", group.strDeptId.c_str());
        if (group.iUniqueID == -1) {
            VTL_LOG("ZRLogic::OrganizationLoader::DoTaskFromDb", 6, "%s", "");
            continue;
        }
        departments.emplace_back();
        CachedDepartment& department = departments.back();
        department.iGroupUID = iGroupUID;
        if (!m_pOrgDevCache->GetDeptDevices(m_strCorpId, group.strDeptId, &department.mapDevices)) {
            AskCloudInstead(iGroupUID, lstTask);
            departments.pop_back();  // the last: the others' rows stay where they are
            break;
        }
        for (const auto& device : department.mapDevices) {
            for (const auto& channel : device.second) {
                department.vecRows.emplace_back(&device.first, channel.first);
                department.vecAuth.push_back(&channel.second);
                DBDevInfoCache::ChnlCacheItem item;
                item.strDeviceId = device.first;
                item.iChannelId = channel.first;
                department.vecJson.push_back(std::move(item));
            }
        }
        if (!m_pDevInfoCache->GetChnlCaches(department.vecJson)) {
            AskCloudInstead(iGroupUID, lstTask);
            departments.pop_back();
            break;
        }
        department.vecInfo.resize(department.vecRows.size());
    }

    // The JSONs are parsed beside this thread: the page workers (idle while the caches are
    // read) take the step's departments after the first, while this thread parses the first
    // and adds its channels. A department no worker has begun when this thread comes to it is
    // parsed here, so a worker the machine serves late never holds the step up. A worker's
    // task that starts after the step finds every department taken and touches nothing.
    struct ParseParts {
        std::mutex mutex;
        std::condition_variable done;
        std::vector<int> state;  // per department: 0 waiting, 1 being parsed, 2 parsed
    };
    const auto parts = std::make_shared<ParseParts>();
    parts->state.assign(departments.size(), 0);
    const auto parse = [](CachedDepartment* pDepartment) {
        for (size_t i = 0; i < pDepartment->vecJson.size(); ++i) {
            pDepartment->vecInfo[i].FromJson(pDepartment->vecJson[i].strJson);
        }
    };
    // Takes the department for parsing; false when someone else has.
    const auto take = [](ParseParts& shared, size_t d) {
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.state[d] != 0) {
            return false;
        }
        shared.state[d] = 1;
        return true;
    };
    const auto finish = [](ParseParts& shared, size_t d) {
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.state[d] = 2;
        }
        shared.done.notify_all();
    };
    for (size_t d = 1; d < departments.size(); ++d) {
        CachedDepartment* pDepartment = &departments[d];
        m_pagePool.Post([parts, pDepartment, d, parse, take, finish] {
            if (take(*parts, d)) {
                parse(pDepartment);
                finish(*parts, d);
            }
        });
    }

    // Back in queue and row order: the channels join the tree and are announced.
    for (size_t d = 0; d < departments.size(); ++d) {
        CachedDepartment& department = departments[d];
        if (take(*parts, d)) {
            parse(&department);
            finish(*parts, d);
        } else {
            std::unique_lock<std::mutex> lock(parts->mutex);
            parts->done.wait(lock, [&] { return parts->state[d] == 2; });
        }
        for (size_t i = 0; i < department.vecRows.size(); ++i) {
            ChannelInfo_t& info = department.vecInfo[i];
            // The row names the channel: a JSON that is missing (its file was deleted) or
            // unreadable still leaves a channel with its own serial and number.
            info.strDeviceId = *department.vecRows[i].first;
            info.iChannelId = department.vecRows[i].second;
            info.bFromCache = true;
            info.strCorpId = m_strCorpId;
            const int64_t iChnlUID =
                m_pOrgManager->AddChannel(department.iGroupUID, *department.vecAuth[i], info);
            PostChannelAdd(department.iGroupUID, iChnlUID);
            ChnlStatusTask_t task;
            task.strDeviceId = info.strDeviceId;
            task.iChannelId = info.iChannelId;
            task.iChnlUID = iChnlUID;
            m_lstStatusTask.push_back(std::move(task));
        }
    }
}

void OrganizationLoader::AskCloudInstead(int64_t iGroupUID, std::list<int64_t>& lstTask) {
    VTL_LOG("ZRLogic::OrganizationLoader::DoTaskFromDb", 6,
            "the caches cannot be read: the channels of %d departments are asked from the cloud",
            static_cast<int>(lstTask.size()) + 1);
    m_lstNormalTask.push_back(iGroupUID);
    m_lstNormalTask.splice(m_lstNormalTask.end(), lstTask);
}

void OrganizationLoader::EraseRestTask(int64_t iGroupUID) {
    for (std::list<int64_t>* pList : {&m_lstPriorityTask, &m_lstNormalTask, &m_lstRetryTask}) {
        auto it = std::find(pList->begin(), pList->end(), iGroupUID);
        if (it != pList->end()) {
            pList->erase(it);
            return;
        }
    }
}

std::list<int64_t>* OrganizationLoader::FirstRestQueue() {
    if (!m_lstPriorityTask.empty()) {
        return &m_lstPriorityTask;
    }
    if (!m_lstNormalTask.empty()) {
        return &m_lstNormalTask;
    }
    if (!m_lstRetryTask.empty()) {
        return &m_lstRetryTask;
    }
    return nullptr;
}

// One department's page call of a step: what it needs, and its answer.
struct OrganizationLoader::PageCall {
    int64_t iGroupUID = -1;
    int iRetry = 0;
    GroupInfo_t group;
    TamrixPtr<tamrix_smbDevice_DeviceChannelListByDeptRequest> request{nullptr, tamrix_object_release};
    TamrixPtr<tamrix_smbDevice_DeviceChannelListByDeptResponse> response{nullptr, tamrix_object_release};
    int iResult = 1;
};

void OrganizationLoader::DoTask() {
    // Under the lock: the departments of this step and what their calls need.
    uint64_t uGeneration = 0;
    std::string strCorpId;
    std::vector<PageCall> calls;
    {
        vtl::DMutexGuard guard(m_mtxTask);
        uGeneration = m_uGeneration;
        strCorpId = m_strCorpId;
        for (int64_t iGroupUID : StepDepartments()) {
            PageCall call;
            call.iGroupUID = iGroupUID;
            m_pOrgManager->GetGroupInfo(iGroupUID, &call.group);
            VTL_LOG("ZRLogic::OrganizationLoader::DoTask", 2, "%s", call.group.strDeptId.c_str());
            if (call.group.iUniqueID == -1) {
                EraseRestTask(iGroupUID);
                m_mapDeptRows.erase(iGroupUID);
                VTL_LOG("ZRLogic::OrganizationLoader::DoTask", 6, "%s", "");
                continue;
            }
            auto itRetry = m_mapRestRetryCount.find(iGroupUID);
            call.iRetry = itRetry == m_mapRestRetryCount.end() ? 0 : itRetry->second;
            calls.push_back(std::move(call));
        }
        if (calls.empty()) {
            return;  // emptied between the choice in heartbeat and now, or only departments gone
        }
        m_bCallInFlight = true;
    }

    // Without the lock: the cloud calls (up to 40 s), the first on this thread and the others
    // at the same time on the page workers.
    auto send = [this](PageCall* pCall) {
        pCall->request = OwnTamrix(tamrix_api_init_smbDevice_DeviceChannelListByDeptRequest());
        pCall->response = OwnTamrix(tamrix_api_init_smbDevice_DeviceChannelListByDeptResponse());
        auto* pRequest = pCall->request.get();
        if (!pRequest || !pCall->response) {
            return;
        }
        pRequest->listType = const_string_new("1");
        pRequest->deptId = const_string_new(pCall->group.strDeptId.c_str());
        pRequest->cursor = const_string_new(pCall->group.strNextCursor.c_str());
        pRequest->pageSize = const_string_new("20");
        const int iTimeout = 10 + 10 * pCall->iRetry;
        VTL_LOG("ZRLogic::OrganizationLoader::DoTask", 2, "dept[%s] cursor[%s] timeout[%d]",
                pCall->group.strDeptId.c_str(), pCall->group.strNextCursor.c_str(), iTimeout);
        pCall->iResult = SendRequest(m_pImpl->GetRestClient(1), pRequest, pCall->response.get(), iTimeout, true, false);
    };
    m_pagePool.RunTogether(calls.size(), [&calls, &send](size_t i) { send(&calls[i]); });

    // Under the lock again, in the order the departments were taken: nothing is written for an
    // organisation that has gone.
    vtl::DMutexGuard guard(m_mtxTask);
    m_bCallInFlight = false;
    for (PageCall& call : calls) {
        if (uGeneration != m_uGeneration) {
            VTL_LOG("ZRLogic::OrganizationLoader::DoTask", 4,
                    "organisation changed during the call, page of %s dropped", call.group.strDeptId.c_str());
            continue;
        }
        ApplyPage(call, strCorpId);
    }
}

std::vector<int64_t> OrganizationLoader::StepDepartments() {
    // The priority queue first, then the normal one; the retry queue only when both are empty
    // (a failed department waits for every other one).
    std::vector<int64_t> ids;
    const bool bRetry = m_lstPriorityTask.empty() && m_lstNormalTask.empty();
    for (const std::list<int64_t>* pQueue : {&m_lstPriorityTask, &m_lstNormalTask, &m_lstRetryTask}) {
        if ((pQueue == &m_lstRetryTask) != bRetry) {
            continue;
        }
        for (int64_t iGroupUID : *pQueue) {
            if (ids.size() >= kPagesInFlight) {
                return ids;
            }
            // A department pages with its cursor: one page of it per step.
            if (std::find(ids.begin(), ids.end(), iGroupUID) == ids.end()) {
                ids.push_back(iGroupUID);
            }
        }
    }
    return ids;
}

void OrganizationLoader::ApplyPage(PageCall& call, const std::string& strCorpId) {
    const int64_t iGroupUID = call.iGroupUID;
    const GroupInfo_t& group = call.group;
    if (call.iResult != 0) {
        EraseRestTask(iGroupUID);
        if (call.iRetry < kMaxRetries) {
            m_mapRestRetryCount[iGroupUID] = call.iRetry + 1;
            m_lstRetryTask.push_back(iGroupUID);
        } else {
            m_mapRestRetryCount.erase(iGroupUID);
            m_mapDeptRows.erase(iGroupUID);
            VTL_LOG("ZRLogic::OrganizationLoader::DoTask", 6, "department %s dropped after %d failed calls",
                    group.strDeptId.c_str(), call.iRetry + 1);
        }
        return;
    }
    m_mapRestRetryCount.erase(iGroupUID);

    const auto* pResponse = call.response.get();
    const auto* pEntries = static_cast<const tamrix_smbDevice_ChannelEntry*>(pResponse->channels.data);
    const int n = pEntries ? PageBounds::KeptOfPage(pResponse->channels.count, pResponse->header.page_offered,
                                                    kPageSize, "OrganizationLoader::DoTask")
                           : 0;
    bool bAllLoaded = false;
    bool bCache = false;  // the department is whole: it goes to the caches
    std::string strCursor = "-1";
    if (n > 0 && pEntries) {
        strCursor = Text(pEntries[n - 1].id);
    }
    if (n >= kPageSize) {
        // A server that hands back a cursor it gave before would keep this department paging
        // for ever: the department ends here, and is not written to the caches (it may be
        // incomplete, so the next organisation change asks the cloud again).
        // A server handing out a new cursor with every page ends after a bound as well (the
        // seen cursors count the pages).
        std::set<std::string>& seen = m_mapSeenCursor[iGroupUID];
        const bool bRepeated = strCursor == group.strNextCursor || !seen.insert(strCursor).second;
        if (bRepeated) {
            VTL_LOG("ZRLogic::OrganizationLoader::DoTask", 6,
                    "department %s: cursor %s repeated, paging ends", group.strDeptId.c_str(),
                    strCursor.c_str());
            EraseRestTask(iGroupUID);
            EndDepartment(iGroupUID);
            m_pOrgManager->ModifyGroupProgress(iGroupUID, true, group.strNextCursor.c_str());
            return;
        }
        if (static_cast<int>(seen.size()) >= m_iMaxPagesPerDepartment) {
            // This page is kept; the department ends with it (not cached either).
            VTL_LOG("ZRLogic::OrganizationLoader::DoTask", 6, "department %s: %d pages, paging ends",
                    group.strDeptId.c_str(), static_cast<int>(seen.size()));
            EraseRestTask(iGroupUID);
            EndDepartment(iGroupUID);
            bAllLoaded = true;
        }
    } else {
        bAllLoaded = true;
        bCache = true;
        EraseRestTask(iGroupUID);
    }
    m_pOrgManager->ModifyGroupProgress(iGroupUID, bAllLoaded, strCursor.c_str());
    // Rows are kept only while the department may still be written (not after its end).
    std::vector<DeptChannelAuth_t>* pRows = (bCache || !bAllLoaded) ? &m_mapDeptRows[iGroupUID] : nullptr;
    if (pRows) {
        pRows->reserve(pRows->size() + static_cast<size_t>(n));
    }
    std::vector<ChannelCacheWrite_t> vecChannels;
    vecChannels.reserve(static_cast<size_t>(n));
    for (int i = 0; pEntries && i < n; ++i) {
        ChannelCacheWrite_t channel;
        channel.iGroupUID = iGroupUID;
        channel.info = ChannelFromEntry(pEntries[i], strCorpId);
        std::string strAuth = Line(pEntries[i].rights);
        if (pRows) {
            DeptChannelAuth_t row;
            row.strDeviceId = channel.info.strDeviceId;
            row.iChannelId = channel.info.iChannelId;
            row.strAuth = strAuth;
            pRows->push_back(std::move(row));
        }
        const int64_t iChnlUID = m_pOrgManager->AddChannel(iGroupUID, std::move(strAuth), channel.info);
        PostChannelAdd(iGroupUID, iChnlUID);
        vecChannels.push_back(std::move(channel));
    }
    // The department after its channels: the writer writes it once their JSONs are in place.
    m_pCacheWriter->PutChannels(std::move(vecChannels));
    if (bCache) {
        DeptCacheWrite_t dept;
        dept.strDeptId = group.strDeptId;
        dept.strCacheTime = group.strAlterTime;
        dept.vecRows = std::move(m_mapDeptRows[iGroupUID]);
        m_pCacheWriter->PutDepartment(strCorpId, iGroupUID, std::move(dept));
        EndDepartment(iGroupUID);
    }
}

void OrganizationLoader::EndDepartment(int64_t iGroupUID) {
    m_mapSeenCursor.erase(iGroupUID);
    m_mapDeptRows.erase(iGroupUID);
}

void OrganizationLoader::DoStatusTask() {
    uint64_t uGeneration = 0;
    int iRetry = 0;
    std::string strCorpId;
    std::map<std::string, std::map<int, int64_t>> mapTask;
    {
        vtl::DMutexGuard guard(m_mtxTask);
        uGeneration = m_uGeneration;
        iRetry = m_iStatusRetryCount;
        strCorpId = m_strCorpId;
        for (size_t i = 0; i < kStatusBatch && !m_lstStatusTask.empty(); ++i) {
            const ChnlStatusTask_t& task = m_lstStatusTask.front();
            mapTask[task.strDeviceId][task.iChannelId] = task.iChnlUID;
            m_lstStatusTask.pop_front();
        }
        m_bCallInFlight = !mapTask.empty();
    }
    if (mapTask.empty()) {
        return;
    }

    auto request = OwnTamrix(tamrix_api_init_smbDevice_DeviceChannelStatusListRequest());
    auto response = OwnTamrix(tamrix_api_init_smbDevice_DeviceChannelStatusListResponse());
    auto* pRequest = request.get();
    auto* pResponse = response.get();
    int iResult = 1;
    if (pRequest && pResponse) {
        pRequest->corpId = const_string_new(strCorpId.c_str());
        for (const auto& device : mapTask) {
            AddDeviceIdToStatusListRequest(pRequest, device.first);
        }
        iResult = SendRequest(m_pImpl->GetRestClient(1), pRequest, pResponse, 10 + 10 * iRetry, true, false);
    }

    vtl::DMutexGuard guard(m_mtxTask);
    m_bCallInFlight = false;
    if (uGeneration != m_uGeneration) {
        return;
    }
    if (iResult != 0) {
        if (m_iStatusRetryCount < kMaxRetries) {
            ++m_iStatusRetryCount;
            for (const auto& device : mapTask) {
                for (const auto& channel : device.second) {
                    ChnlStatusTask_t task;
                    task.strDeviceId = device.first;
                    task.iChannelId = channel.first;
                    task.iChnlUID = channel.second;
                    m_lstStatusTask.push_back(std::move(task));
                }
            }
        }
        return;
    }
    m_iStatusRetryCount = 0;
    const auto* pDevices = static_cast<const tamrix_smbDevice_StatusDeviceEntry*>(pResponse->devices.data);
    for (int d = 0; pDevices && d < pResponse->devices.count; ++d) {
        const tamrix_smbDevice_StatusDeviceEntry& device = pDevices[d];
        auto itDevice = mapTask.find(Text(device.deviceId));
        if (itDevice == mapTask.end()) {
            continue;
        }
        const auto* pChannels = static_cast<const tamrix_smbDevice_StatusChannelEntry*>(device.channels.data);
        for (int c = 0; pChannels && c < device.channels.count; ++c) {
            const int iChannelId = std::atoi(Text(pChannels[c].channelNo).c_str());
            const bool bOnline = Text(pChannels[c].status) != "offline";
            auto itChannel = itDevice->second.find(iChannelId);
            if (itChannel == itDevice->second.end()) {
                continue;
            }
            m_pOrgManager->SetChannelOnline(itChannel->second, 0, bOnline);
            PostChannelStatus(itDevice->first.c_str(), iChannelId, bOnline);
        }
    }
}

bool OrganizationLoader::AddDeviceIdToStatusListRequest(tamrix_smbDevice_DeviceChannelStatusListRequest* pRequest,
                                                        const std::string& strDeviceId) {
    return pRequest && AppendTamrixText(&pRequest->deviceIds, strDeviceId);
}

void OrganizationLoader::PostChannelAdd(int64_t iGroupUID, int64_t iChnlUID) {
    if (!m_pImpl || !m_pMsgBus) {
        return;
    }
    vtl::DRef<ZRLogicMsg> refMsg(new ZRLogicMsg(DeviceManagerNotifyChannelAddEvent::kTypeId));
    auto* pEvent = dynamic_cast<DeviceManagerNotifyChannelAddEvent*>(refMsg->GetEvent());
    if (!pEvent) {
        return;
    }
    pEvent->iGroupUID = iGroupUID;
    pEvent->iChnlUID = iChnlUID;
    m_pImpl->PostToModule(MODULE_DEVICE, refMsg, vtl::DMsgHandler::kNoId);
}

void OrganizationLoader::PostChannelStatus(const char* szDeviceId, int iChannelId, bool bOnline) {
    if (!m_pImpl || !m_pMsgBus) {
        return;
    }
    vtl::DRef<ZRLogicMsg> refMsg(new ZRLogicMsg(InternalNotifyChannelStatusEvent::kTypeId));
    auto* pEvent = dynamic_cast<InternalNotifyChannelStatusEvent*>(refMsg->GetEvent());
    if (!pEvent) {
        return;
    }
    pEvent->strDeviceId = Text(szDeviceId);
    pEvent->iChannelId = iChannelId;
    pEvent->bOnline = bOnline;
    m_pImpl->PostToModule(MODULE_DEVICE, refMsg, vtl::DMsgHandler::kNoId);
}

}  // namespace ZRLogic
