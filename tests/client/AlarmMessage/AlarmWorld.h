#pragma once
// The alarm page over the fake logic library: channels in the fake device manager (rights
// included), answers delivered from the managers' own threads, remembered keys and the unread
// database in a temporary folder, the settings sandbox, the prompt answerer and a hand-moved
// clock. GUI thread only.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "AlarmManagerEvents.h"
#include "Common/CentralData/DBUnreadMessage.h"
#include "Common/KeyMemory/KeyMemory.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManagerEvents.h"
#include "FakeLogic.h"
#include "MainFrame/QGRTClientApp.h"
#include "ManualClock.h"
#include "PromptAnswerer.h"
#include "RecordManagerEvents.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"

namespace alarm_test {

// Channels: "SN-A" 1 and 2 (online, every right), "SN-K" 1 (custom key, encryption mode 1),
// "SN-O" 1 (offline), "SN-R" 1 (live view only, no playback right).
constexpr int64_t kFront = 101;
constexpr int64_t kBack = 102;
constexpr int64_t kKeyed = 201;
constexpr int64_t kOffline = 301;
constexpr int64_t kLiveOnly = 401;
constexpr int64_t kUnknown = 999;
// Differs from kFront only above bit 31.
constexpr int64_t kFrontHigh = kFront + (int64_t(5) << 32);

inline ZRLogic::ChannelInfo_t Channel(int64_t uid, const std::string& device, int number, const std::string& name)
{
    ZRLogic::ChannelInfo_t channel;
    channel.iUniqueID = uid;
    channel.strDeviceId = device;
    channel.iChannelId = number;
    channel.strChannelName = name;
    channel.strDisplayName = name;
    channel.strStatus = "online";
    channel.bOnline = true;
    return channel;
}

// One alarm message as the alarm manager returns it.
inline ZRLogic::AlarmMsgInfo_t Message(int id, const std::string& time, const std::string& url = std::string())
{
    ZRLogic::AlarmMsgInfo_t m;
    m.strAlarmId = std::to_string(id);
    m.strTime = time;
    m.strToken = "tok-" + std::to_string(id);
    m.strAlarmType = "Motion " + std::to_string(id);
    m.strDeviceId = "SN-A";
    m.strChannelNo = "1";
    m.strThumbUrl = url;
    return m;
}

struct World {
    World()
    {
        // The program's pictures, read relative to the program folder.
        QFile::link(QCoreApplication::applicationDirPath() + QStringLiteral("/Skin"),
                    sandbox.ProgramDir() + QStringLiteral("/Skin"));
        QSystem::Instance()->Native = true;
        theClientApp.m_pDeviceManager = &logic.Device();
        theClientApp.m_pVideoPlayer = &logic.Video();
        theClientApp.m_pRecordManager = &logic.Record();
        theClientApp.m_pAlarmManager = &logic.Alarm();
        theClientApp.m_pUserManager = &logic.User();
        theClientApp.m_pMonitorManager = &logic.Monitor();
        keys = std::make_unique<KeyMemory>(folder.path());
        theClientApp.m_pKeyMemory = keys.get();
        unread = std::make_unique<DBUnreadMessage>(folder.path());
        theClientApp.m_pUnreadMessageDB = unread.get();

        const std::string all = "Real,RecordReplay,Alarm,Capture,Recording";
        for (auto channel : {Channel(kFront, "SN-A", 1, "Front door"), Channel(kBack, "SN-A", 2, "Back yard"),
                             Channel(kKeyed, "SN-K", 1, "Vault"), Channel(kOffline, "SN-O", 1, "Shed"),
                             Channel(kLiveOnly, "SN-R", 1, "Gate"), Channel(kFrontHigh, "SN-H", 1, "High")}) {
            if (channel.iUniqueID == kKeyed)
                channel.iEncryptMode = 1;
            if (channel.iUniqueID == kOffline) {
                channel.bOnline = false;
                channel.strStatus = "offline";
            }
            logic.Device().AddChannel(channel);
            logic.Device().SetRights(channel.iUniqueID, 1, channel.iUniqueID == kLiveOnly ? "Real" : all);
        }
    }
    ~World()
    {
        theClientApp.m_pUnreadMessageDB = nullptr;
        unread.reset();
        theClientApp.m_pKeyMemory = nullptr;
        keys.reset();
        theClientApp.m_pDeviceManager = nullptr;
        theClientApp.m_pVideoPlayer = nullptr;
        theClientApp.m_pRecordManager = nullptr;
        theClientApp.m_pAlarmManager = nullptr;
        theClientApp.m_pUserManager = nullptr;
        theClientApp.m_pMonitorManager = nullptr;
    }

