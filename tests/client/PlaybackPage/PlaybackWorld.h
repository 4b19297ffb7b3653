#pragma once
// The playback page's time axis over the fake logic library: channels in the fake device
// manager, answers to the page's record and device requests delivered from the managers' own
// threads, the fake video player whose registered callbacks a test fires from a thread of its
// own, a hand-set clock (a day in a zone with daylight saving time), the prompt answerer and a
// remembered-key store in a temporary folder. GUI thread only, except the deliveries.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <thread>

#include "ClientAppReset.h"
#include "Common/AppClock.h"
#include "Common/KeyMemory/KeyMemory.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManagerEvents.h"
#include "FakeLogic.h"
#include "MainFrame/QGRTClientApp.h"
#include "ManualClock.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/Playback/PlaybackBottomBar.h"
#include "Monitor/Playback/PlaybackTimeAxis.h"
#include "PromptAnswerer.h"
#include "RecordManagerEvents.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "VideoWindow/QVideoWindow.h"

namespace playback_test {

// While it exists, with VESK_PLAYBACK_RESOURCES naming a folder of built resources, pictures
// are read from there and its style sheet is the application's, so that a grabbed picture
// shows the page as the program draws it. Without the variable it does nothing.
struct BuiltResources {
    BuiltResources()
    {
        const QString folder = qEnvironmentVariable("VESK_PLAYBACK_RESOURCES");
        if (folder.isEmpty())
            return;
        QDir::setCurrent(folder);
        QFile sheet(folder + QStringLiteral("/Skin/theme1/veskPro.qss"));
        if (sheet.open(QIODevice::ReadOnly)) {
            qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
            styled = true;
        }
    }
    ~BuiltResources()
    {
        if (styled)
            qApp->setStyleSheet(QString());
    }
    bool styled = false;
};

constexpr int64_t kCam = 101;      // "SN-A" channel 1, online
constexpr int64_t kOther = 102;    // "SN-A" channel 2, online
constexpr int64_t kOffline = 501;  // "SN-O" channel 1, offline
// The day the clock stands on (the last Sunday of March: 23 hours in Europe/Berlin).
inline QDate Today()
{
    return QDate(2026, 3, 29);
}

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

// "HH:mm:ss" of `day` as the record time text "yyyyMMddTHHmmss".
inline std::string At(const QDate& day, const char* time)
{
    return (day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("T") +
            QString::fromLatin1(time).remove(QLatin1Char(':')))
        .toStdString();
}

inline qint64 Seconds(const QDate& day, const char* time)
{
    return QDateTime(day, QTime::fromString(QString::fromLatin1(time), QStringLiteral("HH:mm:ss"))).toSecsSinceEpoch();
}

struct Span {
    const char* begin;
    const char* end;
};

inline std::vector<ZRLogic::CloudRecordInfo_t> CloudRecords(const QDate& day, const std::vector<Span>& spans,
                                                            int firstId = 1)
{
    std::vector<ZRLogic::CloudRecordInfo_t> records;
    int id = firstId;
    for (const Span& s : spans) {
        ZRLogic::CloudRecordInfo_t r;
        r.iRecordId = id;
        r.strRecordId = std::to_string(id);
        r.strRecordType = "1";
        r.strBeginTime = At(day, s.begin);
        r.strEndTime = At(day, s.end);
        r.strRecordPath = "path-" + std::to_string(id);
        records.push_back(r);
        ++id;
    }
    return records;
}

// `count` ten-minute cloud records from 00:00 on, ids from firstId.
inline std::vector<ZRLogic::CloudRecordInfo_t> ManyCloudRecords(const QDate& day, int count, int firstId)
{
    std::vector<ZRLogic::CloudRecordInfo_t> records;
    for (int i = 0; i < count; ++i) {
        const QDateTime begin = QDateTime(day, QTime(0, 0)).addSecs(600 * (firstId - 1 + i));
        ZRLogic::CloudRecordInfo_t r;
        r.iRecordId = firstId + i;
        r.strRecordId = std::to_string(firstId + i);
        r.strBeginTime = begin.toString(QStringLiteral("yyyyMMddTHHmmss")).toStdString();
        r.strEndTime = begin.addSecs(599).toString(QStringLiteral("yyyyMMddTHHmmss")).toStdString();
        records.push_back(r);
    }
    return records;
}

struct World {
    ManualClock clock{QDateTime(Today(), QTime(12, 0)).toMSecsSinceEpoch()};
    SettingsSandbox sandbox;
    mutable FakeLogic logic;  // read by const helpers
    PromptAnswerer prompts;
    QTemporaryDir folder;
    std::unique_ptr<KeyMemory> keys;
    std::unique_ptr<PlaybackTimeAxis> page;

