/*
 * Answers calls about organisations, departments and channels, and keeps the department tree in
 * step with the cloud and with internal events. Actions are posted as request events and carried
 * out in OnRequest on the bus thread, while look-ups and settings go straight to the tree or the
 * device-info cache. The central path is a change of organisation: the old state is cleared, the
 * department list fetched, each department added to the tree, and the ids handed to the loader in
 * two lists, one to fill from the caches and one from the cloud. Internal channel and stream
 * events change the tree first and are then passed on to observers as notifications.
 */
#include "DeviceManager/DeviceManager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <tamrix/tamrix.h>

#include <cstring>
#include <fstream>
#include <list>
#include <map>

#include "DeviceManager/DBDevInfoCache.h"
#include "DeviceManager/DBOrgDevCache.h"
#include "DeviceManager/DBOrgInfoCache.h"
#include "DeviceManager/DevicePasswordCipher.h"
#include "DeviceManager/OrganizationLoader.h"
#include "DeviceManager/OrganizationManager.h"
#include "DeviceManagerEvents.h"
#include "InternalEvents.h"
#include "PageBounds.h"
#include "TamrixObject.h"
#include "ZRLogicCommon.h"
#include "ZRLogicFunctions.h"
#include "vtl/DPrintLog.h"
#include "vtl/DStr.h"
#include "vtl/Json.h"
#include "vtl/JsonText.h"

