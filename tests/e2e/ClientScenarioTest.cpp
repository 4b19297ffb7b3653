// The library end to end, driven as the client drives it: through the singleton and the
// manager interfaces only, against devcloud (a generated organisation of 10,000 channels,
// served live by devcloud's own media server, which its server configuration names) and an
// MQTT broker. Connect,
// log in (with the server configuration), change to the organisation and move one
// department ahead, push online with a pushed alarm and an offline/online change, the broker
// restarting, cloud record and alarm queries and deletes, live play into a test sink with a
// snapshot and a local recording, talk, a record download, log out and disconnect. Every
// response is checked: each answers exactly one request, with the request's type and
// sequence number.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>


#include "DevCloudConnect.h"
#include <DevCloudFixture.h>
#include <MosquittoBroker.h>
#include <push/PushIdentity.h>
#include <push/PushSettings.h>
#include <vtl/JsonText.h>

#include "TempDir.h"
#include "ZRLogicInterface.h"
#include "ZROpenSDK_VideoSink.h"

namespace {

using namespace ZRLogic;

constexpr int kChannels = 10000;
constexpr const char* kCorp = "corp-generated";
constexpr const char* kPushParam = "emp-e2e";
constexpr const char* kMac = "02:00:00:00:00:0e";

// Asks `done` every `stepMs` until it holds; false when it did not within `seconds`. The limit
// only stops a broken build: on a loaded machine the steps waited for here take many times their
// usual second.
bool Polled(const std::function<bool()>& done, int stepMs, int seconds = 120) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
}

// Publishes one push delivery through devcloud to a push id; true when devcloud sent it.
bool Inject(devcloudtest::DevCloudFixture& cloud, const std::string& pushId, const std::string& element) {
    vtl::Json::Value body(vtl::Json::objectValue);
    body["pushId"] = pushId;
    body["message"] = "[{\"content\":{\"alert\":{" + element + "}}}]";
    return cloud.Control("POST", "/_control/push", vtl::JsonText::WriteCompact(body)) == 200;
}

// Everything the observers receive, with copies of the answers the scenario reads further.
class EventLog : public IZRLogicObserver {
public:
    struct Entry {
        int kind = -1;
        int type = 0;
        int seq = 0;
        int result = 0;
        int64_t group = -1;
        int64_t chnl = -1;
        bool online = false;
        int64_t msgId = -1;     // push messages
        std::string msgType;    // push messages
        std::string msgDevice;  // push messages
    };
    virtual ~EventLog() = default;
    int OnLogicEvent(ZRLogicEvent* e) override { return Add(e); }
    int OnNotifyEvent(ZRLogicEvent* e) override { return Add(e); }

