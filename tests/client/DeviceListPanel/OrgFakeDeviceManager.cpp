/*
 * Keeps an organisation in memory and plays a device manager on top of it: a test fills the stored
 * records, then has them announced as events or looked up by the code under test. Storing a
 * department or channel sends no event by itself, so the data goes in first and NotifyLoad or a
 * single Notify call follows. One mutex guards the stored data, and events go to Core().Deliver
 * only once it is released, since the look-ups take the same mutex. The record maps are unordered,
 * so separate vectors keep the order in which a load is announced.
 */
#include "OrgFakeDeviceManager.h"

#include <algorithm>
#include <cstdio>

#include "DeviceManagerEvents.h"

ZRLogic::ChannelInfo_t OrgFakeDeviceManager::MakeChannel(int64_t id, const std::string& serial, int channelNo,
                                                         const std::string& name, bool online)
{
    ZRLogic::ChannelInfo_t info;
    info.iUniqueID = id;
    info.strDeviceId = serial;
    info.iChannelId = channelNo;
    info.strChannelName = name;
    info.strDisplayName = name;
    info.bOnline = online;
    info.strStatus = online ? "online" : "offline";
    return info;
}

void OrgFakeDeviceManager::AddGroup(int64_t id, const std::string& name, const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ZRLogic::GroupInfo_t info;
    info.iUniqueID = id;
    info.strDeptName = name;
    // Without a path the department sits at the top level: "Lobby" gets "/Lobby".
    info.strDeptPath = path.empty() ? "/" + name : path;
    // Replacing a stored department keeps its position and adds no second entry, so a load
    // announces it once.
    if (!m_groups.count(id))
        m_groupOrder.push_back(id);
    m_groups[id] = info;
}

void OrgFakeDeviceManager::DropGroupRecord(int64_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the record goes. The id stays in m_groupOrder, so NotifyLoad still announces the
    // department and GroupCount still counts it, while GetGroupInfo fails for it.
    m_groups.erase(id);
}

void OrgFakeDeviceManager::PutChannel(const ZRLogic::ChannelInfo_t& info, int64_t group, const std::string& rights)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels[info.iUniqueID] = info;
    // Each distinct rights text is stored once and channels refer to it by index, which keeps
    // large organisations small. Entries must therefore never be removed or reordered.
    auto text = std::find(m_rightTexts.begin(), m_rightTexts.end(), rights);
    if (text == m_rightTexts.end())
        text = m_rightTexts.insert(m_rightTexts.end(), rights);
    const int textId = static_cast<int>(text - m_rightTexts.begin());
    auto& places = m_rights[info.iUniqueID];
    // A channel already in this department only gets its rights replaced. Returning here avoids a
    // second placement, which NotifyLoad would announce as another channel.
    for (auto& place : places) {
        if (place.first == group) {
            place.second = textId;
            return;
        }
    }
    places.emplace_back(group, textId);
    m_placements.emplace_back(group, info.iUniqueID);
}

// The edit runs with the mutex held, and the mutex is not recursive, so it must not call back into
// methods here that lock. An unknown id is ignored.
void OrgFakeDeviceManager::EditChannel(int64_t id, const std::function<void(ZRLogic::ChannelInfo_t&)>& edit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_channels.find(id);
    if (it != m_channels.end())
        edit(it->second);
}

ZRLogic::ChannelInfo_t OrgFakeDeviceManager::Channel(int64_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_channels.find(id);
    return it == m_channels.end() ? ZRLogic::ChannelInfo_t() : it->second;
}

void OrgFakeDeviceManager::Generate(int channels, int depts)
{
    char text[64];
    for (int d = 0; d < depts; ++d) {
        if (d == 0)
            std::snprintf(text, sizeof(text), "Generated organisation");
        else
            std::snprintf(text, sizeof(text), "Department %d", d);
        AddGroup(d + 1, text);
    }
    const int perDevice = 4;
    for (int i = 0; i < channels; ++i) {
        // With i = 37 and depts = 3: device 9, serial GEN000000009, channel number 2, id 100038,
        // offline because 9 % 10 is 9, department 9 % 3 + 1 = 1. depts must be at least 1 when
        // channels are requested, as it is the divisor.
        const int device = i / perDevice;
        char serial[32];
        std::snprintf(serial, sizeof(serial), "GEN%09d", device);
        std::snprintf(text, sizeof(text), "Recorder %d channel %d", device, i % perDevice + 1);
        const bool online = device % 10 != 9;
        PutChannel(MakeChannel(100001 + i, serial, i % perDevice + 1, text, online), device % depts + 1,
                   "Real,RecordReplay,Alarm,Config,Capture,Recording,Ptz,Talk");
    }
}

int OrgFakeDeviceManager::GroupCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_groupOrder.size());
}

int OrgFakeDeviceManager::PlacementCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_placements.size());
}

void OrgFakeDeviceManager::NotifyClear()
{
    auto e = std::make_unique<ZRLogic::DeviceManagerNotifyClearEvent>();
    e->iKind = ZRLogic::ZRLogicEvent::KIND_NOTIFY;
    Core().Deliver(std::move(e));
}

void OrgFakeDeviceManager::NotifyGroupAdd(int64_t group)
{
    auto e = std::make_unique<ZRLogic::DeviceManagerNotifyGroupAddEvent>();
    e->iKind = ZRLogic::ZRLogicEvent::KIND_NOTIFY;
    e->iGroupUID = group;
    Core().Deliver(std::move(e));
}