namespace ZRLogic {

namespace {

// Releases a request or response object of the REST library when it goes out of scope.
struct RestObject {
    // The holder takes over the release of the object, so nothing else may release it. Copying is
    // ruled out because two holders of one pointer would release it twice.
    explicit RestObject(void* p) : ptr(p) {}
    ~RestObject() { tamrix_object_release(ptr); }
    RestObject(const RestObject&) = delete;
    RestObject& operator=(const RestObject&) = delete;
    void* ptr;
};

// One department of a change of corp, as the cloud (or the mock file) gave it.
struct DeptEntry {
    std::string strDeptId;
    std::string strDeptName;
    std::string strDeptPath;
    std::string strAlterTime;
};

}  // namespace

// Turns a null C string into an empty one. Building a std::string straight from null is undefined,
// so the text arguments of the posted requests go through here.
std::string DeviceManager::Text(const char* sz) {
    return sz ? std::string(sz) : std::string();
}

// The loader is given raw pointers to the tree and the three caches, so those four must exist
// before it. C++ builds members in the order the class declares them, whatever the order of this
// list, so the loader has to be declared after them.
DeviceManager::DeviceManager(ZRLogicImpl* pImpl, int iModuleId)
    : ZRLogicBase<IDeviceManager>(pImpl, iModuleId),
      m_pOrgManager(new OrganizationManager),
      m_pOrgDevCache(new DBOrgDevCache(pImpl)),
      m_pOrgInfoCache(new DBOrgInfoCache(pImpl)),
      m_pDevInfoCache(new DBDevInfoCache(pImpl)),
      m_pOrgLoader(new OrganizationLoader(pImpl, m_pOrgManager.get(), m_pOrgDevCache.get(),
                                          m_pOrgInfoCache.get(), m_pDevInfoCache.get())) {}

DeviceManager::~DeviceManager() {
    m_pOrgLoader.reset();  // stops the thread before what it borrows goes
    m_pDevInfoCache.reset();
    m_pOrgInfoCache.reset();
    m_pOrgDevCache.reset();
    m_pOrgManager.reset();
}

int DeviceManager::Init() {
    m_pOrgManager->Init(this);
    return 0;
}

// Runs at every change of organisation too, not just at shutdown, so it must leave the object
// usable. The loader loses its tasks before the tree is emptied, because those tasks work on the
// groups of that tree.
int DeviceManager::UnInit() {
    m_pOrgLoader->ClearTasks();
    m_pOrgManager->Clear();
    return 0;
}

bool DeviceManager::IsLoaderIdle() {
    return m_pOrgLoader->IsIdle();
}

void DeviceManager::SetLoaderPageBound(int iPages) {
    m_pOrgLoader->SetMaxPagesPerDepartment(iPages);
}

// ---- Requests ----

int DeviceManager::ChangeCorp(const char* szCorpId, bool bClearCache) {
    // The filling lambdas in this section capture the arguments by reference, so they have to run
    // before the posting method returns. The strings are copied into the event, and the caller's
    // pointers are not needed afterwards.
    return PostRequest<DeviceManagerChangeCorpEvent>(DeviceManagerChangeCorpEvent::kTypeId,
                                                     [&](DeviceManagerChangeCorpEvent& e) {
                                                         e.strCorpId = Text(szCorpId);
                                                         e.bClearCache = bClearCache;
                                                     });
}

int DeviceManager::SetPriority(int64_t iGroupUID) {
    return PostRequest<DeviceManagerSetPriorityEvent>(
        DeviceManagerSetPriorityEvent::kTypeId,
        [&](DeviceManagerSetPriorityEvent& e) { e.iGroupUID = iGroupUID; });
}

int DeviceManager::DeviceOperating(const char* szOperation, const char* szDeviceId, const char* szChannelId,
                                   const char* szParams) {
    // The organisation and app ids are put into the event when it is filled, not when it is
    // handled. An operation posted just before a change of organisation is therefore still sent
    // with the ids it was meant for.
    return PostRequest<DeviceManagerDeviceOperatingEvent>(DeviceManagerDeviceOperatingEvent::kTypeId,
                                                          [&](DeviceManagerDeviceOperatingEvent& e) {
                                                              e.strCorpId = m_pImpl->GetCurCorpId();
                                                              e.strAppId = m_pImpl->GetCurAppId();
                                                              e.strOperation = Text(szOperation);
                                                              e.strDeviceId = Text(szDeviceId);
                                                              e.strChannelId = Text(szChannelId);
                                                              e.strParams = Text(szParams);
                                                          });
}

int DeviceManager::SetDefenceSceneMode(const char* szDeviceId, const char* szMode) {
    return PostRequest<DeviceManagerSetDefenceSceneModeEvent>(DeviceManagerSetDefenceSceneModeEvent::kTypeId,
                                                              [&](DeviceManagerSetDefenceSceneModeEvent& e) {
                                                                  e.strDeviceId = Text(szDeviceId);
                                                                  e.strMode = Text(szMode);
                                                              });
}

int DeviceManager::SetCallDevAction(const char* szDeviceId, const char* szAction) {
    return PostRequest<DeviceManagerSetCallDevActionEvent>(DeviceManagerSetCallDevActionEvent::kTypeId,
                                                           [&](DeviceManagerSetCallDevActionEvent& e) {
                                                               e.strDeviceId = Text(szDeviceId);
                                                               e.strAction = Text(szAction);
                                                           });
}

// ---- New-alarm mark ----

int DeviceManager::ModifyAlarmNew(int64_t iChnlUID, bool bAlarmNew, int64_t iLastAlarmTime) {
    // A result of -1 from the tree ends the call without a notification. The caller gets 0 in both
    // cases and cannot tell them apart.
    if (m_pOrgManager->SetAlarmNew(iChnlUID, bAlarmNew, iLastAlarmTime) == -1) {
        return 0;
    }
    // Observers are given no negative time: -5 becomes 0, while 1700 stays 1700. The tree above
    // was handed the time as it came in.
    const int64_t iEventTime = iLastAlarmTime > 0 ? iLastAlarmTime : 0;
    VTL_LOG("ZRLogic::DeviceManager::ModifyAlarmNew", 2,
            "ChnlUID[%lld], bNew[%d], OldTime[%lld], NewTime[%lld]", static_cast<long long>(iChnlUID),
            bAlarmNew ? 1 : 0, static_cast<long long>(iEventTime), static_cast<long long>(iLastAlarmTime));
    PostNotification<DeviceManagerNotifyAlarmNewEvent>(DeviceManagerNotifyAlarmNewEvent::kTypeId,
                                                       [&](DeviceManagerNotifyAlarmNewEvent& e) {
                                                           e.iChnlUID = iChnlUID;
                                                           e.bAlarmNew = bAlarmNew;
                                                           e.iLastAlarmTime = iEventTime;
                                                       });
    return 0;
}

// ---- Look-ups ----

int DeviceManager::GetGroupInfo(int64_t iGroupUID, GroupInfo_t* pInfo) {
    // Look-ups do not pass over the bus. They ask the tree at once, so a ChangeCorp that is posted
    // but not yet handled does not show in their answers.
    return m_pOrgManager->GetGroupInfo(iGroupUID, pInfo);
}

int DeviceManager::GetRealChannelList(std::vector<int64_t>* pList) {
    return m_pOrgManager->GetRealChannelList(pList);
}

int DeviceManager::GetChannelInfo(int64_t iChnlUID, ChannelInfo_t* pInfo) {
    return m_pOrgManager->GetChannelInfo(iChnlUID, pInfo);
}

void DeviceManager::FindChannel(ChannelInfo_t* pOut, std::vector<ChannelInfo_t>* pList,
                                const char* szDeviceId, int* pChannelId) {
    m_pOrgManager->FindChannel(pOut, pList, szDeviceId, pChannelId);
}

// Reduces FindChannel to the unique id. If FindChannel leaves info untouched, the id that a fresh
// ChannelInfo_t starts with is returned, so callers must know that value as "not found".
int64_t DeviceManager::GetChannelUID(const char* szDeviceId, int iChannelId) {
    ChannelInfo_t info;
    FindChannel(&info, nullptr, szDeviceId, &iChannelId);
    return info.iUniqueID;
}

bool DeviceManager::HasChannelRight(int64_t iGroupUID, int64_t iChnlUID, const std::string& strRight) {
    return m_pOrgManager->HasChannelRight(iGroupUID, iChnlUID, strRight);
}

int DeviceManager::GetDeviceEncryptMode(const char* szDeviceId) {
    return m_pOrgManager->GetDeviceEncryptMode(szDeviceId);
}

// ---- Settings ----

void DeviceManager::SetStreamMode(const char* szDeviceId, int iChannelId, int iMode) {
    // Settings are read and written directly in the device-info cache, in the caller's thread. No
    // request event is posted and observers are not notified.
    m_pDevInfoCache->SetStreamMode(szDeviceId, iChannelId, iMode);
}

int DeviceManager::GetStreamMode(const char* szDeviceId, int iChannelId) {
    return m_pDevInfoCache->GetStreamMode(szDeviceId, iChannelId);
}

void DeviceManager::SetPlaybackSound(const char* szDeviceId, int iChannelId, bool bOn) {
    m_pDevInfoCache->SetPlaybackSound(szDeviceId, iChannelId, bOn);
}

bool DeviceManager::GetPlaybackSound(const char* szDeviceId, int iChannelId) {
    return m_pDevInfoCache->GetPlaybackSound(szDeviceId, iChannelId);
}

void DeviceManager::SetLoginMode(const char* szDeviceId, const char* szMode, bool bVisible) {
    m_pDevInfoCache->SetLoginMode(szDeviceId, szMode, bVisible);
}

void DeviceManager::GetLoginMode(const char* szDeviceId, std::string* pMode, bool* pVisible) {
    m_pDevInfoCache->GetLoginMode(szDeviceId, pMode, pVisible);
}

// ---- Request handling (bus thread) ----

int DeviceManager::OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    if (!pEvent) {
        return 0;
    }
    switch (pEvent->iType) {
        case DeviceManagerChangeCorpEvent::kTypeId:
            OnRequestChangeCorp(refMsg, pEvent);
            return 0;
        case DeviceManagerSetPriorityEvent::kTypeId: {
            auto* pPriority = dynamic_cast<DeviceManagerSetPriorityEvent*>(pEvent);
            if (pPriority) {
                // The loader's return value becomes the result of the request, so a refusal there
                // reaches the requester unchanged.
                pPriority->iResult = m_pOrgLoader->SetPriority(pPriority->iGroupUID);
                AnswerRequest(refMsg, pEvent);
            }
            return 0;
        }
        // These requests are only acknowledged: they get result 0 and an answer, and neither the
        // tree nor a cache is changed.
        case DeviceManagerReloadEvent::kTypeId:
        case DeviceManagerAddDeviceEvent::kTypeId:
        case DeviceManagerModifyDeviceEvent::kTypeId:
        case DeviceManagerDelChannelEvent::kTypeId:
        case DeviceManagerModifyChannelEvent::kTypeId:
            pEvent->iResult = 0;
            AnswerRequest(refMsg, pEvent);
            return 0;
        case DeviceManagerGetParvixHandleEvent::kTypeId: {
            auto* pHandle = dynamic_cast<DeviceManagerGetParvixHandleEvent*>(pEvent);
            if (pHandle) {
                char szDesc[1024];
                // Zeroed beforehand, so that a login that writes no description yields an empty
                // text and not stack contents. The length is passed by pointer and starts as the
                // full buffer size.
                std::memset(szDesc, 0, sizeof(szDesc));
                int iDescLen = static_cast<int>(sizeof(szDesc));
                pHandle->lHandle = ParvixLogin(pHandle->strIp.c_str(), pHandle->iPort,
                                               pHandle->strUserName.c_str(), pHandle->strPassword.c_str(),
                                               &pHandle->iError, szDesc, &iDescLen);
                szDesc[sizeof(szDesc) - 1] = '\0';  // whatever the hook wrote, the text ends here
                pHandle->strDesc = szDesc;
                AnswerRequest(refMsg, pEvent);  // the result stays 1
            }
            return 0;
        }
        case DeviceManagerDeviceOperatingEvent::kTypeId:
            OnRequestDeviceOperating(refMsg, pEvent);
            return 0;
        default:
            // 1039-1041, 1045, 1047-1058, 1060-1073: nothing, never answered.
            return ZRLogicBase<IDeviceManager>::OnRequest(refMsg, pEvent);
    }
}

