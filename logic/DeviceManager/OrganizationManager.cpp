/*
 * Keeps the departments and camera channels of one corp in memory and answers look-ups by id, by
 * device serial and by right. AddChannel is where channel data enters: it writes the record, the
 * rights text and two indexes in one locked step, and FindChannel, GetChannelUID and
 * HasChannelRight then read those indexes instead of walking the whole tree. The setters change
 * single fields of a stored record and return -1 for an id that is not there. Some methods call
 * others here while holding the lock, so the mutex must stay re-entrant.
 */
#include "DeviceManager/OrganizationManager.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

#include "DeviceManager/DevicePasswordCipher.h"
#include "ZRLogicFunctions.h"
#include "vtl/DMutex.h"
#include "vtl/DPrintLog.h"

namespace ZRLogic {

OrganizationManager::OrganizationManager() : m_pMutex(new vtl::DMutex) {}

// Defaulted here and not in the header, because the header only forward-declares DMutex and
// unique_ptr needs the complete type to delete it.
OrganizationManager::~OrganizationManager() = default;

int OrganizationManager::Init(DeviceManager* /*pDevMgr*/) {
    return 0;
}

// All five maps go under one lock, so no other thread can see an index pointing at a record
// already removed. Since the counters run on, an id kept from before the call finds nothing
// afterwards instead of hitting a new record: if channels 0 to 4 existed, the next one added gets
// 5.
void OrganizationManager::Clear() {
    vtl::DMutexGuard guard(m_pMutex.get());
    m_mapGroups.clear();
    m_mapChannels.clear();
    m_mapAuth.clear();
    m_mapKeyToChnl.clear();
    m_mapChnlToGroups.clear();
}

// The id is written into info before the copy is stored, so the caller's object and the stored
// record both carry it. There is no check for duplicates: adding the same department twice gives
// two records with different ids.
int64_t OrganizationManager::AddGroup(GroupInfo_t& info) {
    vtl::DMutexGuard guard(m_pMutex.get());
    info.iUniqueID = m_iNextGroupUID++;
    m_mapGroups[info.iUniqueID] = info;
    return info.iUniqueID;
}

// A null pInfo turns the call into a plain existence test. When -1 is returned, *pInfo is left as
// it was.
int OrganizationManager::GetGroupInfo(int64_t iGroupUID, GroupInfo_t* pInfo) {
    vtl::DMutexGuard guard(m_pMutex.get());
    auto it = m_mapGroups.find(iGroupUID);
    if (it == m_mapGroups.end()) {
        return -1;
    }
    if (pInfo) {
        *pInfo = it->second;
    }
    return 0;
}

// Appends in ascending unique id and keeps what the list already holds, which is why the reserve
// adds the list's present size.
int OrganizationManager::GetGroupList(std::vector<GroupInfo_t>* pList) {
    vtl::DMutexGuard guard(m_pMutex.get());
    if (pList) {
        pList->reserve(pList->size() + m_mapGroups.size());
        for (const auto& kv : m_mapGroups) {
            pList->push_back(kv.second);
        }
    }
    return 0;
}

int OrganizationManager::GetGroupUIDList(std::vector<int64_t>* pList) {
    vtl::DMutexGuard guard(m_pMutex.get());
    if (pList) {
        pList->reserve(pList->size() + m_mapGroups.size());
        for (const auto& kv : m_mapGroups) {
            pList->push_back(kv.first);
        }
    }
    return 0;
}

// A null argument leaves its field alone, while an empty string overwrites it.
int OrganizationManager::ModifyGroup(int64_t iGroupUID, const char* szName, const char* szPath) {
    vtl::DMutexGuard guard(m_pMutex.get());
    auto it = m_mapGroups.find(iGroupUID);
    if (it == m_mapGroups.end()) {
        VTL_LOG("ZRLogic::OrganizationManager::ModifyGroup", 6, "%s", "");
        return -1;
    }
    if (szName) {
        it->second.strDeptName = szName;
    }
    if (szPath) {
        it->second.strDeptPath = szPath;
    }
    return 0;
}

// Unlike in ModifyGroup, both values are overwritten on every successful call. A null cursor is
// stored as "", since a std::string must not be assigned from a null pointer.
int OrganizationManager::ModifyGroupProgress(int64_t iGroupUID, bool bAllLoaded, const char* szNextCursor) {
    vtl::DMutexGuard guard(m_pMutex.get());
    auto it = m_mapGroups.find(iGroupUID);
    if (it == m_mapGroups.end()) {
        VTL_LOG("ZRLogic::OrganizationManager::ModifyGroupProgress", 6, "%s", "");
        return -1;
    }
    it->second.bAllLoaded = bAllLoaded;
    it->second.strNextCursor = szNextCursor ? szNextCursor : "";
    return 0;
}

// Adding a known channel again keeps its id but replaces the whole record with info, and replaces
// the rights text for this department only. For example, serial "A" number 1 added to departments
// 3 and 5 of an empty new tree gets id 0 both times: one record, rights under [3][0] and [5][0],
// and the group set {3, 5}. The department id is not checked against m_mapGroups.
int64_t OrganizationManager::AddChannel(int64_t iGroupUID, std::string strAuth, ChannelInfo_t& info) {
    vtl::DMutexGuard guard(m_pMutex.get());
    // One record per (serial, channel number): the key index gives the same answer as a walk
    // over the channels in ascending unique id, since every record is stored under its key.
    ChannelKey key(info.strDeviceId, info.iChannelId);
    int64_t iChnlUID;
    auto itKey = m_mapKeyToChnl.find(key);
    if (itKey != m_mapKeyToChnl.end()) {
        iChnlUID = itKey->second;
    } else {
        iChnlUID = m_iNextChnlUID++;
        m_mapKeyToChnl.emplace(std::move(key), iChnlUID);
    }
    // Must precede the copy on the next line, or the stored record would lack its own id.
    info.iUniqueID = iChnlUID;
    m_mapChannels[iChnlUID] = info;
    m_mapAuth[iGroupUID][iChnlUID] = std::move(strAuth);
    m_mapChnlToGroups[iChnlUID].insert(iGroupUID);
    VTL_LOG("ZRLogic::OrganizationManager::AddChannel", 2, "%lld", static_cast<long long>(iChnlUID));
    return iChnlUID;
}

int OrganizationManager::GetChannelInfo(int64_t iChnlUID, ChannelInfo_t* pInfo) {
    vtl::DMutexGuard guard(m_pMutex.get());
    auto it = m_mapChannels.find(iChnlUID);
    if (it == m_mapChannels.end()) {
        return -1;
    }
    if (pInfo) {
        *pInfo = it->second;
    }
    return 0;
}

int OrganizationManager::GetChannelList(std::vector<ChannelInfo_t>* pList) {
    vtl::DMutexGuard guard(m_pMutex.get());
    if (pList) {
        pList->reserve(pList->size() + m_mapChannels.size());
        for (const auto& kv : m_mapChannels) {
            pList->push_back(kv.second);
        }
    }
    return 0;
}

int OrganizationManager::GetChannelUIDList(std::vector<int64_t>* pList) {
    vtl::DMutexGuard guard(m_pMutex.get());
    if (pList) {
        pList->reserve(pList->size() + m_mapChannels.size());
        for (const auto& kv : m_mapChannels) {
            pList->push_back(kv.first);
        }
    }
    return 0;
}

// Counts distinct channels, so one listed in two departments counts once.
int OrganizationManager::GetChannelCount() {
    vtl::DMutexGuard guard(m_pMutex.get());
    return static_cast<int>(m_mapChannels.size());
}

// When nothing matches, pOut and pList stay untouched; GetDeviceEncryptMode relies on this.
void OrganizationManager::FindChannel(ChannelInfo_t* pOut, std::vector<ChannelInfo_t>* pList,
                                      const char* szDeviceId, int* pChannelId) {
    vtl::DMutexGuard guard(m_pMutex.get());
    const bool bAnyNumber = (pChannelId == nullptr || *pChannelId == -1);
    // Candidates in ascending unique id.
    std::vector<int64_t> vecUIDs;
    if (szDeviceId) {
        const std::string strDeviceId(szDeviceId);
        if (bAnyNumber) {
            // Keys sort by serial and then by number, so starting at the smallest int reaches the
            // first channel of this serial, and the walk ends at the first other serial.
            for (auto it =
                     m_mapKeyToChnl.lower_bound(ChannelKey(strDeviceId, std::numeric_limits<int>::min()));
                 it != m_mapKeyToChnl.end() && it->first.first == strDeviceId; ++it) {
                vecUIDs.push_back(it->second);
            }
            // The walk yields channel-number order, not id order. With number 2 holding id 7 and
            // number 5 holding id 3, it collects 7, 3 and the sort makes it 3, 7, so the first
            // match is again the smallest id.
            std::sort(vecUIDs.begin(), vecUIDs.end());
        } else {
            auto it = m_mapKeyToChnl.find(ChannelKey(strDeviceId, *pChannelId));
            if (it != m_mapKeyToChnl.end()) {
                vecUIDs.push_back(it->second);
            }
        }
    } else {
        vecUIDs.reserve(m_mapChannels.size());
        for (const auto& kv : m_mapChannels) {
            if (bAnyNumber || kv.second.iChannelId == *pChannelId) {
                vecUIDs.push_back(kv.first);
            }
        }
    }
    for (int64_t iUID : vecUIDs) {
        auto it = m_mapChannels.find(iUID);
        if (it == m_mapChannels.end()) {
            continue;
        }
        if (pOut) {
            *pOut = it->second;
        }
        if (!pList) {
            break;
        }
        pList->push_back(it->second);
    }
}

// The number is taken literally: -1 is no wildcard here as it is in FindChannel. The null test
// comes first because the key builds a std::string from the serial.
int64_t OrganizationManager::GetChannelUID(const char* szDeviceId, int iChannelId) {
    vtl::DMutexGuard guard(m_pMutex.get());
    if (!szDeviceId) {
        return -1;
    }
    auto it = m_mapKeyToChnl.find(ChannelKey(szDeviceId, iChannelId));
    return it == m_mapKeyToChnl.end() ? -1 : it->second;
}

int OrganizationManager::GetRealChannelList(std::vector<int64_t>* pList) {
    vtl::DMutexGuard guard(m_pMutex.get());
    if (!pList) {
        return 0;
    }
    for (const auto& kv : m_mapChannels) {
        // HasChannelRight takes the same lock again inside this one. The right in a single
        // department is enough, and the cheaper online test runs first.
        if (kv.second.bOnline && HasChannelRight(-1, kv.first, "Real")) {
            pList->push_back(kv.first);
        }
    }
    return 0;
}

bool OrganizationManager::HasChannelRight(int64_t iGroupUID, int64_t iChnlUID, const std::string& strRight) {
    vtl::DMutexGuard guard(m_pMutex.get());
    // Uses find rather than operator[], so asking about an unknown department or channel adds no
    // empty entries to the rights map.
    auto holds = [&](int64_t iGroup) {
        auto itGroup = m_mapAuth.find(iGroup);
        if (itGroup == m_mapAuth.end()) {
            return false;
        }
        auto itChnl = itGroup->second.find(iChnlUID);
        return itChnl != itGroup->second.end() &&
               IsStrContainsStr(itChnl->second, strRight);
    };
    if (iGroupUID != -1) {
        return holds(iGroupUID);
    }
    // The reverse index limits the search to the departments that list this channel; the first one
    // granting the right ends it.
    auto itGroups = m_mapChnlToGroups.find(iChnlUID);
    if (itGroups == m_mapChnlToGroups.end()) {
        return false;
    }
    for (int64_t iGroup : itGroups->second) {
        if (holds(iGroup)) {
            return true;
        }
    }
    return false;
}

// On success the previous content of mapAuth is replaced. A department that exists but has had no
// channel added also gives -1, because its rights entry is first created by AddChannel.
int OrganizationManager::GetChnlAuth(int64_t iGroupUID, std::map<int64_t, std::string>& mapAuth) {
    vtl::DMutexGuard guard(m_pMutex.get());
    auto it = m_mapAuth.find(iGroupUID);
    if (it == m_mapAuth.end()) {
        VTL_LOG("ZRLogic::OrganizationManager::GetChnlAuth", 6, "%s", "");
        return -1;
    }
    mapAuth = it->second;
    return 0;
}

// Takes the mode from the device's channel with the smallest unique id. An id still at -1 after
// the search means that no channel matched, so info must start with -1 there.
int OrganizationManager::GetDeviceEncryptMode(const char* szDeviceId) {
    vtl::DMutexGuard guard(m_pMutex.get());
    ChannelInfo_t info;
    FindChannel(&info, nullptr, szDeviceId, nullptr);
    return info.iUniqueID != -1 ? info.iEncryptMode : -1;
}

int OrganizationManager::SetChannelOnline(int64_t iChnlUID, int64_t iTime, bool bOnline) {
    vtl::DMutexGuard guard(m_pMutex.get());
    auto it = m_mapChannels.find(iChnlUID);
    if (it == m_mapChannels.end()) {
        return -1;
    }
    ChannelInfo_t& info = it->second;
    info.strStatus = bOnline ? "online" : "offline";
    info.bOnline = bOnline;
    // A time of 0 or below is unknown (the loader's status refresh passes 0): the last known
    // offline time stays rather than becoming the epoch.
    if (!bOnline && iTime > 0) {
        const time_t t = static_cast<time_t>(iTime);
        struct tm tmLocal;
        // localtime_r fills the local struct, so threads share no static buffer. If it fails, the
        // earlier offline time is kept.
        if (localtime_r(&t, &tmLocal) != nullptr) {
            char buf[64];
            // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as 202403.
            std::snprintf(buf, sizeof(buf), "%04d%02d%02dT%02d%02d%02dZ", tmLocal.tm_year + 1900,
                          tmLocal.tm_mon + 1, tmLocal.tm_mday, tmLocal.tm_hour, tmLocal.tm_min,
                          tmLocal.tm_sec);
            info.strLastOffLineTime = buf;
        }
    }
    return 0;
}

int OrganizationManager::SetChannelPlay(int64_t iChnlUID, bool bPlay) {
    vtl::DMutexGuard guard(m_pMutex.get());
    auto it = m_mapChannels.find(iChnlUID);
    if (it == m_mapChannels.end()) {
        return -1;
    }
    it->second.bPlay = bPlay;
    return 0;
}

int OrganizationManager::SetAlarmNew(int64_t iChnlUID, bool bAlarmNew, int64_t iTime) {
    vtl::DMutexGuard guard(m_pMutex.get());
    auto it = m_mapChannels.find(iChnlUID);
    if (it == m_mapChannels.end()) {
        return -1;
    }
    ChannelInfo_t& info = it->second;
    // The time is stored before the flag is compared, so a repeated alarm still moves it. Starting
    // from a cleared flag, alarms at 100 and 200 return 0 and then 1 and leave 200. Clearing the
    // flag keeps the last time.
    if (bAlarmNew) {
        info.iLastAlarmTime = iTime;
    }
    if (info.bAlarmNew == bAlarmNew) {
        return 1;
    }
    info.bAlarmNew = bAlarmNew;
    return 0;
}

// The 0 from this group of placeholders says nothing about the id, which is not looked up.
int OrganizationManager::ModifyDevice(int64_t, const std::string&) {
    return 0;
}
int OrganizationManager::DelChannel(int64_t) {
    return 0;
}
int OrganizationManager::ModifyChannel(int64_t, const std::string&) {
    return 0;
}
int OrganizationManager::MoveChannel(int64_t, int64_t) {
    return 0;
}
int OrganizationManager::ReservedGroupOpA(int64_t, int64_t, const char*) {
    return 0;
}
int OrganizationManager::ReservedGroupOpB(int64_t, int64_t, const char*) {
    return 0;
}

int OrganizationManager::ReservedTreeOpA() {
    return -1;
}
int OrganizationManager::ReservedTreeOpB() {
    return 0;
}
int OrganizationManager::ReservedTreeOpC() {
    return 0;
}
int OrganizationManager::ReservedTreeOpD() {
    vtl::DMutexGuard guard(m_pMutex.get());
    return 0;
}

bool OrganizationManager::IsStrContainsStr(const std::string& strList, const std::string& strItem) {
    return ZRLogicFunctions::IsStrContainsStr(strList, strItem);
}

// Being static, it needs no tree object and can run while another thread holds the tree's lock.
std::string OrganizationManager::DecryptDevicePassword(const std::string& strDeviceId,
                                                       const std::string& strCipher) {
    return DevicePasswordCipher::Decrypt(strDeviceId, strCipher);
}

}  // namespace ZRLogic