    World()
    {
        QSystem::Instance()->Native = true;
        theClientApp.m_pDeviceManager = &logic.Device();
        theClientApp.m_pVideoPlayer = &logic.Video();
        theClientApp.m_pRecordManager = &logic.Record();
        theClientApp.m_pUserManager = &logic.User();
        keys = std::make_unique<KeyMemory>(folder.path());
        theClientApp.m_pKeyMemory = keys.get();
        logic.Device().AddChannel(Channel(kCam, "SN-A", 1, "Lobby entrance"));
        logic.Device().AddChannel(Channel(kOther, "SN-A", 2, "Back door"));
        auto offline = Channel(kOffline, "SN-O", 1, "Shed");
        offline.bOnline = false;
        offline.strStatus = "offline";
        offline.strLastOffLineTime = "20260101T080000Z";
        logic.Device().AddChannel(offline);

        page = std::make_unique<PlaybackTimeAxis>();
        page->resize(897, 728);
        page->show();
        const bool exposed = QTest::qWaitForWindowExposed(page.get());
        Q_UNUSED(exposed);
    }
    ~World()
    {
        page.reset();
        theClientApp.m_pKeyMemory = nullptr;
        keys.reset();
        ResetClientApp();
    }

    QVideoWindow* Video(int mode = 0) const { return page->VideoWindow(mode); }
    PlaybackBottomBar* Bar(int mode = 0) const { return page->BottomBar(mode); }
    int State(int window, int mode = 0) const { return Video(mode)->GetVideoState(window); }
    PlaybackWndInfo_t Record(int window, int mode = 0) const { return page->WindowRecord(mode, window); }
    void Select(int window, int mode = 0) { Video(mode)->SetSelectedWnd(window); }

    // The fake player's calls of an operation, as "a|b|c" texts.
    QStringList Calls(const std::string& op) const
    {
        QStringList out;
        for (const FakeCall& c : logic.Video().Core().Calls(op))
            out << QString::fromStdString(c.args);
        return out;
    }
    // Field `index` of the last call of `op` (empty when there is none).
    QString LastArg(const std::string& op, int index) const
    {
        const QStringList calls = Calls(op);
        return calls.isEmpty() ? QString() : calls.back().split(QLatin1Char('|')).value(index);
    }
    // The cloud start of the last StartCloudPlayBack: record id and offset.
    QString LastCloudRecord() const { return LastArg("StartCloudPlayBack", 2); }
    int LastCloudOffset() const { return LastArg("StartCloudPlayBack", 7).toInt(); }
    int LastDeviceOffset() const { return LastArg("PlayDevRecordStream", 6).toInt(); }
    int LastDeviceBegin() const { return LastArg("PlayDevRecordStream", 4).toInt(); }