// Returns 0 with the text, 1 when there is no mock file, and -1 when the file is empty or does not
// parse. The caller treats 1 as "ask the cloud" and -1 as a failed request, so the two must stay
// distinct. pMock is written only on 0.
int DeviceManager::ReadMockDeptList(std::string* pMock) {
    std::ifstream in(kMockDeptListFile);
    if (!in.is_open()) {
        return 1;
    }
    std::string strText;
    std::string strLine;
    while (std::getline(in, strLine)) {
        strText += strLine;
    }
    vtl::Json::Value root;
    if (strText.empty() || !vtl::JsonText::Read(strText, &root, vtl::JsonReadOptions::Lenient())) {
        return -1;
    }
    *pMock = strText;
    return 0;
}

// Handles a change of organisation from reset to hand-over. It runs as one piece on the bus
// thread, including the cloud call, so other requests wait until it is done. Each way out after
// the cast sends exactly one answer. A bad mock file is detected before the reset, whereas a
// failed cloud call comes after it and leaves an empty tree.
void DeviceManager::OnRequestChangeCorp(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    auto* pChange = dynamic_cast<DeviceManagerChangeCorpEvent*>(pEvent);
    if (!pChange) {
        return;
    }
    const std::string strCorpId = pChange->strCorpId;

    // 1. Test mode: a mock department list replaces the cloud's.
    bool bMock = false;
    vtl::Json::Value mock;
    if (m_pImpl && m_pImpl->IsTestVersion()) {
        std::string strMock;
        const int iMock = ReadMockDeptList(&strMock);
        if (iMock == -1) {
            // An unusable mock file: the request is answered as failed and nothing is reset.
            VTL_LOG("ZRLogic::DeviceManager::OnRequestChangeCorp", 6, "%s", "");
            pChange->iResult = 1;
            pChange->iDeptListSize = 0;
            pChange->strDeptList.clear();
            AnswerRequest(refMsg, pEvent);
            return;
        }
        // The text has been parsed once as a check and is parsed again here to get the values.
        // With result 1 bMock stays false and the list is fetched from the cloud.
        if (iMock == 0) {
            bMock = vtl::JsonText::Read(strMock, &mock, vtl::JsonReadOptions::Lenient());
        }
    }

    // 2.-4. Reset, tell the observers, drop the caches when asked.
    UnInit();
    // Posted after the old tree is emptied and before the first group-add notification, so that
    // observers drop the old groups before they learn of new ones.
    PostNotification<DeviceManagerNotifyClearEvent>(DeviceManagerNotifyClearEvent::kTypeId,
                                                    [](DeviceManagerNotifyClearEvent&) {});
    // Both tables have to go together. Cache times that outlived their rows would mark departments
    // as cached when there is nothing to load. With the times gone, GetCacheTimes below finds none
    // and every department goes to the cloud list. The drop must also stay behind UnInit, because
    // the caches take no lock and the loader uses them.
    if (pChange->bClearCache) {
        m_pOrgDevCache->DropCorpTable(strCorpId);
        m_pOrgInfoCache->DropCorpTable(strCorpId);
    }

    // 5.-6. The department list.
    std::vector<DeptEntry> vecDepts;
    if (bMock) {
        // One branch is a temporary, so the expression yields a copy, and the const reference
        // keeps that copy alive to the end of the block.
        const vtl::Json::Value& size = mock.isObject() ? mock["DeptListSize"] : vtl::Json::Value();
        // Only the number of departments comes from the mock file; the entries are made up here. A
        // missing, non-integer or negative size counts as 0 and is answered as a success with an
        // empty list. A size of 3 gives the ids deptIdTest0, deptIdTest1 and deptIdTest2.
        const int iSize = size.isInt() && size.asInt() > 0 ? size.asInt() : 0;
        pChange->iResult = 0;
        for (int i = 0; i < iSize; ++i) {
            DeptEntry d;
            const std::string strIndex = std::to_string(i);
            d.strDeptId = "deptIdTest" + strIndex;
            if (i == 0) {
                d.strDeptName = "deptNameTest-LONGLONGLONGLONGLONGLONGLONGLONG" + strIndex;
                d.strDeptPath = "deptPathTest-LONGLONGLONGLONGLONGLONGLONGLONG" + strIndex;
            } else {
                d.strDeptName = "deptName" + strIndex;
                d.strDeptPath = "deptPath" + strIndex;
            }
            // A fixed alter time makes the cache test below repeatable: without a stored cache
            // time the department is loaded as from the cloud, and with a stored time of 111 or
            // more it is taken from the cache.
            d.strAlterTime = "111";
            vecDepts.push_back(std::move(d));
        }
    } else {
        auto* pRequest = tamrix_api_init_smbDept_CorpDeptListInLineRequest();
        auto* pResponse = tamrix_api_init_smbDept_CorpDeptListInLineResponse();
        RestObject request(pRequest);
        RestObject response(pResponse);
        // Starts as failed, so that a request or response object that could not be made is
        // answered as an error without a call being sent.
        int iResult = 1;
        if (pRequest && pResponse) {
            pRequest->corpId = const_string_new(strCorpId.c_str());
            iResult =
                SendRequest(m_pImpl ? m_pImpl->GetRestClient(1) : 0, pRequest, pResponse, 10, true, false);
        }
        pChange->iResult = iResult;
        if (iResult != 0) {
            pChange->iDeptListSize = 0;
            pChange->strDeptList.clear();
            AnswerRequest(refMsg, pEvent);
            return;
        }
        const auto* pEntries = static_cast<const tamrix_smbDept_DeptEntry*>(pResponse->depts.data);
        // The count comes from the cloud, so it passes through the page bound before it limits the
        // loop. A null array gives no entries, whatever the count says.
        const int iDepts = PageBounds::Kept(pResponse->depts.count, PageBounds::kMaxDepartments,
                                            "DeviceManager department list");
        for (int i = 0; pEntries && i < iDepts; ++i) {
            DeptEntry d;
            // The entries belong to the response, which is released at the end of this block. Each
            // text is therefore copied into the DeptEntry, cut to the bound for its kind.
            d.strDeptName = CloudText(pEntries[i].deptName, vtl::TextBounds::kName);
            d.strDeptId = CloudText(pEntries[i].deptId, vtl::TextBounds::kLine);
            d.strAlterTime = CloudText(pEntries[i].alterTime, vtl::TextBounds::kLine);
            d.strDeptPath = CloudText(pEntries[i].deptPath, vtl::TextBounds::kBody);
            vecDepts.push_back(std::move(d));
        }
    }
    // Counted from the entries kept, not from the cloud's own count, so the number matches the
    // length of the list in strDeptList.
    pChange->iDeptListSize = static_cast<int>(vecDepts.size());

    // 7.-8. Departments into the tree, each sorted into the cache list or the cloud list.
    std::map<std::string, std::string> mapCacheTimes;
    m_pOrgInfoCache->GetCacheTimes(strCorpId, &mapCacheTimes);
    vtl::Json::Value deptList(vtl::Json::arrayValue);  // an empty list is written as []
    std::list<int64_t> lstFromDb;
    std::list<int64_t> lstFromRest;
    for (const DeptEntry& d : vecDepts) {
        GroupInfo_t group;
        group.strCorpId = strCorpId;
        group.strDeptId = d.strDeptId;
        group.strDeptName = d.strDeptName;
        group.strDeptPath = d.strDeptPath;
        group.strAlterTime = d.strAlterTime;
        vtl::Json::Value item(vtl::Json::objectValue);
        item["deptId"] = group.strDeptId;
        item["deptName"] = group.strDeptName;
        item["deptPath"] = group.strDeptPath;
        item["alterTime"] = group.strAlterTime;
        auto itCache = mapCacheTimes.find(group.strDeptId);
        if (itCache != mapCacheTimes.end()) {
            group.strCacheTime = itCache->second;
            item["cacheTime"] = group.strCacheTime;
            const int64_t iAlter = vtl::DStr::atoi64(group.strAlterTime.c_str());
            const int64_t iCache = vtl::DStr::atoi64(group.strCacheTime.c_str());
            // The cache is good when it was written at or after the last alteration. Alter time
            // 1700 with cache time 1700 uses the cache; alter time 1800 with cache time 1700 goes
            // to the cloud. An alter time of 0 or less says nothing about age, so such a
            // department is loaded from the cloud.
            group.bUseCache = iAlter > 0 && iCache >= iAlter;
        }
        deptList.append(item);
        // The group must be complete by now, cache decision included. The id returned here is what
        // observers and both loader lists use to refer to the department.
        const int64_t iGroupUID = m_pOrgManager->AddGroup(group);
        PostNotification<DeviceManagerNotifyGroupAddEvent>(
            DeviceManagerNotifyGroupAddEvent::kTypeId,
            [&](DeviceManagerNotifyGroupAddEvent& e) { e.iGroupUID = iGroupUID; });
        (group.bUseCache ? lstFromDb : lstFromRest).push_back(iGroupUID);
    }

    // 9.-10. Hand over to the loader and answer.
    m_pOrgLoader->SetDbTask(strCorpId, lstFromDb);
    m_pOrgLoader->SetRestTask(strCorpId, lstFromRest);
    vtl::Json::FastWriter writer;
    pChange->strDeptList = writer.write(deptList);
    AnswerRequest(refMsg, pEvent);
}

