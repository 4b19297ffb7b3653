#pragma once
// The device manager, module 2 of the library. It owns the organisation tree of the current
// corp, the loader thread that fills it and the three SQLite caches. Created, registered on
// the bus and initialised by ZRLogicImpl::GetLogicMdl; un-initialised and released by
// ZRLogicImpl::UnInit.
//
// Threads:
//  - request operations (ChangeCorp, SetPriority, DeviceOperating, SetDefenceSceneMode,
//    SetCallDevAction): any thread; they only post;
//  - ModifyAlarmNew and the look-ups and settings (GetGroupInfo .. GetLoginMode): any
//    thread; the tree and the device settings cache lock themselves;
//  - the own posting operations (Reload .. SetWhiteLightEnable) and PostNotify*: any thread;
//  - OnRequest, OnNotification, ParvixLogin and every Handle* function: the bus worker thread;
//  - Init/UnInit: the thread that creates or removes the manager (UnInit also runs on the
//    bus thread at every change of corp).
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DeviceManager/DeviceManagerRecords.h"
#include "DeviceManager/IDeviceManager.h"
#include "ZRLogicBase.h"

namespace ZRLogic {

class OrganizationManager;
class OrganizationLoader;
class DBOrgDevCache;
class DBOrgInfoCache;
class DBDevInfoCache;

class DeviceManager : public ZRLogicBase<IDeviceManager> {
public:
    // The test-mode department list, read from the working folder.
    static constexpr const char* kMockDeptListFile = "./mock_smb.dept.CorpDeptListInLine.txt";

    DeviceManager(ZRLogicImpl* pImpl, int iModuleId);
    ~DeviceManager() override;

    // IZRLogic.
    int Init() override;
    int UnInit() override;  // loader tasks and tree emptied; 0

    // IDeviceManager (slot order of the interface).
    int ChangeCorp(const char* szCorpId, bool bClearCache) override;
    int SetPriority(int64_t iGroupUID) override;
    int DeviceOperating(const char* szOperation, const char* szDeviceId, const char* szChannelId,
                        const char* szParams) override;
    int ModifyAlarmNew(int64_t iChnlUID, bool bAlarmNew, int64_t iLastAlarmTime) override;
    int SetDefenceSceneMode(const char* szDeviceId, const char* szMode) override;
    int SetCallDevAction(const char* szDeviceId, const char* szAction) override;
    int GetGroupInfo(int64_t iGroupUID, GroupInfo_t* pInfo) override;
    int GetRealChannelList(std::vector<int64_t>* pList) override;
    int GetChannelInfo(int64_t iChnlUID, ChannelInfo_t* pInfo) override;
    void FindChannel(ChannelInfo_t* pOut, std::vector<ChannelInfo_t>* pList, const char* szDeviceId,
                     int* pChannelId) override;
    int64_t GetChannelUID(const char* szDeviceId, int iChannelId) override;
    bool HasChannelRight(int64_t iGroupUID, int64_t iChnlUID, const std::string& strRight) override;
    int GetDeviceEncryptMode(const char* szDeviceId) override;
    void SetStreamMode(const char* szDeviceId, int iChannelId, int iMode) override;
    int GetStreamMode(const char* szDeviceId, int iChannelId) override;
    void SetPlaybackSound(const char* szDeviceId, int iChannelId, bool bOn) override;
    bool GetPlaybackSound(const char* szDeviceId, int iChannelId) override;
    void SetLoginMode(const char* szDeviceId, const char* szMode, bool bVisible) override;
    void GetLoginMode(const char* szDeviceId, std::string* pMode, bool* pVisible) override;

    // Bus thread.
    int OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override;
    int OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override;

