#pragma once
// A fake device manager over an organisation the test builds: departments with names and paths,
// channel records and the rights text of each channel in each department. Like the library it
// delivers its notifications from its own thread (FakeManagerCore), answers the tree look-ups at
// once, and on ModifyAlarmNew stores the flag (and, for a new alarm, the time) and posts
// notification 1088.
//
// The look-ups are counted, not recorded (a load of 100,000 channels makes half a million of
// them); ModifyAlarmNew is recorded as "ModifyAlarmNew" with its arguments. Any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "FakeDeviceManager.h"

class OrgFakeDeviceManager : public FakeDeviceManager {
public:
    explicit OrgFakeDeviceManager(FakeJournal* journal = nullptr) : FakeDeviceManager(journal) {}

    static ZRLogic::ChannelInfo_t MakeChannel(int64_t id, const std::string& serial, int channelNo,
                                              const std::string& name, bool online = true);

    // Adds or replaces a department record.
    void AddGroup(int64_t id, const std::string& name, const std::string& path = std::string());
    // The department's record disappears (GetGroupInfo answers -1).
    void DropGroupRecord(int64_t id);
    // Adds or replaces a channel record and places it in a department with a rights text
    // ("Real,RecordReplay,Alarm"); a channel may be placed in several departments.
    void PutChannel(const ZRLogic::ChannelInfo_t& info, int64_t group, const std::string& rights);
    // Changes a stored channel record.
    void EditChannel(int64_t id, const std::function<void(ZRLogic::ChannelInfo_t&)>& edit);
    ZRLogic::ChannelInfo_t Channel(int64_t id) const;
    // An organisation as devcloud generates it: departments "gd" 0.., channels "Recorder N channel
    // M" of four per device (serial GEN000000N, every tenth device offline), a device's channels
    // in department N % depts, every right. Ids: departments 1.., channels 100001...
    void Generate(int channels, int depts);
    int GroupCount() const;
    int PlacementCount() const;

    // ---- Deliveries, from the manager's own thread ----
    void NotifyClear();
    void NotifyGroupAdd(int64_t group);
    void NotifyChannelAdd(int64_t group, int64_t channel);
    void NotifyOnline(int64_t channel, bool online);
    void NotifyPlay(int64_t channel, bool play);
    void NotifyAlarm(int64_t channel, bool alarmNew, int64_t time);
    // A response of the type with its result (fields of the event left at their defaults except
    // the ids given to `fill`).
    void Respond(std::unique_ptr<ZRLogic::ZRLogicEvent> event, int result);
    // A whole load as the library sends it: 1077, one 1079 per department, then one 1081 per
    // placement, in the order they were added.
    void NotifyLoad();

    // Runs at every GetChannelInfo, on the caller's thread.
    void OnChannelLookup(std::function<void()> hook);
    int ChannelLookups() const { return m_channelLookups.load(); }

    int GetGroupInfo(int64_t id, ZRLogic::GroupInfo_t* p) override;
    int GetChannelInfo(int64_t iChnlUID, ZRLogic::ChannelInfo_t* pInfo) override;
    bool HasChannelRight(int64_t iGroupUID, int64_t iChnlUID, const std::string& strRight) override;
    int ModifyAlarmNew(int64_t id, bool b, int64_t t) override;

private:
    mutable std::mutex m_mutex;
    std::unordered_map<int64_t, ZRLogic::GroupInfo_t> m_groups;
    std::vector<int64_t> m_groupOrder;
    std::unordered_map<int64_t, ZRLogic::ChannelInfo_t> m_channels;
    std::vector<std::pair<int64_t, int64_t>> m_placements;                        // (group, channel)
    std::unordered_map<int64_t, std::vector<std::pair<int64_t, int>>> m_rights;  // channel -> (group, text)
    std::vector<std::string> m_rightTexts;
    std::function<void()> m_lookupHook;
    std::atomic<int> m_channelLookups{0};
};