// Sends one device operation to the cloud and answers with its result. The call blocks the bus
// thread for as long as SendRequest takes, with the time limit carried by the event.
void DeviceManager::OnRequestDeviceOperating(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    auto* pOperating = dynamic_cast<DeviceManagerDeviceOperatingEvent*>(pEvent);
    if (!pOperating) {
        return;
    }
    auto* pRequest = tamrix_api_init_smbDevice_DeviceOperatingRequest();
    auto* pResponse = tamrix_api_init_smbDevice_DeviceOperatingResponse();
    RestObject request(pRequest);
    RestObject response(pResponse);
    int iResult = 1;
    if (pRequest && pResponse) {
        pRequest->appId = const_string_new(pOperating->strAppId.c_str());
        pRequest->params = const_string_new(pOperating->strParams.c_str());
        pRequest->operation = const_string_new(pOperating->strOperation.c_str());
        pRequest->channelId = const_string_new(pOperating->strChannelId.c_str());
        pRequest->corpId = const_string_new(pOperating->strCorpId.c_str());
        pRequest->deviceId = const_string_new(pOperating->strDeviceId.c_str());
        iResult = SendRequest(m_pImpl ? m_pImpl->GetRestClient(1) : 0, pRequest, pResponse,
                              pOperating->iTimeout, true, false);
    }
    pOperating->iResult = iResult;
    // Only SendRequest can have set the result to 0, so pResponse is not null here. On failure
    // strResult keeps what the event came with.
    if (iResult == 0) {
        pOperating->strResult = Text(pResponse->content);
    }
    AnswerRequest(refMsg, pEvent);
}

