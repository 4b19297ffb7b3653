#pragma once
// A recording device manager (module 2) over a small organisation the test fills: channels with
// their records and, per channel, the rights text of each department. Synchronous look-ups
// answer from it as the library does; requests are recorded. Any thread.
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "DeviceManager/IDeviceManager.h"
#include "FakeManager.h"

class FakeDeviceManager : public FakeManager<ZRLogic::IDeviceManager> {
public:
    explicit FakeDeviceManager(FakeJournal* journal) : FakeManager(2, "device", journal) {}

    // Adds or replaces a channel (keyed by its iUniqueID).
    void AddChannel(const ZRLogic::ChannelInfo_t& info);
    // The rights text ("Real,Ptz,...") of the channel in a department.
    void SetRights(int64_t iChnlUID, int64_t iGroupUID, const std::string& rights);
    // What SetLoginMode stored for a serial: (mode, visible); ("", false) when nothing.
    std::pair<std::string, bool> StoredLoginMode(const std::string& serial) const;

    int ChangeCorp(const char* id, bool b) override { return Request("ChangeCorp", fake::Args(id, b)); }
    int SetPriority(int64_t id) override { return Request("SetPriority", fake::Args(id)); }
    int DeviceOperating(const char* op, const char* dev, const char* ch, const char* params) override
    {
        return Request("DeviceOperating", fake::Args(op, dev, ch, params));
    }
    int ModifyAlarmNew(int64_t id, bool b, int64_t t) override
    {
        return Sync("ModifyAlarmNew", fake::Args(id, b, t), 0);
    }
    int SetDefenceSceneMode(const char* dev, const char* mode) override
    {
        return Request("SetDefenceSceneMode", fake::Args(dev, mode));
    }
    int SetCallDevAction(const char* dev, const char* action) override
    {
        return Request("SetCallDevAction", fake::Args(dev, action));
    }
    int GetGroupInfo(int64_t id, ZRLogic::GroupInfo_t* p) override { return Sync("GetGroupInfo", fake::Args(id, p), -1); }
    int GetRealChannelList(std::vector<int64_t>* pList) override;
    int GetChannelInfo(int64_t iChnlUID, ZRLogic::ChannelInfo_t* pInfo) override;
    void FindChannel(ZRLogic::ChannelInfo_t* pOut, std::vector<ZRLogic::ChannelInfo_t>* pList, const char* szDeviceId,
                     int* pChannelId) override;
    int64_t GetChannelUID(const char* szDeviceId, int iChannelId) override;
    bool HasChannelRight(int64_t iGroupUID, int64_t iChnlUID, const std::string& strRight) override;
    int GetDeviceEncryptMode(const char* szDeviceId) override;
    void SetStreamMode(const char* dev, int ch, int mode) override;
    int GetStreamMode(const char* dev, int ch) override;
    void SetPlaybackSound(const char* dev, int ch, bool on) override;
    bool GetPlaybackSound(const char* dev, int ch) override;
    void SetLoginMode(const char* szDeviceId, const char* szMode, bool bVisible) override;
    void GetLoginMode(const char* szDeviceId, std::string* pMode, bool* pVisible) override;

private:
    mutable std::mutex m_mutex;
    std::map<int64_t, ZRLogic::ChannelInfo_t> m_channels;
    std::map<int64_t, std::map<int64_t, std::string>> m_rights;  // channel -> department -> rights
    std::map<std::string, std::pair<std::string, bool>> m_loginModes;
    std::map<std::string, int> m_streamModes;
    std::map<std::string, bool> m_playbackSound;
};
