#pragma once
// The alarm page's world (a PageWorld with every manager but push): channels in the fake device
// manager (rights included), answers delivered from the managers' own threads and the unread
// database in the world's temporary folder. GUI thread only.
#include <QApplication>
#include <QFile>
#include <memory>
#include <string>
#include <vector>

#include "AlarmManagerEvents.h"
#include "Common/CentralData/DBUnreadMessage.h"
#include "DeviceManagerEvents.h"
#include "PageWorld.h"
#include "RecordManagerEvents.h"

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

struct World : PageWorld {
    World()
        : PageWorld(kDeviceManager | kVideoPlayer | kRecordManager | kAlarmManager | kUserManager |
                    kMonitorManager)
    {
        // The program's pictures, read relative to the program folder.
        QFile::link(QCoreApplication::applicationDirPath() + QStringLiteral("/Skin"),
                    sandbox.ProgramDir() + QStringLiteral("/Skin"));
        unread = std::make_unique<DBUnreadMessage>(folder.path());
        theClientApp.m_pUnreadMessageDB = unread.get();

        const std::string all = "Real,RecordReplay,Alarm,Capture,Recording";
        for (auto channel :
             {OnlineChannel(kFront, "SN-A", 1, "Front door"), OnlineChannel(kBack, "SN-A", 2, "Back yard"),
              OnlineChannel(kKeyed, "SN-K", 1, "Vault"), OnlineChannel(kOffline, "SN-O", 1, "Shed"),
              OnlineChannel(kLiveOnly, "SN-R", 1, "Gate"), OnlineChannel(kFrontHigh, "SN-H", 1, "High")}) {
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
    ~World() override
    {
        theClientApp.m_pUnreadMessageDB = nullptr;
        unread.reset();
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
        auto event = Response<ZRLogic::AlarmManagerQueryAlarmEvent>(seq, result);
        event->vecAlarmMsg = messages;
        event->iCount = count < 0 ? static_cast<int>(messages.size()) : count;
        event->strLastAlarmId = messages.empty() ? std::string() : messages.back().strAlarmId;
        Answer(logic.Alarm(), std::move(event));
    }
    void AnswerDelete(int seq, int result)
    {
        Answer(logic.Alarm(), Response<ZRLogic::AlarmManagerDeleteAlarmEvent>(seq, result));
    }
    void AnswerToken(int seq, int result, const ZRLogic::CloudRecordInfo_t& record = {})
    {
        auto event = Response<ZRLogic::RecordManagerGetCloudRecordByTokenEvent>(seq, result);
        event->stuRecordInfo = record;
        Answer(logic.Record(), std::move(event));
    }
    void AnswerWindow(int seq, int result, const std::vector<ZRLogic::CloudRecordInfo_t>& records = {})
    {
        auto event = Response<ZRLogic::RecordManagerQueryCloudRecordEvent>(seq, result);
        event->vecRecord = records;
        Answer(logic.Record(), std::move(event));
    }
    void AnswerDevice(int seq, int result, const std::string& response,
                      const std::string& operation = "LOCAL_RECORD_LIST")
    {
        auto event = Response<ZRLogic::DeviceManagerDeviceOperatingEvent>(seq, result);
        event->strOperation = operation;
        event->strResult = response;
        Answer(logic.Device(), std::move(event));
    }

    std::unique_ptr<DBUnreadMessage> unread;
};

}  // namespace alarm_test