// ---- Internal events (bus thread) ----

int DeviceManager::OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) {
    if (pEvent) {
        // The numbers select the handler, and the tree is changed before the event goes on to the
        // base class. The base class gets every event, handled or not, and also a null one.
        switch (pEvent->iType) {
            case InternalNotifyChannelStatusEvent::kTypeId:
                HandleChannelStatus(pEvent);
                break;
            case InternalNotifyDelFriendEvent::kTypeId:
                HandleDelFriend(pEvent);
                break;
            case InternalNotifySdStateEvent::kTypeId:
                HandleSdState(pEvent);
                break;
            case InternalNotifyOpenStreamEvent::kTypeId: {
                auto* pOpen = dynamic_cast<InternalNotifyOpenStreamEvent*>(pEvent);
                if (pOpen) {
                    HandleStreamState(pOpen->iChnlUID, true);
                }
                break;
            }
            case InternalNotifyCloseStreamEvent::kTypeId: {
                auto* pClose = dynamic_cast<InternalNotifyCloseStreamEvent*>(pEvent);
                if (pClose) {
                    HandleStreamState(pClose->iChnlUID, false);
                }
                break;
            }
            default:
                // 1128-1130, 1132, 1143-1146: nothing to do.
                break;
        }
    }
    return ZRLogicBase<IDeviceManager>::OnNotification(refMsg, pEvent);
}

