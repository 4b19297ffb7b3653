#pragma once
// The playback page's time axis in its world (a PageWorld lending the device, video player,
// record and user managers, which puts the application object back into its load state at the
// end): channels in the fake device manager, answers to the page's record and device requests
// delivered from the managers' own threads, the page's player callbacks fired from a thread of
// their own, and a hand-set clock (a day in a zone with daylight saving time). GUI thread only,
// except the deliveries.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <memory>

#include "Common/AppClock.h"
#include "DeviceManagerEvents.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/Playback/PlaybackBottomBar.h"
#include "Monitor/Playback/PlaybackTimeAxis.h"
#include "PageWorld.h"
#include "RecordManagerEvents.h"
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

struct World : PageWorld {
    std::unique_ptr<PlaybackTimeAxis> page;

    World()
        : PageWorld(kDeviceManager | kVideoPlayer | kRecordManager | kUserManager, AppObject::kResetAtEnd,
                    QDateTime(Today(), QTime(12, 0)).toMSecsSinceEpoch())
    {
        // The account's capture and record folders, as a sign-in names them (the person's own).
        QSystem::Instance()->strCurCapPath = Folder(QStringLiteral("Capture"));
        QSystem::Instance()->strCurRecPath = Folder(QStringLiteral("Record"));
        logic.Device().AddChannel(OnlineChannel(kCam, "SN-A", 1, "Lobby entrance"));
        logic.Device().AddChannel(OnlineChannel(kOther, "SN-A", 2, "Back door"));
        auto offline = OnlineChannel(kOffline, "SN-O", 1, "Shed");
        offline.bOnline = false;
        offline.strStatus = "offline";
        offline.strLastOffLineTime = "20260101T080000Z";
        logic.Device().AddChannel(offline);

        page = std::make_unique<PlaybackTimeAxis>();
        page->resize(897, 728);
        Show(page.get());
    }
    ~World() override { page.reset(); }

    void* MediaEngine() const override { return page->Engine(); }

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

    // The record manager answers a cloud day request.
    void AnswerCloudDay(int seq, int64_t channel, const std::vector<ZRLogic::CloudRecordInfo_t>& records,
                        int result = 0)
    {
        auto e = Response<ZRLogic::RecordManagerQueryCloudRecordEvent>(seq, result);
        e->iChnlUID = channel;
        e->vecRecord = records;
        Answer(logic.Record(), std::move(e));
    }
    void AnswerCloudMonth(int seq, int64_t channel, const std::map<std::string, std::string>& bitmaps, int result = 0)
    {
        auto e = Response<ZRLogic::RecordManagerQueryCloudRecordBitmapEvent>(seq, result);
        e->iChnlUID = channel;
        e->mapBitmap = bitmaps;
        Answer(logic.Record(), std::move(e));
    }
    // The device answers a device operation (its JSON content), as the cloud passes it on.
    void AnswerDeviceOp(const FakeCall& call, const std::string& content, int result = 0)
    {
        const QStringList args = QString::fromStdString(call.args).split(QLatin1Char('|'));
        auto e = Response<ZRLogic::DeviceManagerDeviceOperatingEvent>(call.seq, result);
        e->strOperation = args.value(0).toStdString();
        e->strDeviceId = args.value(1).toStdString();
        e->strChannelId = args.value(2).toStdString();
        e->strParams = args.mid(3).join(QLatin1Char('|')).toStdString();
        e->strResult = content;
        Answer(logic.Device(), std::move(e));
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
};

}  // namespace playback_test