    // ---- Own operations beyond the interface, in their fixed order ----
    // No caller outside the device manager reaches them. The posting ones take any thread and
    // post requests 1038-1045 and 1047-1071 to the device manager's own handler by the request
    // road: they copy their arguments into the request's input fields in declared order and
    // return its sequence number, or -1 when nothing was posted. A null text is taken as "".
    // Of these requests only 1038, 1042-1044 (answered 0) and 1059 (answered with result 1)
    // get an answer.
    virtual int Reload();                                                     // 1038
    virtual int AddGroup(int64_t iParentUID, const char* szGroupName);        // 1039
    virtual int DelGroup(int64_t iGroupUID);                                  // 1040
    virtual int ModifyGroup(int64_t iGroupUID, const char* szGroupName);      // 1041
    virtual int AddDevice(int64_t iGroupUID, const char* szDeviceId);         // 1042
    virtual int ModifyDevice(int64_t iUniqueID, const char* szDeviceName);    // 1043
    virtual int DelChannel(int64_t iChnlUID);                                 // 1044
    virtual int MoveChannel(int64_t iGroupUID, const std::vector<int>& vecItem);  // 1045, list copied
    virtual int StartSearchDevice(const char* szArg1);                        // 1047
    virtual int StopSearchDevice(int64_t lSearchHandle);                      // 1048
    virtual int InitDeviceAccount(DeviceAccountInfo_t stuAccount);            // 1049
    virtual int VerifyPassword(int64_t iChnlUID, const char* szPassword);     // 1050
    virtual int SetChannelCover(int64_t iChnlUID, const std::string& strCover);  // 1051
    virtual int GetRegionDetect(int64_t iChnlUID);                            // 1052
    virtual int SetRegionDetect(int64_t iChnlUID, const std::vector<int>& vecRegion);  // 1053
    virtual int GetPushRemindSwitch(const char* szDeviceId, int iChannelId);  // 1054
    virtual int SetPushRemindSwitch(const char* szDeviceId, int iChannelId, bool bEnable);  // 1055
    virtual int GetTransferEnable(const char* szDeviceId, int iChannelId, const char* szType);  // 1056
    virtual int SetTransferEnable(const char* szDeviceId, int iChannelId, const char* szType,
                                  bool bEnable);  // 1057
    virtual int SetDeviceAbilityConfig(const char* szDeviceId, int iChannelId, const char* szAbility,
                                       bool bEnable);  // 1058
    virtual int GetParvixHandle(const char* szDefinedData, const char* szIp, int iPort,
                                const char* szUserName, const char* szPassword);  // 1059
    virtual int GetDeviceAbility(const char* szDefinedData, const char* szArg1, const char* szArg2,
                                 int iArg1, int iArg2);  // 1060
    virtual int GetDeviceConfig(const char* szDefinedData, const char* szArg1, const char* szArg2,
                                int iArg1, int iArg2);  // 1061
    virtual int SetDeviceConfig(const char* szDefinedData, const char* szArg1, const char* szArg2,
                                int iArg1, const char* szInBuffer, int iArg2);  // 1062
    virtual int SetSubscribe(const char* szDefinedData, const char* szArg1, const char* szArg2,
                             const char* szArg3, const char* szArg4, int iArg1, const char* szArg5,
                             const char* szArg6, bool bArg1);  // 1063
    virtual int QueryDevState(const char* szArg1);  // 1064
    virtual int ControlDisk(const char* szDefinedData, const char* szArg1, int iArg1, int iArg2,
                            int iArg3);                                       // 1065
    virtual int UpgradeDevice(const char* szArg1, const char* szArg2);        // 1066
    virtual int UpgradeQuery(const char* szArg1, const char* szArg2);         // 1067
    virtual int QuerySiren(int64_t iChnlUID, const char* szClientLocalTime);  // 1068
    virtual int StartSiren(int64_t iChnlUID, const char* szClientLocalTime);  // 1069
    virtual int StopSiren(int64_t iChnlUID);                                  // 1070
    virtual int SetWhiteLightEnable(int64_t iChnlUID, bool bEnable);          // 1071
    // Synchronous, any thread: the tree's operations of the same names.
    virtual int GetGroupList(std::vector<GroupInfo_t>* pList);
    virtual int GetGroupUIDList(std::vector<int64_t>* pList);
    virtual int ReservedGroupOpA(int64_t iArg1, int64_t iArg2, const char* szArg3);  // 0
    virtual int ReservedGroupOpB(int64_t iArg1, int64_t iArg2, const char* szArg3);  // 0
    virtual int GetChannelCount();
    virtual int GetChannelList(std::vector<ChannelInfo_t>* pList);
    virtual int GetChannelUIDList(std::vector<int64_t>* pList);
    virtual int ReservedChannelOp(int64_t iArg1, int64_t iArg2, const char* szArg3);  // 0
    // Device SDK login placeholder (bus thread, request 1059): writes nothing, returns 0.
    virtual int64_t ParvixLogin(const char* szIp, int iPort, const char* szUserName, const char* szPassword,
                                int* pError, char* szDesc, int* pDescLen);

    // ---- Further own helpers ----
    // True when a TCP socket cannot be made or bound to the port on all local addresses.
    static bool IsPortInUse(int iPort);
    // 0 for the login mode word "compatible" of the device, 3 for anything else.
    int GetLoginType(const char* szDeviceId);
    // The pieces of a text split at every separator.
    static std::set<std::string> SplitToSet(const std::string& strText, const std::string& strSeparator);
    static std::string DecryptDevicePassword(const std::string& strDeviceId, const std::string& strCipher);
    int HandleMoveChannel(int64_t iChnlUID, int64_t iGroupUID);
    // Notifications no code of the library sends (any thread): each posts its event with the
    // given fields, result 0 and a new sequence number, and returns that number or -1.
    int PostNotifyChannelDel(int64_t iChnlUID);                          // 1082
    int PostNotifyChannelMove(int64_t iChnlUID, int64_t iGroupUID);      // 1083
    int PostNotifySearchDevice(SearchDeviceInfo_t stuDevice);            // 1089
    int PostNotifyParvixLoginResult(ParvixLoginResult_t stuResult);      // 1093
    // Empty placeholders.
    int ReservedOpA();  // 0
    int ReservedOpB();  // 0
    void ReservedOpC();

    // For tests and benchmarks: true when the loader has no work left.
    bool IsLoaderIdle();
    // For tests: the loader's bound of pages per department (PageBounds::kMaxPagesPerDepartment).
    void SetLoaderPageBound(int iPages);

private:
    // A null text reads as "".
    static std::string Text(const char* sz);
    // Request road for request class T, filled by fill(T&); the sequence number or -1.
    template <class T, class F>
    int Ask(F&& fill) {
        return PostRequest<T>(T::kTypeId, std::forward<F>(fill));
    }

    void OnRequestChangeCorp(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    void OnRequestDeviceOperating(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    // Test mode: the mock department list. 1 when there is no mock file, 0 when *pMock
    // holds the parsed file, -1 when the file is empty or not JSON.
    int ReadMockDeptList(std::string* pMock);
    int HandleChannelStatus(ZRLogicEvent* pEvent);
    int HandleStreamState(int64_t iChnlUID, bool bPlay);
    int HandleSdState(ZRLogicEvent* pEvent);
    int HandleDelFriend(ZRLogicEvent* pEvent);

    std::unique_ptr<OrganizationManager> m_pOrgManager;
    std::unique_ptr<DBOrgDevCache> m_pOrgDevCache;
    std::unique_ptr<DBOrgInfoCache> m_pOrgInfoCache;
    std::unique_ptr<DBDevInfoCache> m_pDevInfoCache;
    std::unique_ptr<OrganizationLoader> m_pOrgLoader;  // last: it borrows everything above
};

}  // namespace ZRLogic
