// The record-play engine over the fake logic: callbacks filtered by play id and delivered from
// a thread of their own, the traffic report, sound hand-over, file names, the record span
// (start offsets, seek clamping, reported positions as seconds since 1970), the refused ids and
// unknown channels, and that no secret reaches the log.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>
#include <thread>

#include "AppStandInWorld.h"
#include "ClientAppReset.h"
#include "Common/TonePreview.h"
#include "FakeLogic.h"
#include "MainFrame/QGRTClientApp.h"
#include "ManualClock.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "vtl/DPrintLog.h"

namespace {

const char* const kKey = "Secret-Key-4711";
const char* const kPassword = "Pass-Word-0815";
// The unique id that init registers for device "SN1", channel 1. Starts name the device and
// channel, and the engine has to look this id up; failedStartsKeepStateButFillRecord checks that
// it lands in the window record.
constexpr int64_t kChannel = 7001;

// Runs `work` on a thread of its own, as the media SDK calls the engine.
void OnSdkThread(const std::function<void()>& work) {
    std::thread t(work);
    // Joining at once keeps the locals that `work` captures by reference alive, and lets the test
    // read the answers written by the thread without a lock.
    t.join();
}

// Tone players that count their plays.
struct ToneCounter {
    int plays = 0;
    TonePreview::Maker previous;
    ToneCounter() {
        // Install hands back the maker it replaces, which is kept for the destructor. The lambda
        // and the players it makes point at this counter, so it has to outlive them.
        previous = TonePreview::Install([this](const QString& file, QObject* parent) -> TonePreview* {
            return new Counting(file, parent, this);
        });
    }
    ~ToneCounter() { TonePreview::Install(previous); }
    class Counting : public TonePreview {
    public:
        Counting(const QString& file, QObject* parent, ToneCounter* counter)
            : TonePreview(file, parent), m_c(counter) {}
        void Play() override { ++m_c->plays; }

    private:
        ToneCounter* m_c;
    };
};

// Every log line while it exists.
struct LogLines {
    // Guards `lines`, since the sink can run on whichever thread logs. Tests take it too before
    // they read the lines.
    std::mutex mutex;
    QStringList lines;
    int previousLevel;
    // The old level is read in the initializer list, before the body overwrites it, so that the
    // destructor can restore it.
    LogLines() : previousLevel(vtl::DPrintLog::instance()->GetLevel()) {
        vtl::DPrintLog::instance()->SetLevel(0);
        vtl::DPrintLog::instance()->SetCaptureSink([this](int, const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines << QString::fromStdString(line);
        });
    }
    ~LogLines() {
        // The sink captures this object, so it is taken out before the members it writes to are
        // destroyed.
        vtl::DPrintLog::instance()->SetCaptureSink({});
        vtl::DPrintLog::instance()->SetLevel(previousLevel);
    }
};

}  // namespace

// Qt Test runs init and cleanup around each test, and around each row where a slot has a companion
// ending in _data. Every row therefore starts with a new sandbox, new fakes and a reset app, and
// makes its own engine.
class PlayBackFunctionTest : public QObject {
    Q_OBJECT

private:
    SettingsSandbox* m_sandbox = nullptr;
    FakeLogic* m_logic = nullptr;

    FakeVideoPlayer& Video() { return m_logic->Video(); }
    // The engine registers itself as the callback context, so its address is the key here. Tests
    // call the returned functions themselves, in place of the player, and pass the same address
    // back as the last argument.
    FakeVideoPlayer::Callbacks CallbacksOf(PlayBackFunction* engine) {
        return Video().RegisteredCallbacks()[engine];
    }
    // The arguments of the last call of `op`.
    QString LastArgs(const std::string& op) {
        auto calls = Video().Core().Calls(op);
        return calls.empty() ? QString() : QString::fromStdString(calls.back().args);
    }
    // Starts a device play by time with everything fixed but the id, the times and the offset. The
    // record's begin and end travel with the call, so no SetRecordSpan is needed; the offset shows
    // up as field 6 of the recorded arguments.
    int StartDeviceTime(PlayBackFunction& engine, int id, int64_t begin, int64_t end, int offset) {
        return engine.PlayDevRecordStream(id, "SN1", 1, 0, begin, end, offset, 1, kKey, "admin", kPassword, 0,
                                          nullptr);
    }
    // Starts a cloud play. Unlike the device start it is given no begin or end, so tests that
    // depend on the record's span call SetRecordSpan first. The offset is field 7 of the recorded
    // arguments.
    int StartCloud(PlayBackFunction& engine, int id, int offset) {
        return engine.StartCloudPlayBack(id, "SN1", 42, 1, "rid-42", "", 5, offset, 1, 1, kKey, 30, "admin",
                                         kPassword, nullptr, 1, false);
    }

private slots:
    // The app's pointers are set to the fakes before a test makes its engine, because the engine
    // registers its callbacks with the player when it is constructed.
    void init() {
        ResetClientApp();
        m_sandbox = new SettingsSandbox();
        m_logic = new FakeLogic();
        theClientApp.m_pVideoPlayer = &m_logic->Video();
        theClientApp.m_pDeviceManager = &m_logic->Device();
        theClientApp.m_pUserManager = &m_logic->User();
        ZRLogic::ChannelInfo_t channel;
        channel.iUniqueID = kChannel;
        channel.strDeviceId = "SN1";
        channel.iChannelId = 1;
        // Without this entry "SN1" would be an unknown channel, and starts would be refused as in
        // unknownChannelStopsThePlay.
        m_logic->Device().AddChannel(channel);
    }