    // Sequence numbers of the record manager's calls of `op`.
    std::vector<int> RecordSeqs(const std::string& op) const
    {
        std::vector<int> seqs;
        for (const FakeCall& c : logic.Record().Core().Calls(op))
            seqs.push_back(c.seq);
        return seqs;
    }
    int LastRecordSeq(const std::string& op) const
    {
        const auto seqs = RecordSeqs(op);
        return seqs.empty() ? -1 : seqs.back();
    }
    // Device operations of a name: their sequence numbers and parameter texts.
    std::vector<FakeCall> DeviceOps(const std::string& name) const
    {
        std::vector<FakeCall> out;
        for (const FakeCall& c : logic.Device().Core().Calls("DeviceOperating"))
            if (c.args.rfind(name + "|", 0) == 0)
                out.push_back(c);
        return out;
    }

    static void Deliver()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The record manager answers a cloud day request.
    void AnswerCloudDay(int seq, int64_t channel, const std::vector<ZRLogic::CloudRecordInfo_t>& records,
                        int result = 0)
    {
        auto e = std::make_unique<ZRLogic::RecordManagerQueryCloudRecordEvent>();
        e->iKind = 1;
        e->iSeq = seq;
        e->iResult = result;
        e->iChnlUID = channel;
        e->vecRecord = records;
        logic.Record().Core().Deliver(std::move(e));
        logic.Record().Core().WaitDelivered();
        Deliver();
    }
    void AnswerCloudMonth(int seq, int64_t channel, const std::map<std::string, std::string>& bitmaps, int result = 0)
    {
        auto e = std::make_unique<ZRLogic::RecordManagerQueryCloudRecordBitmapEvent>();
        e->iKind = 1;
        e->iSeq = seq;
        e->iResult = result;
        e->iChnlUID = channel;
        e->mapBitmap = bitmaps;
        logic.Record().Core().Deliver(std::move(e));
        logic.Record().Core().WaitDelivered();
        Deliver();
    }
    // The device answers a device operation (its JSON content), as the cloud passes it on.
    void AnswerDeviceOp(const FakeCall& call, const std::string& content, int result = 0)
    {
        const QStringList args = QString::fromStdString(call.args).split(QLatin1Char('|'));
        auto e = std::make_unique<ZRLogic::DeviceManagerDeviceOperatingEvent>();
        e->iKind = 1;
        e->iSeq = call.seq;
        e->iResult = result;
        e->strOperation = args.value(0).toStdString();
        e->strDeviceId = args.value(1).toStdString();
        e->strChannelId = args.value(2).toStdString();
        e->strParams = args.mid(3).join(QLatin1Char('|')).toStdString();
        e->strResult = content;
        logic.Device().Core().Deliver(std::move(e));
        logic.Device().Core().WaitDelivered();
        Deliver();
    }

    // Drops a channel on the selected window of the current mode, as the tree's drag does.
    void Drop(int64_t channel)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint64(channel);
        page->OnAcceptDropEvent(bytes, 8);
    }
    // A cloud channel dropped on window `w` whose day answers `records`.
    void ShowCloud(int w, int64_t channel, const std::vector<ZRLogic::CloudRecordInfo_t>& records)
    {
        Select(w);
        Drop(channel);
        AnswerCloudDay(LastRecordSeq("QueryCloudRecord"), channel, records);
    }

    // The engine's registered callbacks run on a thread of their own; the queued reports then
    // reach the page.
    void FromMedia(const std::function<void(const FakeVideoPlayer::Callbacks&, void*)>& fire)
    {
        void* context = page->Engine();
        const auto all = logic.Video().RegisteredCallbacks();
        const auto it = all.find(context);
        QVERIFY2(it != all.end(), "the engine registered no callbacks");
        const FakeVideoPlayer::Callbacks callbacks = it->second;
        std::thread media([&] { fire(callbacks, context); });
        media.join();
        Deliver();
    }
    void Began(int id)
    {
        FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.playBegan(id, ctx); });
    }
    void Finished(int id)
    {
        FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.playFinished(id, ctx); });
    }
    void Result(int id, int result)
    {
        FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.playerResult(id, result, ctx); });
    }
};

}  // namespace playback_test
