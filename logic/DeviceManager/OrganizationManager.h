#pragma once
// The in-memory organisation of the current corp: departments, camera channels and, per
// department, the rights text of each of its channels.
//
// Threads: any. Every operation takes the tree's one re-entrant lock for its whole duration
// (bus thread: change of corp and internal events; loader thread: channels, progress,
// rights, online states; callers' threads: synchronous look-ups). Records leave the tree
// only as copies.
//
// Unique ids come from two counters (departments, channels) that start at 0 and are never
// reset, not even by Clear. A channel is identified by (device serial, channel number): a
// channel listed in several departments has one unique id and one record.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/GroupInfo.h"

namespace vtl {
class DMutex;
}

namespace ZRLogic {

class DeviceManager;

class OrganizationManager {
public:
    OrganizationManager();
    ~OrganizationManager();
    OrganizationManager(const OrganizationManager&) = delete;
    OrganizationManager& operator=(const OrganizationManager&) = delete;

    int Init(DeviceManager* pDevMgr);  // hook; does nothing, 0
    void Clear();                      // empties everything; the id counters keep their values

    // Departments.
    int64_t AddGroup(GroupInfo_t& info);  // sets info.iUniqueID, stores a copy, returns the id
    int GetGroupInfo(int64_t iGroupUID, GroupInfo_t* pInfo);
    int GetGroupList(std::vector<GroupInfo_t>* pList);
    int GetGroupUIDList(std::vector<int64_t>* pList);
    int ModifyGroup(int64_t iGroupUID, const char* szName, const char* szPath);
    int ModifyGroupProgress(int64_t iGroupUID, bool bAllLoaded, const char* szNextCursor);

    // Channels.
    int64_t AddChannel(int64_t iGroupUID, std::string strAuth, ChannelInfo_t& info);
    int GetChannelInfo(int64_t iChnlUID, ChannelInfo_t* pInfo);
    int GetChannelList(std::vector<ChannelInfo_t>* pList);
    int GetChannelUIDList(std::vector<int64_t>* pList);
    int GetChannelCount();
    // Matches: serial null = any serial; number null or -1 = any number. Without a list the
    // first match (smallest unique id) goes to pOut; with a list every match is appended and
    // pOut receives the last one.
    void FindChannel(ChannelInfo_t* pOut, std::vector<ChannelInfo_t>* pList, const char* szDeviceId,
                     int* pChannelId);
    int64_t GetChannelUID(const char* szDeviceId, int iChannelId);
    int GetRealChannelList(std::vector<int64_t>* pList);  // online channels holding "Real"
    // iGroupUID -1: any department.
    bool HasChannelRight(int64_t iGroupUID, int64_t iChnlUID, const std::string& strRight);
    int GetChnlAuth(int64_t iGroupUID, std::map<int64_t, std::string>& mapAuth);
    int GetDeviceEncryptMode(const char* szDeviceId);
    int SetChannelOnline(int64_t iChnlUID, int64_t iTime, bool bOnline);  // iTime: seconds since 1970
    int SetChannelPlay(int64_t iChnlUID, bool bPlay);
    int SetAlarmNew(int64_t iChnlUID, bool bAlarmNew, int64_t iTime);  // 0 changed, 1 unchanged, -1 absent

    // Placeholders behind the device manager's requests of the same names: change nothing, 0.
    int ModifyDevice(int64_t iUniqueID, const std::string& strDeviceName);
    int DelChannel(int64_t iChnlUID);
    int ModifyChannel(int64_t iChnlUID, const std::string& strChannelName);
    int MoveChannel(int64_t iChnlUID, int64_t iGroupUID);
    int ReservedGroupOpA(int64_t iArg1, int64_t iArg2, const char* szArg3);
    int ReservedGroupOpB(int64_t iArg1, int64_t iArg2, const char* szArg3);
    // Further placeholders with no caller: A returns -1, B and C 0, D 0 after taking and
    // releasing the lock.
    int ReservedTreeOpA();
    int ReservedTreeOpB();
    int ReservedTreeOpC();
    int ReservedTreeOpD();

    // The clear text of a stored device password (DevicePasswordCipher); "" when it does not
    // decrypt. Takes no lock (touches no tree data).
    static std::string DecryptDevicePassword(const std::string& strDeviceId, const std::string& strCipher);

private:
    // True when one piece of the comma-separated rights text equals the right exactly.
    static bool IsStrContainsStr(const std::string& strList, const std::string& strItem);

    using ChannelKey = std::pair<std::string, int>;  // (device serial, channel number)

    std::unique_ptr<vtl::DMutex> m_pMutex;
    int64_t m_iNextGroupUID = 0;
    std::map<int64_t, GroupInfo_t> m_mapGroups;
    int64_t m_iNextChnlUID = 0;
    std::map<int64_t, ChannelInfo_t> m_mapChannels;
    std::map<int64_t, std::map<int64_t, std::string>> m_mapAuth;  // department -> channel -> rights
    // Look-up aids kept in step with the maps above.
    std::map<ChannelKey, int64_t> m_mapKeyToChnl;            // (serial, number) -> channel
    std::map<int64_t, std::set<int64_t>> m_mapChnlToGroups;  // channel -> departments
};

}  // namespace ZRLogic
