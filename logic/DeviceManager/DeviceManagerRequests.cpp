// The device manager's own operations beyond its interface: the posters of requests 1038-1045
// and 1047-1071, the tree look-ups and placeholders, the device-SDK login placeholder, the
// posters of the notifications no code sends, and the empty placeholders.
#include "DeviceManager/DeviceManager.h"
#include "DeviceManager/OrganizationManager.h"
#include "DeviceManagerEvents.h"

namespace ZRLogic {

// ---- Requests (any thread) ----

int DeviceManager::Reload() {
    // The request carries no arguments, so the filler is empty, but Ask still needs one to hand to
    // PostRequest. The request number comes from the event class's kTypeId, so the class named
    // here alone decides which request is posted.
    return Ask<DeviceManagerReloadEvent>([](DeviceManagerReloadEvent&) {});
}

int DeviceManager::AddGroup(int64_t iParentUID, const char* szGroupName) {
    // The filler captures the parameters by reference, so it has to run before this method
    // returns. The same holds for every poster below with a capturing filler. The name is copied
    // into the event, so the caller's buffer is not needed after the call.
    return Ask<DeviceManagerAddGroupEvent>([&](DeviceManagerAddGroupEvent& e) {
        e.iParentUID = iParentUID;
        e.strGroupName = Text(szGroupName);
    });
}

int DeviceManager::DelGroup(int64_t iGroupUID) {
    // The event class stands twice, as Ask's template argument and as the filler's parameter. Both
    // must name the same class, because Ask passes the filler a reference to its own T.
    return Ask<DeviceManagerDelGroupEvent>([&](DeviceManagerDelGroupEvent& e) { e.iGroupUID = iGroupUID; });
}

int DeviceManager::ModifyGroup(int64_t iGroupUID, const char* szGroupName) {
    // Has the same shape as AddGroup, but the id is that of the group itself, not of its parent.
    // Neither the id nor an empty name is checked here; both are posted as given.
    return Ask<DeviceManagerModifyGroupEvent>([&](DeviceManagerModifyGroupEvent& e) {
        e.iGroupUID = iGroupUID;
        e.strGroupName = Text(szGroupName);
    });
}

int DeviceManager::AddDevice(int64_t iGroupUID, const char* szDeviceId) {
    return Ask<DeviceManagerAddDeviceEvent>([&](DeviceManagerAddDeviceEvent& e) {
        e.iGroupUID = iGroupUID;
        e.strDeviceId = Text(szDeviceId);
    });
}

// Addressed by a numeric unique id, while AddDevice takes the device's text id. The two are not
// interchangeable.
int DeviceManager::ModifyDevice(int64_t iUniqueID, const char* szDeviceName) {
    return Ask<DeviceManagerModifyDeviceEvent>([&](DeviceManagerModifyDeviceEvent& e) {
        e.iUniqueID = iUniqueID;
        e.strDeviceName = Text(szDeviceName);
    });
}

int DeviceManager::DelChannel(int64_t iChnlUID) {
    return Ask<DeviceManagerDelChannelEvent>([&](DeviceManagerDelChannelEvent& e) { e.iChnlUID = iChnlUID; });
}

// The list is deep-copied, so the caller may change or free vecItem once the call returns. An
// empty vecItem still gives the event a list, one with no items, and not a null pointer.
int DeviceManager::MoveChannel(int64_t iGroupUID, const std::vector<int>& vecItem) {
    return Ask<DeviceManagerMoveChannelEvent>([&](DeviceManagerMoveChannelEvent& e) {
        e.iGroupUID = iGroupUID;
        // Frees a list the event may already hold before the pointer is overwritten, which would
        // otherwise leak it; deleting a null pointer does nothing. The replacement has to come
        // from new, to match this delete.
        delete e.pVecItem;  // the event owns its list
        e.pVecItem = new std::vector<int>(vecItem);
    });
}

int DeviceManager::StartSearchDevice(const char* szArg1) {
    return Ask<DeviceManagerStartSearchDeviceEvent>(
        [&](DeviceManagerStartSearchDeviceEvent& e) { e.strArg1 = Text(szArg1); });
}

int DeviceManager::StopSearchDevice(int64_t lSearchHandle) {
    return Ask<DeviceManagerStopSearchDeviceEvent>(
        [&](DeviceManagerStopSearchDeviceEvent& e) { e.lSearchHandle = lSearchHandle; });
}

// The account arrives by value, so the filler reads this call's own copy. As an example of the
// flags, bFlag1 = true with bFlag2 = false is posted as bArg1 = false and bArg2 = true; assigning
// them in plain order would invert the meaning for whoever reads the event.
int DeviceManager::InitDeviceAccount(DeviceAccountInfo_t stuAccount) {
    return Ask<DeviceManagerInitDeviceAccountEvent>([&](DeviceManagerInitDeviceAccountEvent& e) {
        e.strArg1 = stuAccount.strText1;
        e.strArg2 = stuAccount.strText2;
        e.bArg1 = stuAccount.bFlag2;  // the two flags change places
        e.bArg2 = stuAccount.bFlag1;
        e.strArg3 = stuAccount.strText3;
        e.strArg4 = stuAccount.strText4;
    });
}

int DeviceManager::VerifyPassword(int64_t iChnlUID, const char* szPassword) {
    return Ask<DeviceManagerVerifyPasswordEvent>([&](DeviceManagerVerifyPasswordEvent& e) {
        e.iChnlUID = iChnlUID;
        e.strPassword = Text(szPassword);
    });
}

// The cover comes as std::string and is assigned without Text, so its length travels with it. A
// const char* parameter would end at the first zero byte.
int DeviceManager::SetChannelCover(int64_t iChnlUID, const std::string& strCover) {
    return Ask<DeviceManagerSetChannelCoverEvent>([&](DeviceManagerSetChannelCoverEvent& e) {
        e.iChnlUID = iChnlUID;
        e.strCover = strCover;
    });
}

int DeviceManager::GetRegionDetect(int64_t iChnlUID) {
    return Ask<DeviceManagerGetRegionDetectEvent>(
        [&](DeviceManagerGetRegionDetectEvent& e) { e.iChnlUID = iChnlUID; });
}

// Unlike MoveChannel, the event holds this list as a vector member, so plain assignment copies it
// and there is nothing to delete. The number of values is not checked, and an empty list is posted
// as such.
int DeviceManager::SetRegionDetect(int64_t iChnlUID, const std::vector<int>& vecRegion) {
    return Ask<DeviceManagerSetRegionDetectEvent>([&](DeviceManagerSetRegionDetectEvent& e) {
        e.iChnlUID = iChnlUID;
        e.vecRegion = vecRegion;
    });
}

// The channel is addressed by device id and channel number here, not by the channel UID that the
// siren and region requests use. The number is passed on without a range check.
int DeviceManager::GetPushRemindSwitch(const char* szDeviceId, int iChannelId) {
    return Ask<DeviceManagerGetPushRemindSwitchEvent>([&](DeviceManagerGetPushRemindSwitchEvent& e) {
        e.strDeviceId = Text(szDeviceId);
        e.iChannelId = iChannelId;
    });
}

int DeviceManager::SetPushRemindSwitch(const char* szDeviceId, int iChannelId, bool bEnable) {
    return Ask<DeviceManagerSetPushRemindSwitchEvent>([&](DeviceManagerSetPushRemindSwitchEvent& e) {
        e.strDeviceId = Text(szDeviceId);
        e.iChannelId = iChannelId;
        e.bEnable = bEnable;
    });
}

// The type word is passed on unparsed. SetTransferEnable has to be given the same device, channel
// and type to address the same switch.
int DeviceManager::GetTransferEnable(const char* szDeviceId, int iChannelId, const char* szType) {
    return Ask<DeviceManagerGetTransferEnableEvent>([&](DeviceManagerGetTransferEnableEvent& e) {
        e.strDeviceId = Text(szDeviceId);
        e.iChannelId = iChannelId;
        e.strType = Text(szType);
    });
}

int DeviceManager::SetTransferEnable(const char* szDeviceId, int iChannelId, const char* szType, bool bEnable) {
    return Ask<DeviceManagerSetTransferEnableEvent>([&](DeviceManagerSetTransferEnableEvent& e) {
        e.strDeviceId = Text(szDeviceId);
        e.iChannelId = iChannelId;
        e.strType = Text(szType);
        e.bEnable = bEnable;
    });
}

int DeviceManager::SetDeviceAbilityConfig(const char* szDeviceId, int iChannelId, const char* szAbility,
                                          bool bEnable) {
    return Ask<DeviceManagerSetDeviceAbilityConfigEvent>([&](DeviceManagerSetDeviceAbilityConfigEvent& e) {
        e.strDeviceId = Text(szDeviceId);
        e.iChannelId = iChannelId;
        e.strAbility = Text(szAbility);
        e.bEnable = bEnable;
    });
}

// Only posts the login data; no connection is made on the calling thread. The port is not
// range-checked here.
int DeviceManager::GetParvixHandle(const char* szDefinedData, const char* szIp, int iPort, const char* szUserName,
                                   const char* szPassword) {
    return Ask<DeviceManagerGetParvixHandleEvent>([&](DeviceManagerGetParvixHandleEvent& e) {
        e.strDefinedData = Text(szDefinedData);
        e.strIp = Text(szIp);
        e.iPort = iPort;
        e.strUserName = Text(szUserName);
        e.strPassword = Text(szPassword);
    });
}

int DeviceManager::GetDeviceAbility(const char* szDefinedData, const char* szArg1, const char* szArg2, int iArg1,
                                    int iArg2) {
    return Ask<DeviceManagerGetDeviceAbilityEvent>([&](DeviceManagerGetDeviceAbilityEvent& e) {
        e.strDefinedData = Text(szDefinedData);
        e.strArg1 = Text(szArg1);
        e.strArg2 = Text(szArg2);
        e.iArg1 = iArg1;
        e.iArg2 = iArg2;
    });
}

// Fills the same five fields as GetDeviceAbility, so only the event class tells the two requests
// apart. When one is copied from the other, both mentions of the class must change.
int DeviceManager::GetDeviceConfig(const char* szDefinedData, const char* szArg1, const char* szArg2, int iArg1,
                                   int iArg2) {
    return Ask<DeviceManagerGetDeviceConfigEvent>([&](DeviceManagerGetDeviceConfigEvent& e) {
        e.strDefinedData = Text(szDefinedData);
        e.strArg1 = Text(szArg1);
        e.strArg2 = Text(szArg2);
        e.iArg1 = iArg1;
        e.iArg2 = iArg2;
    });
}

// szInBuffer is read as zero-terminated text, and iArg2 travels beside it without bounding the
// copy. A buffer holding "ab", a zero byte and "cd" is therefore stored as "ab", whatever iArg2
// says.
int DeviceManager::SetDeviceConfig(const char* szDefinedData, const char* szArg1, const char* szArg2, int iArg1,
                                   const char* szInBuffer, int iArg2) {
    return Ask<DeviceManagerSetDeviceConfigEvent>([&](DeviceManagerSetDeviceConfigEvent& e) {
        e.strDefinedData = Text(szDefinedData);
        e.strArg1 = Text(szArg1);
        e.strArg2 = Text(szArg2);
        e.iArg1 = iArg1;
        e.strInBuffer = Text(szInBuffer);
        e.iArg2 = iArg2;
    });
}

// Seven of the parameters are plain texts, so two swapped arguments still compile. The numbering
// follows the declared order, with iArg1 sitting between strArg4 and strArg5.
int DeviceManager::SetSubscribe(const char* szDefinedData, const char* szArg1, const char* szArg2,
                                const char* szArg3, const char* szArg4, int iArg1, const char* szArg5,
                                const char* szArg6, bool bArg1) {
    return Ask<DeviceManagerSetSubscribeEvent>([&](DeviceManagerSetSubscribeEvent& e) {
        e.strDefinedData = Text(szDefinedData);
        e.strArg1 = Text(szArg1);
        e.strArg2 = Text(szArg2);
        e.strArg3 = Text(szArg3);
        e.strArg4 = Text(szArg4);
        e.iArg1 = iArg1;
        e.strArg5 = Text(szArg5);
        e.strArg6 = Text(szArg6);
        e.bArg1 = bArg1;
    });
}

int DeviceManager::QueryDevState(const char* szArg1) {
    return Ask<DeviceManagerQueryDevStateEvent>([&](DeviceManagerQueryDevStateEvent& e) { e.strArg1 = Text(szArg1); });
}

int DeviceManager::ControlDisk(const char* szDefinedData, const char* szArg1, int iArg1, int iArg2, int iArg3) {
    return Ask<DeviceManagerControlDiskEvent>([&](DeviceManagerControlDiskEvent& e) {
        e.strDefinedData = Text(szDefinedData);
        e.strArg1 = Text(szArg1);
        e.iArg1 = iArg1;
        e.iArg2 = iArg2;
        e.iArg3 = iArg3;
    });
}

int DeviceManager::UpgradeDevice(const char* szArg1, const char* szArg2) {
    return Ask<DeviceManagerUpgradeDeviceEvent>([&](DeviceManagerUpgradeDeviceEvent& e) {
        e.strArg1 = Text(szArg1);
        e.strArg2 = Text(szArg2);
    });
}

int DeviceManager::UpgradeQuery(const char* szArg1, const char* szArg2) {
    return Ask<DeviceManagerUpgradeQueryEvent>([&](DeviceManagerUpgradeQueryEvent& e) {
        e.strArg1 = Text(szArg1);
        e.strArg2 = Text(szArg2);
    });
}

// The client's local time is forwarded as text, with no parsing or format check here. StartSiren
// fills the same two fields, while StopSiren needs only the channel.
int DeviceManager::QuerySiren(int64_t iChnlUID, const char* szClientLocalTime) {
    return Ask<DeviceManagerQuerySirenEvent>([&](DeviceManagerQuerySirenEvent& e) {
        e.iChnlUID = iChnlUID;
        e.strClientLocalTime = Text(szClientLocalTime);
    });
}

int DeviceManager::StartSiren(int64_t iChnlUID, const char* szClientLocalTime) {
    return Ask<DeviceManagerStartSirenEvent>([&](DeviceManagerStartSirenEvent& e) {
        e.iChnlUID = iChnlUID;
        e.strClientLocalTime = Text(szClientLocalTime);
    });
}

int DeviceManager::StopSiren(int64_t iChnlUID) {
    return Ask<DeviceManagerStopSirenEvent>([&](DeviceManagerStopSirenEvent& e) { e.iChnlUID = iChnlUID; });
}

int DeviceManager::SetWhiteLightEnable(int64_t iChnlUID, bool bEnable) {
    return Ask<DeviceManagerSetWhiteLightEnableEvent>([&](DeviceManagerSetWhiteLightEnableEvent& e) {
        e.iChnlUID = iChnlUID;
        e.bEnable = bEnable;
    });
}

// ---- Tree look-ups and placeholders (any thread) ----

int DeviceManager::GetGroupList(std::vector<GroupInfo_t>* pList) {
    // Runs on the calling thread with no request, so the return value is the tree's own and not a
    // sequence number. m_pOrgManager is used without a null check and must be set before this and
    // the following look-ups are called.
    return m_pOrgManager->GetGroupList(pList);
}

int DeviceManager::GetGroupUIDList(std::vector<int64_t>* pList) {
    return m_pOrgManager->GetGroupUIDList(pList);
}

int DeviceManager::ReservedGroupOpA(int64_t iArg1, int64_t iArg2, const char* szArg3) {
    return m_pOrgManager->ReservedGroupOpA(iArg1, iArg2, szArg3);
}

int DeviceManager::ReservedGroupOpB(int64_t iArg1, int64_t iArg2, const char* szArg3) {
    return m_pOrgManager->ReservedGroupOpB(iArg1, iArg2, szArg3);
}

int DeviceManager::GetChannelCount() {
    // A separate call from GetChannelList, so the tree can change between the two. Do not rely on
    // this count as the size of a list fetched later.
    return m_pOrgManager->GetChannelCount();
}

int DeviceManager::GetChannelList(std::vector<ChannelInfo_t>* pList) {
    return m_pOrgManager->GetChannelList(pList);
}

int DeviceManager::GetChannelUIDList(std::vector<int64_t>* pList) {
    return m_pOrgManager->GetChannelUIDList(pList);
}

// Answers 0 by itself, while the two group placeholders above pass their arguments on to the tree.
int DeviceManager::ReservedChannelOp(int64_t /*iArg1*/, int64_t /*iArg2*/, const char* /*szArg3*/) {
    return 0;
}

// The arguments are ignored, so null pointers do no harm. A caller that reads *pError, szDesc or
// *pDescLen afterwards must set them beforehand, since they keep their old contents.
int64_t DeviceManager::ParvixLogin(const char* /*szIp*/, int /*iPort*/, const char* /*szUserName*/,
                                   const char* /*szPassword*/, int* /*pError*/, char* /*szDesc*/,
                                   int* /*pDescLen*/) {
    return 0;  // no device SDK: no handle, nothing written
}

// ---- Notifications no code sends (any thread) ----

int DeviceManager::PostNotifySearchDevice(SearchDeviceInfo_t stuDevice) {
    // Ask serves requests only, so notifications call PostNotification directly and name the type
    // id themselves. That id and the filler's event class must belong together.
    return PostNotification<DeviceManagerNotifySearchDeviceEvent>(
        DeviceManagerNotifySearchDeviceEvent::kTypeId, [&](DeviceManagerNotifySearchDeviceEvent& e) {
            e.strArg1 = stuDevice.strArg1;
            e.strArg2 = stuDevice.strArg2;
            e.bArg1 = stuDevice.bArg1;
            e.strArg3 = stuDevice.strArg3;
            e.bArg2 = stuDevice.bArg2;
        });
}

// A result whose iErrorCode was not set is posted with the record's default of -1, so a caller
// reporting another outcome must set the code explicitly.
int DeviceManager::PostNotifyParvixLoginResult(ParvixLoginResult_t stuResult) {
    return PostNotification<DeviceManagerNotifyParvixLoginResultEvent>(
        DeviceManagerNotifyParvixLoginResultEvent::kTypeId, [&](DeviceManagerNotifyParvixLoginResultEvent& e) {
            e.strDeviceId = stuResult.strDeviceId;
            e.iErrorCode = stuResult.iErrorCode;
        });
}

// ---- Empty placeholders ----

int DeviceManager::ReservedOpA() {
    return 0;
}

int DeviceManager::ReservedOpB() {
    return 0;
}

void DeviceManager::ReservedOpC() {}

}  // namespace ZRLogic
