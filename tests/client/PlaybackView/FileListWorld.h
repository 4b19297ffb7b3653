#pragma once
// The file list in its world (a PageWorld lending the device, video player, record and user
// managers, with the application object put back into its load state before and after, and the
// program around the page stood in for by an AppStandInWorld): channels in the fake device
// manager (one with an id above 32 bits), answers of the record and device managers delivered
// from the fakes' own threads, the view's player callbacks fired from a thread of their own, a
// hand-moved clock and the keep-awake and disk doubles. GUI thread, except the deliveries.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <memory>

#include "AppStandInWorld.h"
#include "Common/DesktopServices.h"
#include "DeviceManagerEvents.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "PageWorld.h"
#include "RecordManagerEvents.h"
#include "DiskSpaceDouble.h"
#include "KeepAwakeDouble.h"

namespace file_list_test {

// Channels: "SN-A" (an id above 32 bits), "SN-C" (custom key), "SN-T" ("TCM"), "SN-O" (offline).
constexpr int64_t kLobby = (int64_t(5) << 32) + 11;
constexpr int64_t kVault = 201;
constexpr int64_t kGarage = 301;
constexpr int64_t kShed = 501;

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

struct World : PageWorld, AppStandInWorld {
    World()
        : PageWorld(kDeviceManager | kVideoPlayer | kRecordManager | kUserManager, AppObject::kResetAround,
                    QDateTime(QDate(2026, 3, 29), QTime(10, 15, 30, 250)).toMSecsSinceEpoch())
    {
        previousAwake = DesktopServices::Install(&awake);
        previousDisk = DesktopServices::Install(&disk);
        QSystem::Instance()->strCurRecPath = Folder("Record");
        QSystem::Instance()->strCurCapPath = Folder("Capture");

        logic.Device().AddChannel(OnlineChannel(kLobby, "SN-A", 1, "Lobby entrance"));
        auto vault = OnlineChannel(kVault, "SN-C", 1, "Vault");
        vault.iEncryptMode = 1;
        logic.Device().AddChannel(vault);
        auto garage = OnlineChannel(kGarage, "SN-T", 1, "Garage");
        garage.strDeviceAbility = "TCM";
        logic.Device().AddChannel(garage);
        auto shed = OnlineChannel(kShed, "SN-O", 1, "Shed");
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
        Show(host.get());
    }
    ~World() override
    {
        host.reset();
        DesktopServices::Install(previousAwake);
        DesktopServices::Install(previousDisk);
    }

    void* MediaEngine() const override { return view->Engine(); }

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
        auto event = Response<ZRLogic::RecordManagerQueryCloudRecordEvent>(seq, result);
        event->vecRecord = records;
        Answer(logic.Record(), std::move(event));
    }
    void AnswerLastCloud(const std::vector<ZRLogic::CloudRecordInfo_t>& records, int result = 0)
    {
        AnswerCloud(LastCloudQuery().seq, result, records);
    }
    void AnswerDevice(int seq, int result, const std::string& operation, const std::string& request,
                      const std::string& response)
    {
        auto event = Response<ZRLogic::DeviceManagerDeviceOperatingEvent>(seq, result);
        event->strOperation = operation;
        event->strParams = request;
        event->strResult = response;
        Answer(logic.Device(), std::move(event));
    }
    void AnswerLastDeviceList(const std::string& response, int result = 0)
    {
        const FakeCall call = DeviceLists().back();
        AnswerDevice(call.seq, result, "LOCAL_RECORD_LIST", "", response);
    }

    // ---- the media library's threads ----
    void DownloadState(int64_t record, int state)
    {
        FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.downloadState(record, state, ctx); });
    }
    void DownloadData(int64_t record, int bytes)
    {
        FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.downloadReceiveData(record, bytes, ctx); });
    }
    void PlayResult(int status) { Result(200, status); }
    void PlayBegan() { Began(200); }

    // The channel chosen with its first page of cloud records shown.
    void ShowCloud(int64_t channel, const std::vector<ZRLogic::CloudRecordInfo_t>& records)
    {
        view->SelectChannel(channel);
        AnswerLastCloud(records);
    }
    VideoItem* Tile(const QString& key) const { return view->CloudTile(key); }

    desktop::KeepAwakeDouble awake;
    desktop::DiskSpaceDouble disk{qint64(100) << 30};
    desktop::KeepAwake* previousAwake = nullptr;
    desktop::DiskSpace* previousDisk = nullptr;
    std::unique_ptr<QWidget> host;
    PlayBackView* view = nullptr;  // owned by host
};

}  // namespace file_list_test