    std::vector<Entry> Entries() {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_entries;
    }
    // Waits until pred holds over the entries (limit in seconds).
    bool WaitUntil(const std::function<bool(const std::vector<Entry>&)>& pred, int seconds) {
        std::unique_lock<std::mutex> l(m_mutex);
        return m_cv.wait_for(l, std::chrono::seconds(seconds), [&] { return pred(m_entries); });
    }
    // The response to request seq; its type must be T. Null after a minute.
    template <class T>
    std::unique_ptr<T> Response(int seq) {
        std::unique_lock<std::mutex> l(m_mutex);
        m_cv.wait_for(l, std::chrono::seconds(60), [&] { return m_copies.count(seq) > 0; });
        auto it = m_copies.find(seq);
        if (it == m_copies.end())
            return nullptr;
        T* p = dynamic_cast<T*>(it->second.get());
        if (!p)
            return nullptr;
        it->second.release();
        m_copies.erase(it);
        return std::unique_ptr<T>(p);
    }

private:
    template <class T>
    static std::unique_ptr<ZRLogicEvent> CopyAs(ZRLogicEvent* e) {
        T* t = dynamic_cast<T*>(e);
        return std::unique_ptr<ZRLogicEvent>(t ? new T(*t) : new ZRLogicEvent(*e));
    }
    static std::unique_ptr<ZRLogicEvent> Copy(ZRLogicEvent* e) {
        switch (e->iType) {
            case UserManagerConnectEvent::kTypeId:
                return CopyAs<UserManagerConnectEvent>(e);
            case UserManagerLoginAccountEvent::kTypeId:
                return CopyAs<UserManagerLoginAccountEvent>(e);
            case DeviceManagerChangeCorpEvent::kTypeId:
                return CopyAs<DeviceManagerChangeCorpEvent>(e);
            case DeviceManagerSetPriorityEvent::kTypeId:
                return CopyAs<DeviceManagerSetPriorityEvent>(e);
            case RecordManagerQueryCloudRecordEvent::kTypeId:
                return CopyAs<RecordManagerQueryCloudRecordEvent>(e);
            case RecordManagerDeleteCloudRecordEvent::kTypeId:
                return CopyAs<RecordManagerDeleteCloudRecordEvent>(e);
            case AlarmManagerQueryAlarmEvent::kTypeId:
                return CopyAs<AlarmManagerQueryAlarmEvent>(e);
            case AlarmManagerDeleteAlarmEvent::kTypeId:
                return CopyAs<AlarmManagerDeleteAlarmEvent>(e);
            default:
                return std::unique_ptr<ZRLogicEvent>(new ZRLogicEvent(*e));
        }
    }
    int Add(ZRLogicEvent* e) {
        Entry s;
        s.kind = e->iKind;
        s.type = e->iType;
        s.seq = e->iSeq;
        s.result = e->iResult;
        if (auto* g = dynamic_cast<DeviceManagerNotifyGroupAddEvent*>(e)) {
            s.group = g->iGroupUID;
        } else if (auto* a = dynamic_cast<DeviceManagerNotifyChannelAddEvent*>(e)) {
            s.group = a->iGroupUID;
            s.chnl = a->iChnlUID;
        } else if (auto* o = dynamic_cast<DeviceManagerNotifyChannelOnlineEvent*>(e)) {
            s.chnl = o->iChnlUID;
            s.online = o->bOnline;
        } else if (auto* m = dynamic_cast<PushManagerNotifyMessageEvent*>(e)) {
            if (m->pPushMessage) {
                s.msgId = m->pPushMessage->iMsgId;
                s.msgType = m->pPushMessage->strMsgType;
                s.msgDevice = m->pPushMessage->strDeviceId;
            }
        }
        std::unique_ptr<ZRLogicEvent> copy;
        if (e->iKind == ZRLogicEvent::KIND_RESPONSE)
            copy = Copy(e);
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_entries.push_back(s);
            if (copy)
                m_copies[e->iSeq] = std::move(copy);
        }
        m_cv.notify_all();
        return 0;
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Entry> m_entries;
    std::map<int, std::unique_ptr<ZRLogicEvent>> m_copies;
};

// The player's callbacks and a sink counting pictures.
struct PlayerLog : public ZROpenSDK_VideoSink {
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<std::pair<int, int>> results;  // (play id, status)
    int began = 0;
    int frames = 0;