    // Takes things down in the reverse order of init: the app is reset while the fakes it was
    // pointed at still exist, and the sandbox goes last.
    void cleanup() {
        ResetClientApp();
        delete m_logic;
        m_logic = nullptr;
        delete m_sandbox;
        m_sandbox = nullptr;
    }

    // Scans a range wider than the served ids, so an id accepted by mistake fails the test as
    // surely as a missing one. Served are three blocks of four, 100 to 103, 150 to 153 and 350 to
    // 353, and the single ids 200 and 250; 99, 104 and 249 are refused.
    void servedIds() {
        QList<int> served;
        for (int id = -5; id < 1000; ++id) {
            if (PlayBackFunction::IsPlaybackId(id))
                served << id;
        }
        QCOMPARE(served, (QList<int>{100, 101, 102, 103, 150, 151, 152, 153, 200, 250, 350, 351, 352, 353}));
    }

    // Id 99 lies just below the first served id and 353 is the last one, so the rows cover both
    // edges of the filter.
    void callbacksByPlayId_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("emitted");
        QTest::newRow("live window 24") << 24 << false;
        QTest::newRow("99") << 99 << false;
        QTest::newRow("time axis 100") << 100 << true;
        QTest::newRow("unused 250") << 250 << true;
        QTest::newRow("unused 353") << 353 << true;
    }
    // Fires each play callback once from a foreign thread and compares its answer with the signal
    // it should cause. QSignalSpy connects directly, so a signal emitted on that thread is already
    // counted when OnSdkThread returns, without an event loop.
    void callbacksByPlayId() {
        QFETCH(int, id);
        QFETCH(bool, emitted);
        PlayBackFunction engine;
        FakeVideoPlayer::Callbacks cb = CallbacksOf(&engine);
        QVERIFY(cb.playerResult && cb.resolutionChanged && cb.receiveData && cb.playerTime && cb.fileTime &&
                cb.playBegan && cb.playFinished && cb.downloadReceiveData && cb.downloadState);
        // The engine leaves these two callbacks unset.
        QVERIFY(!cb.ivsInfo && !cb.talkResult);
        QSignalSpy result(&engine, &PlayBackFunction::SignalPlayResult);
        QSignalSpy size(&engine, &PlayBackFunction::SignalSolutionChanged);
        QSignalSpy data(&engine, &PlayBackFunction::SignalReceiveData);
        QSignalSpy time(&engine, &PlayBackFunction::SignalPlayerTime);
        QSignalSpy fileTime(&engine, &PlayBackFunction::SignalFileTime);
        QSignalSpy began(&engine, &PlayBackFunction::SignalPlayBegan);
        QSignalSpy finished(&engine, &PlayBackFunction::SignalPlayFinished);
        QVector<int> answers;
        OnSdkThread([&] {
            // The last call repeats playBegan without a context. It has to answer -1 even for a
            // served id and emit nothing, which is why the playBegan spy still expects one signal
            // and not two.
            answers << cb.playerResult(id, 7, &engine) << cb.resolutionChanged(id, 640, 360, &engine)
                    << cb.receiveData(id, 1000, &engine) << cb.playerTime(id, 5, &engine)
                    << cb.fileTime(id, 1, 2, &engine) << cb.playBegan(id, &engine)
                    << cb.playFinished(id, &engine) << cb.playBegan(id, nullptr);
        });
        // A callback answers 0 when its id is served and -1 when it is filtered out.
        const int expected = emitted ? 0 : -1;
        QCOMPARE(answers,
                 (QVector<int>{expected, expected, expected, expected, expected, expected, expected, -1}));
        const int count = emitted ? 1 : 0;
        for (QSignalSpy* spy : {&result, &size, &data, &time, &fileTime, &began, &finished})
            QCOMPARE(spy->count(), count);
        if (emitted) {
            QCOMPARE(result.at(0), (QVariantList{id, 7}));
            QCOMPARE(size.at(0), (QVariantList{id, 640, 360}));
        }
    }

    // Download callbacks carry a record id and not a play id, so the play id filter must not apply
    // to them. A missing context is still answered with -1.
    void downloadCallbacksCarryRecordIds() {
        PlayBackFunction engine;
        FakeVideoPlayer::Callbacks cb = CallbacksOf(&engine);
        QSignalSpy data(&engine, &PlayBackFunction::SignalDownloadCloudRecordData);
        QSignalSpy state(&engine, &PlayBackFunction::SignalDownloadCloudRecordState);
        // Larger than 32 bits can hold (4294967295 at most), so an id narrowed to int on its way
        // to the signal would no longer compare equal.
        const int64_t record = 9000000000LL;
        int a = 0, b = 0, c = 0;
        OnSdkThread([&] {
            a = cb.downloadReceiveData(record, 4096, &engine);
            b = cb.downloadState(record, 2, &engine);
            c = cb.downloadState(record, 2, nullptr);
        });
        QCOMPARE((QVector<int>{a, b, c}), (QVector<int>{0, 0, -1}));
        QCOMPARE(data.count(), 1);
        QCOMPARE(data.at(0).at(0).value<int64_t>(), record);
        QCOMPARE(state.at(0).at(1).toInt(), 2);
    }

    // The registration has to be gone once the engine is deleted, or the player could call back
    // into freed memory.
    void destructorRemovesCallbacksFirst() {
        auto* engine = new PlayBackFunction();
        void* context = engine;
        QVERIFY(Video().RegisteredCallbacks().count(context));
        delete engine;
        QVERIFY(!Video().RegisteredCallbacks().count(context));
    }

    // A device play reports its traffic once; a play without a first picture reports span 0;
    // cloud plays are never reported.
    void trafficReportOnce() {
        // Time moves only by Advance, which makes the reported spans exact: 1500 ms pass from the
        // start to the first picture and 4000 ms from there to the stop.
        ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 0)).toMSecsSinceEpoch());
        Video().Core().SetAnswer("ResetDisplayRegion", 0);  // a direct link
        PlayBackFunction engine;
        FakeVideoPlayer::Callbacks cb = CallbacksOf(&engine);
        const int64_t begin = QDateTime(QDate(2026, 3, 2), QTime(8, 0)).toSecsSinceEpoch();
        QCOMPARE(StartDeviceTime(engine, 150, begin, begin + 1200, 0), 0);
        clock.Advance(1500);
        OnSdkThread([&] {
            cb.playBegan(150, &engine);
            // Three times 1048576 bytes, which the report gives as flow=3.
            cb.receiveData(150, 3 * 1048576, &engine);
        });
        PlaybackWndInfo_t info;
        // Polls with the event loop running until the window record shows both callbacks. Waiting
        // here, before the clock moves again, settles the first picture at 1500 ms; taken later,
        // it would shorten the reported 4000.
        QTRY_VERIFY((engine.GetWndInfo(150, info),
                     info.iPlayState == PlaybackWndInfo_t::kPlaying && info.dFlowMB > 2.9));
        clock.Advance(4000);
        QCOMPARE(engine.Stop(150), 0);
        // Stopping a stopped window still answers 0 but must not add a second report.
        QCOMPARE(engine.Stop(150), 0);
        // Played again on the same record without a reset: not reported again.
        QCOMPARE(StartDeviceTime(engine, 150, begin, begin + 1200, 0), 0);
        QCOMPARE(engine.Stop(150), 0);
        // Another window, no picture.
        QCOMPARE(StartDeviceTime(engine, 151, begin, begin + 1200, 0), 0);
        clock.Advance(2000);
        QCOMPARE(engine.StopKeepLastFrame(151), 0);
        // A cloud play.
        QCOMPARE(StartCloud(engine, 100, 0), 0);
        QCOMPARE(engine.Stop(100), 0);

        const auto reports = m_logic->User().Reports();
        // Five stops leave two reports: the first stop of window 150 and the one of window 151.
        // The repeated stop, the replay of the same record and the cloud play add none.
        QCOMPARE(int(reports.size()), 2);
        QCOMPARE(QString::fromStdString(reports[0].strName), QStringLiteral("lpm-flow"));
        QCOMPARE(QString::fromStdString(reports[0].strExtra1),
                 QStringLiteral(
                     "deviceId=SN1&channelId=1&operType=p2pRecord&timeSpan=4000&flow=3&streamType=rtsp"));
        // The report's begin and end cover the whole play, 1500 + 4000 = 5500 ms, while timeSpan
        // counts from the first picture and so is 4000.
        QCOMPARE(reports[0].lEndTime - reports[0].lBeginTime, int64_t(5500));
        // Window 151 ran for 2000 ms, but playBegan was not fired for it, so its span stays 0.
        QVERIFY(QString::fromStdString(reports[1].strExtra1).contains(QStringLiteral("&timeSpan=0&flow=0&")));
        PlaybackWndInfo_t stopped;
        engine.GetWndInfo(150, stopped);
        QCOMPARE(stopped.iPlayState, PlaybackWndInfo_t::kStopped);
    }

    // One id at a time holds the sound. Opening it for another id closes the holder first, and -1
    // from AudioPlayId means that nobody holds it.
    void soundMovesBetweenIds() {
        PlayBackFunction engine;
        QCOMPARE(engine.CloseCurrentAudio(), -1);
        QCOMPARE(engine.OpenAudio(100), 0);
        Video().Core().Calls();
        // Marks the end of the call list so that the loop below collects just what the second
        // OpenAudio causes.
        const size_t before = Video().Core().Calls().size();
        QCOMPARE(engine.OpenAudio(101), 0);
        auto calls = Video().Core().Calls();
        QStringList after;
        for (size_t i = before; i < calls.size(); ++i)
            after << QString::fromStdString(calls[i].op + "(" + calls[i].args + ")");
        QCOMPARE(after, (QStringList{"CloseAudio(100)", "OpenAudio(101)"}));
        QCOMPARE(engine.AudioPlayId(), 101);
        // Id 100 lost the sound to 101, so closing it is refused without asking the player; the
        // CloseAudio count stays at the one call made by the hand-over.
        QCOMPARE(engine.CloseAudio(100), -1);
        QCOMPARE(Video().Core().CallCount("CloseAudio"), 1);
        QCOMPARE(engine.CloseAudio(101), 0);
        QCOMPARE(engine.AudioPlayId(), -1);
    }

    // A name is 'L' followed by the local date and time down to milliseconds: 2024-03-02
    // 09:05:03.007 gives L20240302090503007. The clock stands still, so the expected names are
    // exact.
    void namesFromOneMoment() {
        ToneCounter tones;
        ManualClock clock(QDateTime(QDate(2024, 3, 2), QTime(9, 5, 3, 7)).toMSecsSinceEpoch());
        QSystem::Instance()->strCurCapPath = m_sandbox->Root() + "/cap";
        QSystem::Instance()->strCurRecPath = m_sandbox->Root() + "/rec";
        PlayBackFunction engine;
        QCOMPARE(engine.Capture(200), 0);
        QCOMPARE(LastArgs("SnapPic"),
                 QStringLiteral("200|") + m_sandbox->Root() + "/cap/L20240302090503007.jpg");
        QCOMPARE(tones.plays, 1);
        QCOMPARE(engine.StartRecord(200), 0);
        // Starting a recording also takes a snapshot, the cover, into the record folder under the
        // same name as the video.
        QCOMPARE(LastArgs("SnapPic"),
                 QStringLiteral("200|") + m_sandbox->Root() + "/rec/L20240302090503007.jpg");
        QCOMPARE(LastArgs("StartRecord"),
                 QStringLiteral("200|") + m_sandbox->Root() + "/rec/L20240302090503007.mp4");
        PlaybackWndInfo_t info;
        engine.GetWndInfo(200, info);
        QVERIFY(info.bRecording);
        QCOMPARE(engine.StopRecord(200), 0);
        engine.GetWndInfo(200, info);
        QVERIFY(!info.bRecording);
        // A failed snapshot: no sound.
        Video().Core().SetAnswer("SnapPic", 5);
        // The player's own error code is handed through to the caller.
        QCOMPARE(engine.Capture(200), 5);
        // Still the one play from the first capture: neither the cover of the recording nor the
        // failed snapshot made a sound.
        QCOMPARE(tones.plays, 1);
        // Names follow the local time, also on the day the clocks go forward.
        QCOMPARE(PlayBackFunction::CaptureFileName(QDateTime(QDate(2026, 3, 29), QTime(3, 0, 0, 1)),
                                                   QStringLiteral("mp4")),
                 QStringLiteral("L20260329030000001.mp4"));
    }

    // Another program's links under the names of this millisecond take them as files do: the
    // snapshot, the cover and the video go to the next free name. A file the player could not
    // write is said to the person (a full disk as the downloads say it), never "Capture success."
    // nor a recording, and once in the log.
    void linksAndFileFailures() {
        AppStandInWorld app;
        ToneCounter tones;
        ManualClock clock(QDateTime(QDate(2024, 3, 2), QTime(9, 5, 3, 7)).toMSecsSinceEpoch());
        const QString cap = m_sandbox->Root() + "/cap";
        const QString rec = m_sandbox->Root() + "/rec";
        QVERIFY(QDir().mkpath(cap) && QDir().mkpath(rec));
        QSystem::Instance()->strCurCapPath = cap;
        QSystem::Instance()->strCurRecPath = rec;
        // Nothing here creates the links' targets. A check that follows links would call these
        // names free, so the engine has to look at the link itself.
        QVERIFY(QFile::link(m_sandbox->Root() + "/made.jpg", cap + "/L20240302090503007.jpg"));
        QVERIFY(QFile::link(m_sandbox->Root() + "/made.mp4", rec + "/L20240302090503007.mp4"));
        PlayBackFunction engine;
        QCOMPARE(engine.Capture(200), 0);
        QCOMPARE(LastArgs("SnapPic"), QStringLiteral("200|") + cap + "/L20240302090503007_2.jpg");
        QCOMPARE(engine.StartRecord(200), 0);
        // In the record folder only the .mp4 name is taken, yet the cover moves to _2 as well,
        // because cover and video share one name that must be free for both.
        QCOMPARE(LastArgs("SnapPic"), QStringLiteral("200|") + rec + "/L20240302090503007_2.jpg");
        QCOMPARE(LastArgs("StartRecord"), QStringLiteral("200|") + rec + "/L20240302090503007_2.mp4");
        QCOMPARE(engine.StopRecord(200), 0);
        // Drops the notices of the successful calls so that each case below can expect exactly
        // one.
        app.popup.notices.clear();

        const QString full = QStringLiteral("The disk is insufficient, you need to free space!");
        const QString capture = QStringLiteral("Capture failed: the picture could not be saved in the capture folder.");
        const QString record = QStringLiteral("Record failed: the video could not be saved in the record folder.");
        // One failing call: which operation is asked for, what the player answers to the snapshot
        // and to the recording, and the notice the person should see.
        struct Case {
            bool capture;
            int snapAnswer;
            int recordAnswer;
            QString notice;
        };
        // -2 leads to the full-disk notice for both operations, -3 to the one naming the folder. A
        // recording can fail at its cover or at the video itself, and the notice is the same for
        // both.
        const std::vector<Case> cases = {
            {true, -2, 0, full},  {true, -3, 0, capture}, {false, -2, 0, full},
            {false, -3, 0, record}, {false, 0, -2, full}, {false, 0, -3, record},
        };
        for (const Case& c : cases) {
            // The log so far. Cutting this length off the later log leaves the lines of this case
            // alone, in which "not written" has to occur once.
            const std::string log = app.Log();
            // Both answers are set in every round, because an answer left from the previous case
            // would otherwise still apply.
            Video().Core().SetAnswer("SnapPic", c.snapAnswer);
            Video().Core().SetAnswer("StartRecord", c.recordAnswer);
            const int result = c.capture ? engine.Capture(250) : engine.StartRecord(250);
            // The snapshot comes first, so its failure decides the result; the recording's answer
            // counts only when the snapshot gave 0.
            QCOMPARE(result, c.snapAnswer != 0 ? c.snapAnswer : c.recordAnswer);
            PlaybackWndInfo_t info;
            engine.GetWndInfo(250, info);
            QVERIFY(!info.bRecording);
            QCOMPARE(app.popup.notices.size(), size_t{1});
            QCOMPARE(app.popup.notices[0].iMsgKind, 0);
            QCOMPARE(app.popup.notices[0].strText, c.notice);
            app.popup.notices.clear();
            QCOMPARE(QString::fromStdString(app.Log().substr(log.size())).count(QStringLiteral("not written")), 1);
        }
        QCOMPARE(tones.plays, 1);  // the first capture's only
    }

    // The account's capture or record folder where another user planted a link to a folder of
    // theirs, or a folder of their own, or where it cannot be made (a folder above it missing):
    // the player is asked for nothing, the folder it leads to stays empty, and the person is told
    // the snapshot was NOT saved (the recording NOT started) with the reason naming the folder.
    // Just inside: the person's own folder is taken.
    void plantedAccountFolderIsNeverWrittenThrough_data() {
        QTest::addColumn<bool>("capture");
        QTest::addColumn<QString>("planted");
        for (const bool capture : {true, false}) {
            const char* what = capture ? "snapshot" : "recording";
            QTest::addRow("%s, another user's link", what) << capture << "their-link";
            QTest::addRow("%s, another user's folder", what) << capture << "their-folder";
            QTest::addRow("%s, below a missing folder", what) << capture << "missing-above";
            QTest::addRow("%s, the person's own folder", what) << capture << "own";
        }
    }
    void plantedAccountFolderIsNeverWrittenThrough() {
        QFETCH(bool, capture);
        QFETCH(QString, planted);
        constexpr uid_t kOther = 65534;
        // Giving files to another user needs root, so just the two "their" rows are skipped for
        // ordinary users; the other rows run for everyone.
        if (planted.startsWith(QLatin1String("their")) && ::geteuid() != 0)
            QSKIP("another user's folder or link can be made only by root");
        AppStandInWorld app;
        const QString victim = m_sandbox->Root() + "/victim";
        QVERIFY(QDir().mkpath(victim));
        // Only the parent folder is made here. In the "own" row the account folder itself does not
        // exist yet when the engine is asked to write into it.
        QString account = m_sandbox->Root() + "/Shared/H";
        QVERIFY(QDir().mkpath(m_sandbox->Root() + "/Shared"));
        const QByteArray name = QFile::encodeName(account);
        if (planted == "their-link") {
            QCOMPARE(::chown(QFile::encodeName(victim).constData(), kOther, kOther), 0);
            QCOMPARE(::symlink(QFile::encodeName(victim).constData(), name.constData()), 0);
            // lchown changes the owner of the link itself, where chown would follow it to the
            // folder behind it.
            QCOMPARE(::lchown(name.constData(), kOther, kOther), 0);
        } else if (planted == "their-folder") {
            QCOMPARE(::mkdir(name.constData(), 0777), 0);
            QCOMPARE(::chown(name.constData(), kOther, kOther), 0);
        } else if (planted == "missing-above") {
            // "Unplugged" is not created, so the folder above the account's is missing.
            account = m_sandbox->Root() + "/Unplugged/H";
        }
        (capture ? QSystem::Instance()->strCurCapPath : QSystem::Instance()->strCurRecPath) = account;
        PlayBackFunction engine;
        const int snaps = Video().Core().CallCount("SnapPic");
        const int result = capture ? engine.Capture(200) : engine.StartRecord(200);
        // Hidden and system entries are included so that a dot file or a broken link left in the
        // folder would be noticed too.
        const QDir::Filters every = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QVERIFY(QDir(victim).isEmpty(every));
        if (planted == "own") {
            QCOMPARE(result, 0);
            // One more snapshot is right for a recording as well, since it begins with its cover.
            QCOMPARE(Video().Core().CallCount("SnapPic"), snaps + 1);
            if (!capture)
                QCOMPARE(engine.StopRecord(200), 0);
            return;
        }
        QVERIFY(result != 0);
        QCOMPARE(Video().Core().CallCount("SnapPic"), snaps);
        QCOMPARE(Video().Core().CallCount("StartRecord"), 0);
        PlaybackWndInfo_t info;
        engine.GetWndInfo(200, info);
        QVERIFY(!info.bRecording);
        QCOMPARE(app.popup.notices.size(), size_t{1});
        const QString text = app.popup.notices[0].strText;
        QVERIFY2(text.startsWith(capture ? QStringLiteral("The snapshot was NOT saved: its folder is not yours alone")
                                         : QStringLiteral("The recording was NOT started: its folder is not yours")),
                 qPrintable(text));
        QVERIFY2(text.contains(account), qPrintable(text));
        // A refused folder must not bring its missing parent into being either.
        QVERIFY(!QFileInfo::exists(m_sandbox->Root() + "/Unplugged"));
    }

    // Every kind of start reports its positions as seconds since 1970 from the record's begin.
    void reportedTimeByPlayType_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("id");
        QTest::addColumn<qint64>("begin");
        QTest::addColumn<int>("reported");
        QTest::addColumn<qint64>("expected");
        // The 1200 s record starts ten minutes before 02:00, so where the clocks go forward at
        // that hour it runs across the change. Arithmetic on local times would be 3600 s off;
        // adding to seconds since 1970 gives day + 1199 as it should.
        const qint64 day =
            QDateTime(QDate(2026, 3, 29), QTime(1, 50)).toSecsSinceEpoch();  // before the DST step
        QTest::newRow("cloud at start") << "cloud" << 100 << day << 0 << day;
        QTest::newRow("cloud 600 s in") << "cloud" << 101 << day << 600 << day + 600;
        // Begin and sum both exceed 2147483647, so a 32-bit value anywhere on the way would break
        // this row.
        QTest::newRow("cloud past 2038")
            << "cloud" << 200 << qint64(5000000000LL) << 600 << qint64(5000000600LL);
        QTest::newRow("device by time") << "dev-time" << 150 << day << 1199 << day + 1199;
        QTest::newRow("device record") << "dev-record" << 350 << day << 30 << day + 30;
        QTest::newRow("device file") << "dev-file" << 200 << day << 61 << day + 61;
    }
    void reportedTimeByPlayType() {
        QFETCH(QString, type);
        QFETCH(int, id);
        QFETCH(qint64, begin);
        QFETCH(int, reported);
        QFETCH(qint64, expected);
        PlayBackFunction engine;
        FakeVideoPlayer::Callbacks cb = CallbacksOf(&engine);
        const qint64 end = begin + 1200;
        int started = -1;
        if (type == "cloud") {
            // The cloud start carries no times, so the span has to be known before it; the start
            // by file below depends on it in the same way.
            engine.SetRecordSpan(id, begin, end);
            started = StartCloud(engine, id, 0);
        } else if (type == "dev-time") {
            engine.SetRecordSpan(id, 0, 0);  // the start's own times count
            started = StartDeviceTime(engine, id, begin, end, 0);
        } else if (type == "dev-record") {
            // Here, as for the start by time, begin and end are arguments of the start itself.
            started = engine.PlayDevRecord(id, "SN1", 1, "rec", begin, end, 0, 1, kKey, "", "", 0, nullptr);
        } else {
            engine.SetRecordSpan(id, begin, end);
            started = engine.PlayDevRecordStreamByFile(id, "SN1", 1, "1_f", 0, 1, kKey, "", "", 0, nullptr);
        }
        QCOMPARE(started, 0);
        QSignalSpy time(&engine, &PlayBackFunction::SignalPlayerTime);
        OnSdkThread([&] { cb.playerTime(id, reported, &engine); });
        QCOMPARE(time.count(), 1);
        QCOMPARE(time.at(0).at(0).toInt(), id);
        QCOMPARE(time.at(0).at(1).value<qint64>(), expected);
    }

    // Offsets of starts and seeks stay inside the record: [0, end - begin - 1].
    void offsetsClamped_data() {
        // With a record of 1200 s the largest offset is 1200 - 0 - 1 = 1199. Offset 1200 is the
        // first one past the end and is pulled back to 1199, as is 99999, while -5 becomes 0.
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("sent");
        QTest::newRow("before the begin") << -5 << 0;
        QTest::newRow("at the begin") << 0 << 0;
        QTest::newRow("inside") << 600 << 600;
        QTest::newRow("last second") << 1199 << 1199;
        QTest::newRow("at the end") << 1200 << 1199;
        QTest::newRow("far past the end") << 99999 << 1199;
    }
    void offsetsClamped() {
        QFETCH(int, offset);
        QFETCH(int, sent);
        PlayBackFunction engine;
        // Where summer time ends that night, this local time occurs twice. The limit depends only
        // on the difference of two second counts, so it stays 1199 whichever of the two is meant.
        const qint64 begin = QDateTime(QDate(2026, 10, 25), QTime(2, 30)).toSecsSinceEpoch();  // DST ends
        engine.SetRecordSpan(200, begin, begin + 1200);
        QCOMPARE(StartCloud(engine, 200, offset), 0);
        QCOMPARE(LastArgs("StartCloudPlayBack").split('|').at(7).toInt(), sent);
        QCOMPARE(engine.Seek(200, offset), 0);
        QCOMPARE(LastArgs("Seek"), QStringLiteral("200|%1").arg(sent));
        // Window 150 had no SetRecordSpan; its limit comes from the begin and end passed to this
        // start.
        QCOMPARE(StartDeviceTime(engine, 150, begin, begin + 1200, offset), 0);
        QCOMPARE(LastArgs("PlayDevRecordStream").split('|').at(6).toInt(), sent);
        PlaybackWndInfo_t info;
        engine.GetWndInfo(200, info);
        QCOMPARE(info.iPlayState, PlaybackWndInfo_t::kPlaying);
    }

    void refusedIdsCallNothing() {
        PlayBackFunction engine;
        // Counted after the engine is constructed, so that whatever its construction asks of the
        // player is not blamed on the refused calls.
        const size_t before = Video().Core().Calls().size();
        // Outside the served ids listed in servedIds.
        const int id = 606;
        PlaybackWndInfo_t info;
        QVector<int> answers{
            StartCloud(engine, id, 0),
            StartDeviceTime(engine, id, 100, 200, 0),
            engine.PlayDevRecord(id, "SN1", 1, "r", 100, 200, 0, 0, "", "", "", 0, nullptr),
            engine.PlayDevRecordStreamByFile(id, "SN1", 1, "f", 0, 0, "", "", "", 0, nullptr),
            engine.playQVDevRecordStream(id, "SN1", 1, 0, 0, 0, 0, nullptr),
            engine.PlayFile(id, "x.mp4", nullptr),
            engine.Stop(id),
            engine.StopKeepLastFrame(id),
            engine.Pause(id),
            engine.Resume(id),
            engine.Seek(id, 3),
            engine.SetPlaySpeed(id, 4),
            engine.OpenAudio(id),
            engine.CloseAudio(id),
            engine.DestroyPlayer(id),
            engine.Capture(id),
            engine.StartRecord(id),
            engine.StopRecord(id),
            engine.GetWndInfo(id, info),
            engine.SetWndInfo(id, info),
            engine.ResetWndInfo(id),
            engine.SetRecordSpan(id, 1, 2)};
        for (int answer : answers)
            QCOMPARE(answer, -1);
        // Answering -1 is not enough: the player must not have been reached by any of the calls
        // above.
        QCOMPARE(Video().Core().Calls().size(), before);
        QCOMPARE(engine.AudioPlayId(), -1);
    }

    void unknownChannelStopsThePlay() {
        // Declared before the engine and so destroyed after it, which means lines written by the
        // engine's destructor are still captured.
        LogLines log;
        PlayBackFunction engine;
        PlaybackWndInfo_t before;
        engine.GetWndInfo(100, before);
        QCOMPARE(engine.StartCloudPlayBack(100, "SN-UNKNOWN", 42, 1, "rid", "", 5, 0, 1, 1, kKey, 30, "admin",
                                           kPassword, nullptr, 1, false),
                 -1);
        QCOMPARE(LastArgs("Stop"), QStringLiteral("100"));
        auto calls = Video().Core().Calls();
        // Stop is the last thing the player hears, so no start follows it for the unknown channel.
        QCOMPARE(QString::fromStdString(calls.back().op), QStringLiteral("Stop"));
        PlaybackWndInfo_t after;
        engine.GetWndInfo(100, after);
        QCOMPARE(after.iPlayState, PlaybackWndInfo_t::kStopped);
        // The refused start leaves neither device nor key behind in the window record.
        QVERIFY(after.strDeviceId.isEmpty() && after.strKey.isEmpty());
        std::lock_guard<std::mutex> lock(log.mutex);
        // The failure is logged, with the device's name, and just once.
        QVERIFY(log.lines.filter(QStringLiteral("SN-UNKNOWN")).size() == 1);
    }

    // The window record is filled before the player answers, so after a failed start it still
    // tells what was tried: type, channel and the state kStarting, with the player's code 3
    // returned to the caller.
    void failedStartsKeepStateButFillRecord() {
        PlayBackFunction engine;
        Video().Core().SetAnswer("PlayDevRecordStream", 3);
        QCOMPARE(StartDeviceTime(engine, 152, 1000, 2200, 0), 3);
        PlaybackWndInfo_t info;
        engine.GetWndInfo(152, info);
        QCOMPARE(info.strPlayType, QStringLiteral("dev-time"));
        QCOMPARE(info.llChannelId, kChannel);
        QCOMPARE(info.iPlayState, PlaybackWndInfo_t::kStarting);
        // A speed change that fails leaves the speed.
        Video().Core().SetAnswer("SetPlaybackSpeed", 1);
        QCOMPARE(engine.SetPlaySpeed(152, 8), 1);
        engine.GetWndInfo(152, info);
        QCOMPARE(info.iSpeed, 1);
        // Reset keeps the speed, clears the rest.
        info.iSpeed = 16;
        engine.SetWndInfo(152, info);
        engine.ResetWndInfo(152);
        engine.GetWndInfo(152, info);
        QCOMPARE(info.iSpeed, 16);
        QCOMPARE(info.llChannelId, int64_t(-1));
        QVERIFY(info.strPlayType.isEmpty());
    }

    // Drives starts of several kinds, two unknown devices, a download, a seek and a stop, then
    // searches every captured line for the key and the password.
    void noSecretInAnyLogLine() {
        LogLines log;
        {
            PlayBackFunction engine;
            engine.SetRecordSpan(100, 1000, 2200);
            StartCloud(engine, 100, 5);
            StartDeviceTime(engine, 150, 1000, 2200, 5);
            engine.PlayDevRecordStreamByFile(200, "SN1", 1, "1_f", 0, 1, kKey, "admin", kPassword, 0,
                                             nullptr);
            engine.StartCloudPlayBack(101, "SN-GONE", 42, 1, "rid", "", 5, 0, 1, 1, kKey, 30, "admin",
                                      kPassword, nullptr, 1, false);
            engine.PlayDevRecord(350, "SN-GONE", 1, "r", 1000, 2200, 0, 1, kKey, "admin", kPassword, 0,
                                 nullptr);
            engine.StartDownload("SN1", 42, 1, "rid", "", 5, 1, kKey, "/tmp/x.mp4", 1, "admin", kPassword);
            engine.Seek(100, 9);
            engine.Stop(150);
        }
        std::lock_guard<std::mutex> lock(log.mutex);
        // Keeps the loop below from passing on an empty list, which would prove nothing.
        QVERIFY(log.lines.size() >= 2);  // the two unknown channels at least
        for (const QString& line : log.lines) {
            QVERIFY2(!line.contains(QLatin1String(kKey)) && !line.contains(QLatin1String(kPassword)),
                     qPrintable(line));
        }
    }
};

// Supplies main and runs the slots. The .moc include after it is needed because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(PlayBackFunctionTest)
#include "PlayBackFunctionTest.moc"
