#pragma once
// Interface of the device manager (module 2 of ZRLogic::GetLogicMdl). Its own operations
// follow the six of IZRLogic in a fixed slot order.
//
// Kinds of operation:
//  - requests (ChangeCorp, SetPriority, DeviceOperating, SetDefenceSceneMode,
//    SetCallDevAction): any thread; post an event on the bus and return its sequence number
//    (-1 when nothing was posted); the answer, where there is one, reaches every observer's
//    response callback on the bus thread;
//  - synchronous look-ups and settings (ModifyAlarmNew and GetGroupInfo .. GetLoginMode): any
//    thread; answered at once from the organisation tree or the device settings cache.
#include <cstdint>
#include <string>
#include <vector>

#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/GroupInfo.h"
#include "IZRLogic.h"
#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLOGIC_API IDeviceManager : public IZRLogic {
public:
    // 7. Loads the organisation of a corp (request 1036). bClearCache drops the corp's
    // organisation caches first.
    virtual int ChangeCorp(const char* szCorpId, bool bClearCache) = 0;
    // 8. Moves a department ahead in the channel loading (request 1037).
    virtual int SetPriority(int64_t iGroupUID) = 0;
    // 9. A cloud device operation such as "MOVE_PTZ" (request 1074); the answer carries
    // the cloud's result data.
    virtual int DeviceOperating(const char* szOperation, const char* szDeviceId, const char* szChannelId,
                                const char* szParams) = 0;
    // 10. Marks a channel's new-alarm flag and posts notification 1088 when the channel is
    // known. Always 0.
    virtual int ModifyAlarmNew(int64_t iChnlUID, bool bAlarmNew, int64_t iLastAlarmTime) = 0;
    // 11, 12. Requests 1072 and 1073; never answered.
    virtual int SetDefenceSceneMode(const char* szDeviceId, const char* szMode) = 0;
    virtual int SetCallDevAction(const char* szDeviceId, const char* szAction) = 0;
    // 13. 0, or -1 when the department is not in the tree; a null pInfo only asks whether it is.
    virtual int GetGroupInfo(int64_t iGroupUID, GroupInfo_t* pInfo) = 0;
    // 14. Online channels that hold the live-view right "Real", ascending unique id. 0.
    virtual int GetRealChannelList(std::vector<int64_t>* pList) = 0;
    // 15. 0, or -1 when the channel is not in the tree; a null pInfo only asks whether it is.
    virtual int GetChannelInfo(int64_t iChnlUID, ChannelInfo_t* pInfo) = 0;
    // 16. Serial null = any serial; number null or -1 = any number. Without a list the first
    // match goes to pOut; with a list every match is appended and pOut gets the last one.
    virtual void FindChannel(ChannelInfo_t* pOut, std::vector<ChannelInfo_t>* pList, const char* szDeviceId,
                             int* pChannelId) = 0;
    // 17. Unique id of the first channel of the serial with that number (-1: any number), or -1.
    virtual int64_t GetChannelUID(const char* szDeviceId, int iChannelId) = 0;
    // 18. iGroupUID -1: any department.
    virtual bool HasChannelRight(int64_t iGroupUID, int64_t iChnlUID, const std::string& strRight) = 0;
    // 19. Encrypt mode of the device's first channel, or -1.
    virtual int GetDeviceEncryptMode(const char* szDeviceId) = 0;
    // 20-25. Settings kept in the device settings cache.
    virtual void SetStreamMode(const char* szDeviceId, int iChannelId, int iMode) = 0;
    virtual int GetStreamMode(const char* szDeviceId, int iChannelId) = 0;
    virtual void SetPlaybackSound(const char* szDeviceId, int iChannelId, bool bOn) = 0;
    virtual bool GetPlaybackSound(const char* szDeviceId, int iChannelId) = 0;
    virtual void SetLoginMode(const char* szDeviceId, const char* szMode, bool bVisible) = 0;
    virtual void GetLoginMode(const char* szDeviceId, std::string* pMode, bool* pVisible) = 0;

protected:
    ~IDeviceManager() = default;  // owned by the library
};

}  // namespace ZRLogic
