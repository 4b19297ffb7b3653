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
//  - OnRequest, OnNotification and every Handle* function: the bus worker thread;
//  - Init/UnInit: the thread that creates or removes the manager (UnInit also runs on the
//    bus thread at every change of corp).
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

    // Own helpers that no outside caller reaches.
    // Device SDK login placeholder: 0.
    int64_t ParvixLogin(const char* szIp, int iPort, const char* szUserName, const char* szPassword,
                        int iError, char* szDesc, int iDescLen);
    // True when a TCP socket cannot be made or bound to the port on all local addresses.
    static bool IsPortInUse(int iPort);
    // 0 for the login mode word "compatible" of the device, 3 for anything else.
    int GetLoginType(const char* szDeviceId);
    // The pieces of a text split at every separator.
    static std::set<std::string> SplitToSet(const std::string& strText, const std::string& strSeparator);
    static std::string DecryptDevicePassword(const std::string& strDeviceId, const std::string& strCipher);
    int HandleMoveChannel(int64_t iChnlUID, int64_t iGroupUID);
    int PostNotifyChannelDel(int64_t iChnlUID);
    int PostNotifyChannelMove(int64_t iChnlUID, int64_t iGroupUID);

    // For tests and benchmarks: true when the loader has no work left.
    bool IsLoaderIdle();

private:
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