void OrgFakeDeviceManager::NotifyChannelAdd(int64_t group, int64_t channel)
{
    auto e = std::make_unique<ZRLogic::DeviceManagerNotifyChannelAddEvent>();
    e->iKind = ZRLogic::ZRLogicEvent::KIND_NOTIFY;
    e->iGroupUID = group;
    e->iChnlUID = channel;
    Core().Deliver(std::move(e));
}

void OrgFakeDeviceManager::NotifyOnline(int64_t channel, bool online)
{
    // The record changes before the event is sent, so a receiver that looks the channel up on the
    // event finds the new state.
    EditChannel(channel, [online](ZRLogic::ChannelInfo_t& info) {
        info.bOnline = online;
        info.strStatus = online ? "online" : "offline";
    });
    auto e = std::make_unique<ZRLogic::DeviceManagerNotifyChannelOnlineEvent>();
    e->iKind = ZRLogic::ZRLogicEvent::KIND_NOTIFY;
    e->iChnlUID = channel;
    e->bOnline = online;
    Core().Deliver(std::move(e));
}

void OrgFakeDeviceManager::NotifyPlay(int64_t channel, bool play)
{
    EditChannel(channel, [play](ZRLogic::ChannelInfo_t& info) { info.bPlay = play; });
    auto e = std::make_unique<ZRLogic::DeviceManagerNotifyChannelPlayEvent>();
    e->iKind = ZRLogic::ZRLogicEvent::KIND_NOTIFY;
    e->iChnlUID = channel;
    e->bPlay = play;
    Core().Deliver(std::move(e));
}

// Sends the event only; the stored record stays as it is. ModifyAlarmNew updates the record first
// and then calls this.
void OrgFakeDeviceManager::NotifyAlarm(int64_t channel, bool alarmNew, int64_t time)
{
    auto e = std::make_unique<ZRLogic::DeviceManagerNotifyAlarmNewEvent>();
    e->iKind = ZRLogic::ZRLogicEvent::KIND_NOTIFY;
    e->iChnlUID = channel;
    e->bAlarmNew = alarmNew;
    e->iLastAlarmTime = time;
    Core().Deliver(std::move(e));
}

void OrgFakeDeviceManager::Respond(std::unique_ptr<ZRLogic::ZRLogicEvent> event, int result)
{
    event->iKind = ZRLogic::ZRLogicEvent::KIND_RESPONSE;
    event->iResult = result;
    Core().Deliver(std::move(event));
}

void OrgFakeDeviceManager::NotifyLoad()
{
    std::vector<int64_t> groups;
    std::vector<std::pair<int64_t, int64_t>> placements;
    {
        // Works on copies so that the mutex is free during delivery, when receivers may call the
        // look-ups.
        std::lock_guard<std::mutex> lock(m_mutex);
        groups = m_groupOrder;
        placements = m_placements;
    }
    NotifyClear();
    for (int64_t group : groups)
        NotifyGroupAdd(group);
    for (const auto& placement : placements)
        NotifyChannelAdd(placement.first, placement.second);
}

void OrgFakeDeviceManager::OnChannelLookup(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lookupHook = std::move(hook);
}

int OrgFakeDeviceManager::GetGroupInfo(int64_t id, ZRLogic::GroupInfo_t* p)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_groups.find(id);
    if (it == m_groups.end())
        return -1;
    // A null p turns the call into a plain existence check that still answers 0. GetChannelInfo
    // differs: it answers -1 without a target.
    if (p)
        *p = it->second;
    return 0;
}

int OrgFakeDeviceManager::GetChannelInfo(int64_t iChnlUID, ZRLogic::ChannelInfo_t* pInfo)
{
    ++m_channelLookups;
    std::function<void()> hook;
    int answer = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        hook = m_lookupHook;
        auto it = m_channels.find(iChnlUID);
        if (it != m_channels.end() && pInfo) {
            *pInfo = it->second;
            answer = 0;
        }
    }
    // Called on a copy and outside the lock, so the hook may use the locking methods or replace
    // itself. The answer is already taken: a record the hook edits shows up only in the next
    // look-up.
    if (hook)
        hook();
    return answer;
}

bool OrgFakeDeviceManager::HasChannelRight(int64_t iGroupUID, int64_t iChnlUID, const std::string& strRight)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_rights.find(iChnlUID);
    if (it == m_rights.end())
        return false;
    for (const auto& place : it->second) {
        // A group of -1 accepts a placement in any department. The right is searched as
        // case-sensitive text in the whole list, so "Alarm" is found in "Real,Alarm".
        if ((iGroupUID == -1 || place.first == iGroupUID) &&
            m_rightTexts[static_cast<size_t>(place.second)].find(strRight) != std::string::npos)
            return true;
    }
    return false;
}

int OrgFakeDeviceManager::ModifyAlarmNew(int64_t id, bool b, int64_t t)
{
    Core().Record("ModifyAlarmNew", fake::Args(id, b, t), 0);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_channels.find(id);
        if (it == m_channels.end())
            return 0;
        // Clearing the flag leaves the time of the last alarm in the record.
        if (b)
            it->second.iLastAlarmTime = t;
        it->second.bAlarmNew = b;
    }
    // Reached only for a known channel, after the lock is released. A negative time is sent as 0.
    NotifyAlarm(id, b, t > 0 ? t : 0);
    return 0;
}