    static void Deliver()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The last sequence number a manager gave for an operation.
    template <typename Manager>
    static int LastSeq(Manager& manager, const std::string& op)
    {
        const auto calls = manager.Core().Calls(op);
        return calls.empty() ? 0 : calls.back().seq;
    }

    // Answers a page request from the alarm manager's thread.
    void AnswerPage(int seq, const std::vector<ZRLogic::AlarmMsgInfo_t>& messages, int result = 0,
                    int count = -1)
    {
        auto event = std::make_unique<ZRLogic::AlarmManagerQueryAlarmEvent>();
        event->iKind = ZRLogic::ZRLogicEvent::KIND_RESPONSE;
        event->iSeq = seq;
        event->iResult = result;
        event->vecAlarmMsg = messages;
        event->iCount = count < 0 ? static_cast<int>(messages.size()) : count;
        event->strLastAlarmId = messages.empty() ? std::string() : messages.back().strAlarmId;
        logic.Alarm().Core().Deliver(std::move(event));
        logic.Alarm().Core().WaitDelivered();
        Deliver();
    }
    void AnswerDelete(int seq, int result)
    {
        auto event = std::make_unique<ZRLogic::AlarmManagerDeleteAlarmEvent>();
        event->iKind = ZRLogic::ZRLogicEvent::KIND_RESPONSE;
        event->iSeq = seq;
        event->iResult = result;
        logic.Alarm().Core().Deliver(std::move(event));
        logic.Alarm().Core().WaitDelivered();
        Deliver();
    }
    void AnswerToken(int seq, int result, const ZRLogic::CloudRecordInfo_t& record = {})
    {
        auto event = std::make_unique<ZRLogic::RecordManagerGetCloudRecordByTokenEvent>();
        event->iKind = ZRLogic::ZRLogicEvent::KIND_RESPONSE;
        event->iSeq = seq;
        event->iResult = result;
        event->stuRecordInfo = record;
        logic.Record().Core().Deliver(std::move(event));
        logic.Record().Core().WaitDelivered();
        Deliver();
    }
    void AnswerWindow(int seq, int result, const std::vector<ZRLogic::CloudRecordInfo_t>& records = {})
    {
        auto event = std::make_unique<ZRLogic::RecordManagerQueryCloudRecordEvent>();
        event->iKind = ZRLogic::ZRLogicEvent::KIND_RESPONSE;
        event->iSeq = seq;
        event->iResult = result;
        event->vecRecord = records;
        logic.Record().Core().Deliver(std::move(event));
        logic.Record().Core().WaitDelivered();
        Deliver();
    }
    void AnswerDevice(int seq, int result, const std::string& response,
                      const std::string& operation = "LOCAL_RECORD_LIST")
    {
        auto event = std::make_unique<ZRLogic::DeviceManagerDeviceOperatingEvent>();
        event->iKind = ZRLogic::ZRLogicEvent::KIND_RESPONSE;
        event->iSeq = seq;
        event->iResult = result;
        event->strOperation = operation;
        event->strResult = response;
        logic.Device().Core().Deliver(std::move(event));
        logic.Device().Core().WaitDelivered();
        Deliver();
    }

    SettingsSandbox sandbox;
    QTemporaryDir folder;
    FakeLogic logic;
    ManualClock clock;
    PromptAnswerer prompts;
    std::unique_ptr<KeyMemory> keys;
    std::unique_ptr<DBUnreadMessage> unread;
};

}  // namespace alarm_test