    void OnFrame(const uint8_t*, int, int, int) override {
        std::lock_guard<std::mutex> l(mutex);
        ++frames;
    }
    static int Result(int iPlayId, int iStatus, void* p) {
        auto* self = static_cast<PlayerLog*>(p);
        std::lock_guard<std::mutex> l(self->mutex);
        self->results.emplace_back(iPlayId, iStatus);
        self->cond.notify_all();
        return 0;
    }
    static int Began(int, void* p) {
        auto* self = static_cast<PlayerLog*>(p);
        std::lock_guard<std::mutex> l(self->mutex);
        ++self->began;
        self->cond.notify_all();
        return 0;
    }
    std::vector<int> talks;  // talk statuses
    static int Talk(int iStatus, void* p) {
        auto* self = static_cast<PlayerLog*>(p);
        std::lock_guard<std::mutex> l(self->mutex);
        self->talks.push_back(iStatus);
        self->cond.notify_all();
        return 0;
    }
    bool WaitTalk(int iStatus) {
        std::unique_lock<std::mutex> l(mutex);
        return cond.wait_for(l, std::chrono::seconds(30),
                             [&] { return std::find(talks.begin(), talks.end(), iStatus) != talks.end(); });
    }
    std::vector<std::pair<int64_t, int>> downloads;  // (record id, state)
    static int Download(int64_t iRecordId, int iState, void* p) {
        auto* self = static_cast<PlayerLog*>(p);
        std::lock_guard<std::mutex> l(self->mutex);
        self->downloads.emplace_back(iRecordId, iState);
        self->cond.notify_all();
        return 0;
    }
    bool WaitDownload(int64_t iRecordId, int iState) {
        std::unique_lock<std::mutex> l(mutex);
        return cond.wait_for(l, std::chrono::seconds(60), [&] {
            for (const auto& d : downloads)
                if (d.first == iRecordId && d.second == iState)
                    return true;
            return false;
        });
    }
    bool WaitConnected() {
        std::unique_lock<std::mutex> l(mutex);
        return cond.wait_for(l, std::chrono::seconds(60), [&] {
            for (const auto& r : results)
                if (r.first == 0 && r.second == 3)
                    return began > 0;
            return false;
        });
    }
};

template <class I>
I* Manager(int moduleId) {
    return static_cast<I*>(const_cast<IZRLogic*>(::ZRLogic::ZRLogic::Instance()->GetLogicMdl(moduleId)));
}

// (year, month) n months before the current month (UTC).
void MonthsAgo(int n, int* year, int* month) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    const int index = (t.tm_year + 1900) * 12 + t.tm_mon - n;
    *year = index / 12;
    *month = index % 12 + 1;
}

std::set<int64_t> ChannelsAdded(const std::vector<EventLog::Entry>& entries) {
    std::set<int64_t> out;
    for (const auto& e : entries)
        if (e.type == DeviceManagerNotifyChannelAddEvent::kTypeId)
            out.insert(e.chnl);
    return out;
}

