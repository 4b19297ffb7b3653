#pragma once
// The file list over the fake logic library: channels in the fake device manager (one with an
// id above 32 bits), answers of the record and device managers delivered from the fakes' own
// threads, the fake video player's callbacks fired from a thread of its own, prompts answered by
// the test, remembered keys in a temporary folder, a hand-moved clock, the keep-awake and disk
// doubles, the notification pop-up and every log line. GUI thread, except the deliveries.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "ClientAppReset.h"
#include "Common/DesktopServices.h"
#include "Common/KeyMemory/KeyMemory.h"
#include "Common/Notify/INotificationPopup.h"
#include "Common/Notify/MessageInfo.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManagerEvents.h"
#include "FakeLogic.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "ManualClock.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "PromptAnswerer.h"
#include "RecordManagerEvents.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "DiskSpaceDouble.h"
#include "KeepAwakeDouble.h"
#include "vtl/DPrintLog.h"

class SosAlarmDlg;

namespace file_list_test {

// Channels: "SN-A" (an id above 32 bits), "SN-C" (custom key), "SN-T" ("TCM"), "SN-O" (offline).
constexpr int64_t kLobby = (int64_t(5) << 32) + 11;
constexpr int64_t kVault = 201;
constexpr int64_t kGarage = 301;
constexpr int64_t kShed = 501;

class NoticeSpy : public INotificationPopup {
public:
    QWidget* Widget() override { return nullptr; }
    void AddMessage(const MessageInfo_t& msg, int) override { notices.push_back(msg); }
    std::vector<MessageInfo_t> notices;
};

class MainWindowStandIn : public IMainWindow {
public:
    QWidget* Widget() override { return nullptr; }
    void OnLogout() override {}
    void OnQuit() override {}
    ILiveView* GetRealMonitor() override { return nullptr; }
    bool IsTitleBarEnabled() const override { return true; }
    void SetTitleBarEnabled(bool) override {}
};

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

// A cloud record of the test day (29 March 2026, the day the clocks go forward in Berlin).
inline ZRLogic::CloudRecordInfo_t CloudRecord(int64_t id, const QString& begin, const QString& end,
                                               bool encrypted = false)
{
    ZRLogic::CloudRecordInfo_t record;
    record.iRecordId = id;
    record.strRecordId = std::to_string(id);
    record.strRecordType = "1";
    record.strBeginTime = ("20260329T" + begin).toStdString();
    record.strEndTime = ("20260329T" + end).toStdString();
    record.strRecordPath = "records/" + std::to_string(id);
    record.strThumbUrl = "https://pictures.invalid/" + std::to_string(id) + ".jpg";
    record.iEncryptMode = encrypted ? 1 : 0;
    return record;
}

// `count` cloud records, ids from `firstId`, one a minute from 08:00, 30 s long.
inline std::vector<ZRLogic::CloudRecordInfo_t> CloudRecords(int count, int64_t firstId = 1000)
{
    std::vector<ZRLogic::CloudRecordInfo_t> records;
    for (int i = 0; i < count; ++i) {
        const QTime begin = QTime(8, 0).addSecs(60 * i);
        records.push_back(CloudRecord(firstId + i, begin.toString("HHmmss"), begin.addSecs(30).toString("HHmmss")));
    }
    return records;
}

// A device list answer of `count` records, one every ten minutes from `first`, 5 minutes long.
inline std::string DeviceList(int count, const QDateTime& first)
{
    std::string json = "{\"records\":[";
    for (int i = 0; i < count; ++i) {
        const QDateTime begin = first.addSecs(600 * i);
        if (i)
            json += ",";
        json += "{\"recordId\":\"rec-" + std::to_string(i) + "\",\"beginTime\":\"" +
                begin.toString("yyyyMMddTHHmmss").toStdString() + "\",\"endTime\":\"" +
                begin.addSecs(300).toString("yyyyMMddTHHmmss").toStdString() +
                "\",\"type\":\"normal\",\"fileLength\":4096}";
    }
    return json + "]}";
}

struct World {
    World()
    {
        ResetClientApp();
        QSystem::Instance()->Native = true;
        theClientApp.m_pDeviceManager = &logic.Device();
        theClientApp.m_pVideoPlayer = &logic.Video();
        theClientApp.m_pRecordManager = &logic.Record();
        theClientApp.m_pUserManager = &logic.User();
        theClientApp.m_pMessageNotification = &popup;
        theClientApp.m_pMainFrame = &mainWindow;
        theClientApp.m_pSosAlarmDlg = reinterpret_cast<SosAlarmDlg*>(&sosStandIn);
        keys = std::make_unique<KeyMemory>(folder.path());
        theClientApp.m_pKeyMemory = keys.get();
        previousAwake = DesktopServices::Install(&awake);
        previousDisk = DesktopServices::Install(&disk);
        QSystem::Instance()->strCurRecPath = Folder("Record");
        QSystem::Instance()->strCurCapPath = Folder("Capture");
        vtl::DPrintLog::instance()->SetCaptureSink([this](int, const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log += line + "\n";
        });

        logic.Device().AddChannel(Channel(kLobby, "SN-A", 1, "Lobby entrance"));
        auto vault = Channel(kVault, "SN-C", 1, "Vault");
        vault.iEncryptMode = 1;
        logic.Device().AddChannel(vault);
        auto garage = Channel(kGarage, "SN-T", 1, "Garage");
        garage.strDeviceAbility = "TCM";
        logic.Device().AddChannel(garage);
        auto shed = Channel(kShed, "SN-O", 1, "Shed");
        shed.bOnline = false;
        shed.strStatus = "offline";
        logic.Device().AddChannel(shed);

        // Pictures are read relative to the current folder: a folder of built resources may be
        // named for looking at the view (see the test that grabs it).
        const QString resources = qEnvironmentVariable("VESK_FILE_LIST_RESOURCES");
        if (!resources.isEmpty())
            QDir::setCurrent(resources);
        host = std::make_unique<QWidget>();
        host->resize(1000, 700);
        view = new PlayBackView(host.get());
        view->setGeometry(0, 0, 1000, 700);
        view->DateWidget()->SetDate(QDate(2026, 3, 29));
        host->show();
        const bool exposed = QTest::qWaitForWindowExposed(host.get());
        Q_UNUSED(exposed);
    }
    ~World()
    {
        host.reset();
        vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
        DesktopServices::Install(previousAwake);
        DesktopServices::Install(previousDisk);
        theClientApp.m_pKeyMemory = nullptr;
        keys.reset();
        ResetClientApp();
    }