int DeviceManager::HandleChannelStatus(ZRLogicEvent* pEvent) {
    auto* pStatus = dynamic_cast<InternalNotifyChannelStatusEvent*>(pEvent);
    if (!pStatus) {
        return -1;
    }
    // A channel can sit in several departments, each place with its own unique id, while the
    // status names only serial and channel number. All matches are collected, so a channel held by
    // three departments leads to three updates and three notifications. The single result in last
    // is not used.
    std::vector<ChannelInfo_t> vecChannels;
    ChannelInfo_t last;
    int iChannelId = pStatus->iChannelId;
    m_pOrgManager->FindChannel(&last, &vecChannels, pStatus->strDeviceId.c_str(), &iChannelId);
    for (const ChannelInfo_t& info : vecChannels) {
        // Changed before the notification is posted, so that an observer that looks the channel up
        // on receiving it finds the new state.
        m_pOrgManager->SetChannelOnline(info.iUniqueID, pStatus->iTime, pStatus->bOnline);
        const int64_t iChnlUID = info.iUniqueID;
        const bool bOnline = pStatus->bOnline;
        PostNotification<DeviceManagerNotifyChannelOnlineEvent>(
            DeviceManagerNotifyChannelOnlineEvent::kTypeId, [&](DeviceManagerNotifyChannelOnlineEvent& e) {
                e.iChnlUID = iChnlUID;
                e.bOnline = bOnline;
            });
    }
    return 0;
}