TEST(ClientScenarioTest, ConnectLoginOrganisationRecordsAlarmsLogout) {
    MosquittoBroker broker;
    std::string brokerError;
    ASSERT_TRUE(broker.Start(&brokerError)) << brokerError;
    const logictest::TempDir folder("vesk-e2e");
    ASSERT_FALSE(folder.Path().empty());
    const std::string& dir = folder.Path();
    using Tarvolin::SDK::PushIdentity;
    using Tarvolin::SDK::PushSettings;
    // devcloud gives the library's push client its broker user at the sign-in.
    std::vector<std::string> cloudArgs = broker.DevCloudArgs(PushSettings::AppId(), PushSettings::AppSecret());
    cloudArgs.insert(cloudArgs.end(),
                     {"--generate-channels", std::to_string(kChannels), "--generate-depts", "20"});
    devcloudtest::DevCloudFixture cloud(cloudArgs, devcloudtest::DevCloudFixture::Media::kOn);
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    const std::string pushId = PushIdentity::MakePushId("pc", kMac, PushSettings::AppId());

    const ::ZRLogic::ZRLogic* logic = ::ZRLogic::ZRLogic::Instance();
    ASSERT_NE(logic, nullptr);
    LogicParam_t param;
    param.strPublicDir = dir;
    param.iLogLevel = 1;
    ASSERT_EQ(logic->Init(param), 0);

    auto* user = Manager<IUserManager>(MODULE_USER);
    auto* device = Manager<IDeviceManager>(MODULE_DEVICE);
    auto* records = Manager<IRecordManager>(MODULE_RECORD);
    auto* alarms = Manager<IAlarmManager>(MODULE_ALARM);
    auto* push = Manager<IPushManager>(MODULE_PUSH);
    auto* video = Manager<IVideoPlayer>(MODULE_VIDEO_PLAYER);
    ASSERT_TRUE(user && device && records && alarms && push && video);
    EventLog log;
    for (IZRLogic* m : std::vector<IZRLogic*>{user, device, records, alarms, push})
        m->AddObserver(&log);

    std::map<int, int> requests;  // seq -> the response type it must get
    auto asked = [&requests](int seq, int type) {
        EXPECT_GT(seq, 0);
        EXPECT_EQ(requests.count(seq), 0u) << "sequence number " << seq << " given twice";
        requests[seq] = type;
        return seq;
    };

    // Connect and log in: the login fetches the server configuration.
    ConnectParam_t connect = devcloudtest::ConnectParam(cloud, kMac);
    connect.strPnsHost = broker.Host();
    connect.iPnsPort = broker.Port();
    const int connectSeq = asked(user->Connect(&connect), UserManagerConnectEvent::kTypeId);
    auto connected = log.Response<UserManagerConnectEvent>(connectSeq);
    ASSERT_TRUE(connected);
    ASSERT_EQ(connected->iResult, 0);

    // The organisation last used (with its push parameter) is current when the login starts.
    logic->SetCurCorpId(kCorp, "", kPushParam);
    const std::string account = cloud.DemoAccount();
    const std::string password = cloud.DemoPassword();
    const int loginSeq = asked(user->LoginAccount("", account.c_str(), password.c_str()),
                               UserManagerLoginAccountEvent::kTypeId);
    auto login = log.Response<UserManagerLoginAccountEvent>(loginSeq);
    ASSERT_TRUE(login);
    ASSERT_EQ(login->iResult, 0);
    EXPECT_FALSE(login->strSessionId.empty());
    EXPECT_TRUE(login->strPassword.empty());
    int configs = 0;
    for (const auto& call : cloud.Journal()) {
        if (call.operation == "GetServerConfig") {
            ++configs;
            EXPECT_EQ(call.sessionFingerprint,
                      devcloudtest::DevCloudFixture::SessionFingerprint(login->strSessionId));
            EXPECT_EQ(call.code, 10000);
        }
    }
    EXPECT_EQ(configs, 1);

    // The organisation of 10,000 channels; one department is moved ahead while it loads.
    logic->SetCurUserDataDir(dir + "/user");
    std::filesystem::create_directories(dir + "/user");
    const int corpSeq = asked(device->ChangeCorp(kCorp, false), DeviceManagerChangeCorpEvent::kTypeId);
    auto corp = log.Response<DeviceManagerChangeCorpEvent>(corpSeq);
    ASSERT_TRUE(corp);
    ASSERT_EQ(corp->iResult, 0);
    EXPECT_GT(corp->iDeptListSize, 0);
    int64_t lastGroup = -1;
    ASSERT_TRUE(log.WaitUntil(
        [&](const std::vector<EventLog::Entry>& entries) {
            for (const auto& e : entries)
                if (e.type == DeviceManagerNotifyGroupAddEvent::kTypeId)
                    lastGroup = e.group;
            return lastGroup >= 0;
        },
        60));
    const int prioSeq = asked(device->SetPriority(lastGroup), DeviceManagerSetPriorityEvent::kTypeId);
    auto prio = log.Response<DeviceManagerSetPriorityEvent>(prioSeq);
    ASSERT_TRUE(prio);
    EXPECT_EQ(prio->iResult, 0);
    EXPECT_EQ(prio->iGroupUID, lastGroup);
    ASSERT_TRUE(log.WaitUntil(
        [](const std::vector<EventLog::Entry>& entries) {
            return ChannelsAdded(entries).size() >= static_cast<size_t>(kChannels);
        },
        300))
        << ChannelsAdded(log.Entries()).size() << " channels arrived";
    const std::set<int64_t> channels = ChannelsAdded(log.Entries());
    EXPECT_EQ(channels.size(), static_cast<size_t>(kChannels));
    // The scenario's channel: a generated one (an online device without a custom key), which
    // devcloud's media server serves from the same fixture.
    const int64_t channel = device->GetChannelUID("GEN000000001", 1);
    ASSERT_TRUE(channels.count(channel));
    ChannelInfo_t info;
    ASSERT_EQ(device->GetChannelInfo(channel, &info), 0);
    EXPECT_EQ(device->GetChannelUID(info.strDeviceId.c_str(), info.iChannelId), channel);

    // Push online: the client registers the organisation's push parameter under its push id
    // (answered 1 when the push client is not online yet: then it is sent once it is).
    const int pushSeq = asked(push->SetAppPush(nullptr), PushManagerSetAppPushEvent::kTypeId);
    auto pushAnswer = log.Response<ZRLogicEvent>(pushSeq);
    ASSERT_TRUE(pushAnswer);
    EXPECT_TRUE(pushAnswer->iResult == 0 || pushAnswer->iResult == 1) << pushAnswer->iResult;
    const bool registered = Polled(
        [&] {
            for (const auto& call : cloud.Journal())
                if (call.operation == "SetPushConfig" && call.body["pushId"].asString() == pushId &&
                    call.body["pushParam"].asString() == kPushParam && call.code == 10000)
                    return true;
            return false;
        },
        200);
    std::string pushCalls;
    for (const auto& call : cloud.Journal())
        if (call.operation.find("Push") != std::string::npos)
            pushCalls += call.operation + " " + vtl::JsonText::WriteCompact(call.body) + " " +
                         std::to_string(call.code) + "\n";
    ASSERT_TRUE(registered) << "the push client did not come online\n" << pushCalls;

    // A pushed alarm of the channel reaches the push observers; an "offline" and an "online"
    // delivery change the channel's state.
    const std::string where =
        "\"msgDeviceId\":\"" + info.strDeviceId + "\",\"msgChannelId\":" + std::to_string(info.iChannelId);
    ASSERT_TRUE(Inject(cloud, pushId,
                       "\"msgType\":\"videoMotion\",\"msgId\":9001,\"msgTime\":1700000001," + where +
                           ",\"msgToken\":\"t1\",\"msgPicUrl\":\"u\""));
    ASSERT_TRUE(log.WaitUntil(
        [&](const std::vector<EventLog::Entry>& entries) {
            for (const auto& e : entries)
                if (e.type == PushManagerNotifyMessageEvent::kTypeId && e.msgId == 9001)
                    return true;
            return false;
        },
        60));
    for (const char* state : {"offline", "online"}) {
        const bool online = std::string(state) == "online";
        ASSERT_TRUE(Inject(cloud, pushId,
                           std::string("\"msgType\":\"") + state + "\",\"msgId\":" +
                               std::to_string(online ? 9003 : 9002) + ",\"msgTime\":1700000002," + where));
        ASSERT_TRUE(log.WaitUntil(
            [&](const std::vector<EventLog::Entry>& entries) {
                for (const auto& e : entries)
                    if (e.type == DeviceManagerNotifyChannelOnlineEvent::kTypeId && e.chnl == channel &&
                        e.online == online)
                        return true;
                return false;
            },
            60))
            << state;
    }
    for (const auto& e : log.Entries()) {
        if (e.type == PushManagerNotifyMessageEvent::kTypeId && e.msgId == 9001) {
            EXPECT_EQ(e.kind, ZRLogicEvent::KIND_NOTIFY);
            EXPECT_EQ(e.msgType, "videoMotion");
            EXPECT_EQ(e.msgDevice, info.strDeviceId);
        }
    }

    // The broker restarts: the push client comes back online, registers again and
    // deliveries reach the observers again (devcloud's publisher may need a moment).
    ASSERT_TRUE(cloud.ClearJournal());
    ASSERT_TRUE(broker.Restart(&brokerError)) << brokerError;
    const bool back = Polled(
        [&] {
            for (const auto& call : cloud.Journal())
                if (call.operation == "SetPushConfig" && call.body["pushId"].asString() == pushId &&
                    call.code == 10000)
                    return true;
            return false;
        },
        200);
    ASSERT_TRUE(back) << "the push client did not come back after the broker restarted";
    // devcloud's own publisher comes back on its own back-off: sent again until it takes it.
    ASSERT_TRUE(Polled([&] { return Inject(cloud, pushId, "\"msgType\":\"system\",\"msgId\":9004"); }, 200));
    ASSERT_TRUE(log.WaitUntil(
        [&](const std::vector<EventLog::Entry>& entries) {
            for (const auto& e : entries)
                if (e.type == PushManagerNotifyMessageEvent::kTypeId && e.msgId == 9004)
                    return true;
            return false;
        },
        60));

    // Cloud records of a month a year ago: query, delete the newest, query again.
    int year = 0;
    int month = 0;
    MonthsAgo(13, &year, &month);
    char begin[32];
    char end[32];
    std::snprintf(begin, sizeof(begin), "%04d%02d01T000000", year, month);
    std::snprintf(end, sizeof(end), "%04d%02d28T235959", year, month);
    const int listSeq = asked(records->QueryCloudRecord(channel, "", begin, end, "-1", 10),
                              RecordManagerQueryCloudRecordEvent::kTypeId);
    auto list = log.Response<RecordManagerQueryCloudRecordEvent>(listSeq);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->iResult, 0);
    ASSERT_EQ(list->vecRecord.size(), 10u);
    const std::vector<CloudRecordInfo_t> doomed{list->vecRecord[0]};
    const int delSeq =
        asked(records->DeleteCloudRecord(channel, &doomed), RecordManagerDeleteCloudRecordEvent::kTypeId);
    auto deleted = log.Response<RecordManagerDeleteCloudRecordEvent>(delSeq);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->iResult, 0);
    const int againSeq = asked(records->QueryCloudRecord(channel, "", begin, end, "-1", 10),
                               RecordManagerQueryCloudRecordEvent::kTypeId);
    auto again = log.Response<RecordManagerQueryCloudRecordEvent>(againSeq);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->iResult, 0);
    ASSERT_FALSE(again->vecRecord.empty());
    for (const auto& r : again->vecRecord)
        EXPECT_NE(r.strRecordId, doomed[0].strRecordId);
    EXPECT_EQ(again->vecRecord[0].strRecordId, list->vecRecord[1].strRecordId);

    // Alarm messages of the same month: query, delete the newest, query again.
    const int alarmSeq =
        asked(alarms->QueryAlarm(channel, begin, end, "-1", 10), AlarmManagerQueryAlarmEvent::kTypeId);
    auto page = log.Response<AlarmManagerQueryAlarmEvent>(alarmSeq);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->iResult, 0);
    ASSERT_FALSE(page->vecAlarmMsg.empty());
    EXPECT_EQ(page->vecAlarmMsg[0].strDeviceId, info.strDeviceId);
    const std::vector<AlarmMsgInfo_t> gone{page->vecAlarmMsg[0]};
    const int delAlarmSeq = asked(alarms->DeleteAlarm(channel, &gone), AlarmManagerDeleteAlarmEvent::kTypeId);
    auto delAlarm = log.Response<AlarmManagerDeleteAlarmEvent>(delAlarmSeq);
    ASSERT_TRUE(delAlarm);
    EXPECT_EQ(delAlarm->iResult, 0);
    const int alarmAgainSeq =
        asked(alarms->QueryAlarm(channel, begin, end, "-1", 10), AlarmManagerQueryAlarmEvent::kTypeId);
    auto pageAgain = log.Response<AlarmManagerQueryAlarmEvent>(alarmAgainSeq);
    ASSERT_TRUE(pageAgain);
    ASSERT_EQ(pageAgain->iResult, 0);
    for (const auto& a : pageAgain->vecAlarmMsg)
        EXPECT_NE(a.strAlarmId, gone[0].strAlarmId);

    std::error_code ec0;
    // Live play of an open channel from the media server the server configuration names
    // (devcloud's "open" entry: its own media server), into a test sink; a snapshot and a
    // local recording.
    const int64_t live = channel;
    PlayerLog player;
    video->SetPlayerResultCallback(&player, &PlayerLog::Result);
    video->SetPlayBeganCallback(&player, &PlayerLog::Began);
    ASSERT_EQ(video->CreatePlayer(0, static_cast<ZROpenSDK_VideoSink*>(&player)), 0);
    ASSERT_EQ(video->OpenVideo(0, live, "", 1), 0);
    ASSERT_TRUE(player.WaitConnected());
    const std::string jpeg = dir + "/snap.jpg";
    int snap = -1;  // the first picture may still be on its way
    EXPECT_TRUE(Polled([&] { return (snap = video->SnapPic(0, jpeg)) == 0; }, 50)) << snap;
    EXPECT_TRUE(std::filesystem::file_size(jpeg, ec0) > 0);
    const std::string mp4 = dir + "/rec.mp4";
    ASSERT_EQ(video->StartRecord(0, mp4), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // let some key frames in
    EXPECT_EQ(video->StopRecord(0), 0);
    EXPECT_TRUE(std::filesystem::file_size(mp4, ec0) > 0);
    EXPECT_EQ(video->CloseVideo(0), 0);
    EXPECT_EQ(video->DestoryPlayer(0), 0);
    // Talk to the channel's device (no microphone here: the generated tone talks).
    ::setenv("VESK_TALK_TONE", "1", 1);
    video->SetTalkResultCallback(&player, &PlayerLog::Talk);
    ASSERT_EQ(video->StartTalk(live, ""), 0);
    EXPECT_EQ(video->StartTalkAudio(), 0);
    const bool talking = player.WaitTalk(4);
    {
        std::lock_guard<std::mutex> l(player.mutex);
        std::string seen;
        for (int t : player.talks)
            seen += std::to_string(t) + " ";
        EXPECT_TRUE(talking) << "talk statuses: " << seen;
    }
    EXPECT_EQ(video->StopTalkAudio(), 0);
    EXPECT_EQ(video->StopTalk(), 0);

    // Download of the cloud record the list named after the deleted one.
    const CloudRecordInfo_t& kept = list->vecRecord[1];
    video->SetDownloadStateCallback(&player, &PlayerLog::Download);
    const std::string download = dir + "/download.mp4";
    ASSERT_EQ(video->StartDownload(info.strDeviceId, kept.iRecordId, 0, kept.strRecordId,
                                   "/" + kept.strRecordId, 0, download, 0, "", info.iChannelId, "", ""),
              0);
    ASSERT_TRUE(player.WaitDownload(kept.iRecordId, 2));
    EXPECT_GT(std::filesystem::file_size(download, ec0), 1000u);
    video->RemoveCallbacks(&player);
    {
        std::lock_guard<std::mutex> l(player.mutex);
        EXPECT_GT(player.frames, 0);
        for (const auto& r : player.results)
            EXPECT_EQ(r.first, 0);
    }

    // Log out and disconnect.
    const int logoutSeq = asked(user->Logout(), UserManagerLogoutEvent::kTypeId);
    auto logout = log.Response<ZRLogicEvent>(logoutSeq);
    ASSERT_TRUE(logout);
    EXPECT_EQ(logout->iType, UserManagerLogoutEvent::kTypeId);
    EXPECT_EQ(logout->iResult, 0);
    const int discSeq = asked(user->Disconnect(), UserManagerDisconnectEvent::kTypeId);
    auto disc = log.Response<ZRLogicEvent>(discSeq);
    ASSERT_TRUE(disc);
    EXPECT_EQ(disc->iResult, 0);

    // Every response answers one request, with its type; every request got one response.
    std::map<int, int> answered;
    for (const auto& e : log.Entries()) {
        if (e.kind != ZRLogicEvent::KIND_RESPONSE)
            continue;
        auto it = requests.find(e.seq);
        ASSERT_NE(it, requests.end()) << "a response nobody asked for: type " << e.type << " seq " << e.seq;
        EXPECT_EQ(e.type, it->second) << "seq " << e.seq;
        ++answered[e.seq];
    }
    for (const auto& r : requests)
        EXPECT_EQ(answered[r.first], 1) << "seq " << r.first << " type " << r.second;

    for (IZRLogic* m : std::vector<IZRLogic*>{user, device, records, alarms, push})
        m->RemoveObserver(&log);
    EXPECT_EQ(logic->UnInit(), 0);
    EXPECT_EQ(::ZRLogic::ZRLogic::UnInstance(), 0);
}

}  // namespace