    QString Folder(const QString& name) const
    {
        const QString path = sandbox.Root() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
    std::string Log()
    {
        std::lock_guard<std::mutex> lock(logMutex);
        return log;
    }

    // ---- requests and answers ----
    FakeCall LastCall(FakeManagerCore& core, const std::string& op) const
    {
        const auto calls = core.Calls(op);
        return calls.empty() ? FakeCall{} : calls.back();
    }
    int CloudQueries() { return logic.Record().Core().CallCount("QueryCloudRecord"); }
    FakeCall LastCloudQuery() { return LastCall(logic.Record().Core(), "QueryCloudRecord"); }
    std::vector<FakeCall> DeviceLists()
    {
        std::vector<FakeCall> lists;
        for (const FakeCall& call : logic.Device().Core().Calls("DeviceOperating"))
            if (call.args.rfind("LOCAL_RECORD_LIST|", 0) == 0)
                lists.push_back(call);
        return lists;
    }

    void AnswerCloud(int seq, int result, const std::vector<ZRLogic::CloudRecordInfo_t>& records)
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
    void AnswerLastCloud(const std::vector<ZRLogic::CloudRecordInfo_t>& records, int result = 0)
    {
        AnswerCloud(LastCloudQuery().seq, result, records);
    }
    void AnswerDevice(int seq, int result, const std::string& operation, const std::string& request,
                      const std::string& response)
    {
        auto event = std::make_unique<ZRLogic::DeviceManagerDeviceOperatingEvent>();
        event->iKind = ZRLogic::ZRLogicEvent::KIND_RESPONSE;
        event->iSeq = seq;
        event->iResult = result;
        event->strOperation = operation;
        event->strParams = request;
        event->strResult = response;
        logic.Device().Core().Deliver(std::move(event));
        logic.Device().Core().WaitDelivered();
        Deliver();
    }
    void AnswerLastDeviceList(const std::string& response, int result = 0)
    {
        const FakeCall call = DeviceLists().back();
        AnswerDevice(call.seq, result, "LOCAL_RECORD_LIST", "", response);
    }

    // ---- the media library's threads ----
    void FromMedia(const std::function<void(const FakeVideoPlayer::Callbacks&, void*)>& fire)
    {
        void* context = view->Engine();
        const auto all = logic.Video().RegisteredCallbacks();
        const auto it = all.find(context);
        QVERIFY2(it != all.end(), "the engine registered no callbacks");
        const FakeVideoPlayer::Callbacks callbacks = it->second;
        std::thread media([&] { fire(callbacks, context); });
        media.join();
        Deliver();
    }
    void DownloadState(int64_t record, int state)
    {
        FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.downloadState(record, state, ctx); });
    }
    void DownloadData(int64_t record, int bytes)
    {
        FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.downloadReceiveData(record, bytes, ctx); });
    }
    void PlayResult(int status)
    {
        FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.playerResult(200, status, ctx); });
    }
    void PlayBegan()
    {
        FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.playBegan(200, ctx); });
    }
    static void Deliver()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The channel chosen with its first page of cloud records shown.
    void ShowCloud(int64_t channel, const std::vector<ZRLogic::CloudRecordInfo_t>& records)
    {
        view->SelectChannel(channel);
        AnswerLastCloud(records);
    }
    VideoItem* Tile(const QString& key) const { return view->CloudTile(key); }

    SettingsSandbox sandbox;
    QTemporaryDir folder;
    FakeLogic logic;
    ManualClock clock{QDateTime(QDate(2026, 3, 29), QTime(10, 15, 30, 250)).toMSecsSinceEpoch()};
    PromptAnswerer prompts;
    NoticeSpy popup;
    MainWindowStandIn mainWindow;
    int sosStandIn = 0;
    desktop::KeepAwakeDouble awake;
    desktop::DiskSpaceDouble disk{qint64(100) << 30};
    desktop::KeepAwake* previousAwake = nullptr;
    desktop::DiskSpace* previousDisk = nullptr;
    std::unique_ptr<KeyMemory> keys;
    std::unique_ptr<QWidget> host;
    PlayBackView* view = nullptr;  // owned by host
    std::mutex logMutex;
    std::string log;
};

}  // namespace file_list_test