// Stream events already carry the unique id, so unlike an online status this touches one place in
// the tree, not every department that holds the channel.
int DeviceManager::HandleStreamState(int64_t iChnlUID, bool bPlay) {
    m_pOrgManager->SetChannelPlay(iChnlUID, bPlay);
    PostNotification<DeviceManagerNotifyChannelPlayEvent>(DeviceManagerNotifyChannelPlayEvent::kTypeId,
                                                          [&](DeviceManagerNotifyChannelPlayEvent& e) {
                                                              e.iChnlUID = iChnlUID;
                                                              e.bPlay = bPlay;
                                                          });
    return 0;
}

int DeviceManager::HandleSdState(ZRLogicEvent* pEvent) {
    auto* pSd = dynamic_cast<InternalNotifySdStateEvent*>(pEvent);
    if (!pSd) {
        return -1;
    }
    // The text is passed on as it came, without being parsed, and the tree is not involved.
    const std::string strJson = pSd->strJson;
    PostNotification<DeviceManagerSdStateEvent>(DeviceManagerSdStateEvent::kTypeId,
                                                [&](DeviceManagerSdStateEvent& e) { e.strJson = strJson; });
    return 0;
}

int DeviceManager::HandleDelFriend(ZRLogicEvent* /*pEvent*/) {
    return 0;
}

// ---- Own helpers ----

bool DeviceManager::IsPortInUse(int iPort) {
    // Tests the port by trying to bind it for TCP on all local addresses. Any failure counts as
    // "in use", including a socket that cannot be made or a port the process may not bind. The
    // port is given back at once, so the answer holds only for that moment. iPort should be from 1
    // to 65535: it is cut to 16 bits, and with 0 the system picks a free port.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return true;
    }
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(iPort));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool bInUse = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0;
    ::close(fd);
    return bInUse;
}

int DeviceManager::GetLoginType(const char* szDeviceId) {
    std::string strMode;
    bool bVisible = false;
    GetLoginMode(szDeviceId, &strMode, &bVisible);
    // Only the exact text "compatible" gives 0. Every other mode, an empty one included, gives 3.
    // The visible flag is fetched because GetLoginMode takes it, and is then ignored.
    return strMode == "compatible" ? 0 : 3;
}

std::set<std::string> DeviceManager::SplitToSet(const std::string& strText, const std::string& strSeparator) {
    std::set<std::string> setPieces;
    // With no separator there is nothing to split at, so the whole text becomes the only piece.
    // Otherwise the set drops repeats and sorts: "b,a,b" split at "," gives a and b.
    if (strSeparator.empty()) {
        setPieces.insert(strText);
        return setPieces;
    }
    for (const std::string& piece : ZRLogicFunctions::split(strText, strSeparator)) {
        setPieces.insert(piece);
    }
    return setPieces;
}

std::string DeviceManager::DecryptDevicePassword(const std::string& strDeviceId,
                                                 const std::string& strCipher) {
    return DevicePasswordCipher::Decrypt(strDeviceId, strCipher);
}

int DeviceManager::HandleMoveChannel(int64_t iChnlUID, int64_t iGroupUID) {
    // Observers hear of the move only after the tree has accepted it. On failure nothing is posted
    // and the caller gets -1.
    if (m_pOrgManager->MoveChannel(iChnlUID, iGroupUID) != 0) {
        VTL_LOG("ZRLogic::DeviceManager::HandleMoveChannel", 6, "%s", "");
        return -1;
    }
    PostNotifyChannelMove(iChnlUID, iGroupUID);
    return 0;
}

int DeviceManager::PostNotifyChannelDel(int64_t iChnlUID) {
    return PostNotification<DeviceManagerNotifyChannelDelEvent>(
        DeviceManagerNotifyChannelDelEvent::kTypeId,
        [&](DeviceManagerNotifyChannelDelEvent& e) { e.iChnlUID = iChnlUID; });
}

int DeviceManager::PostNotifyChannelMove(int64_t iChnlUID, int64_t iGroupUID) {
    return PostNotification<DeviceManagerNotifyChannelMoveEvent>(DeviceManagerNotifyChannelMoveEvent::kTypeId,
                                                                 [&](DeviceManagerNotifyChannelMoveEvent& e) {
                                                                     e.iChnlUID = iChnlUID;
                                                                     e.iGroupUID = iGroupUID;
                                                                 });
}

}  // namespace ZRLogic
