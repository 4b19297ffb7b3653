// The live play engine against the fake video player, whose callbacks come from its own thread.
#include <QSignalSpy>
#include <QTest>
#include <QCoreApplication>
#include <QThread>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "DeviceManager/ChannelInfo.h"
#include "LiveEngineWorld.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "ZROpenSDK_VideoSink.h"
#include "ZRSecurity.h"

using live_test::World;

namespace {

// The serial and channel number 2 match the channels the tests add with AddChannel, and they are
// what the usage reports name. The key defaults to the serial, and the password is an unusual text
// so that a search of the log for it cannot match by chance.
RealPlayParam_t Param(int window, int channelId, const std::string& key = "SERIAL1")
{
    RealPlayParam_t p;
    p.iWndIndex = window;
    p.strDeviceId = "SERIAL1";
    p.iChannelNo = 2;
    p.iChannelId = channelId;
    p.iStreamType = 1;
    p.iEncryptMode = 1;
    p.strKey = key;
    p.strUserName = "admin";
    p.strPassword = "devPass!42";
    return p;
}

// Returns a copy of the window's record. A test that wants to put a window into some state changes
// the copy and hands it back with SetWndInfo; until then the engine's own record is unchanged.
RealPlayWndInfo_t Info(const RealPlayFunction& engine, int window)
{
    RealPlayWndInfo_t info;
    engine.GetWndInfo(window, &info);
    return info;
}

std::vector<QString> Texts(const World& world)
{
    std::vector<QString> texts;
    for (const MessageInfo_t& m : world.popup.notices)
        texts.push_back(m.strText);
    return texts;
}

// A render surface that remembers the pictures it was given and on which thread.
class RecordingSink : public ZROpenSDK_VideoSink {
public:
    // Runs on the thread that delivers the picture, so the lock is needed against the test reading
    // frames meanwhile. The pixel kept is the last four bytes of the first row: for a picture 4
    // pixels wide with a stride of 16 bytes, that is offset 12, the pixel at x 3, y 0.
    void OnFrame(const uint8_t* rgb, int iWidth, int iHeight, int iStride) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        frames.push_back({iWidth, iHeight, *reinterpret_cast<const uint32_t*>(rgb + iStride - 4)});
        // Once true it stays true, so a single picture delivered on the GUI thread is enough to
        // fail the check, even if later ones come from another thread.
        onGuiThread = onGuiThread || QThread::currentThread() == qApp->thread();
    }
    struct Frame {
        int width;
        int height;
        uint32_t lastPixel;
    };
    // Guards frames and onGuiThread. A test must hold it while it looks at them, and must let go
    // before it waits for the player to deliver another picture.
    std::mutex mutex;
    std::vector<Frame> frames;
    bool onGuiThread = false;
};

}  // namespace

// Slots that run an engine make the World first, so that the engine is destroyed before the fakes
// it calls. SetAnswer sets what the fake player returns for an operation until it is set again,
// and time passes in the engine's records by world.clock.Advance, which is why time spans and file
// names can be compared exactly.
class RealPlayFunctionTest : public QObject {
    Q_OBJECT

private slots:
    void recordDefaultsCopiesAndLookups()
    {
        World world;
        RealPlayFunction engine;
        // A record made by itself, not read from a window, so these are the type's own defaults.
        // Later slots lean on them: a started window still shows play state -4 and link mode -1
        // until somebody sets them.
        const RealPlayWndInfo_t fresh;
        QCOMPARE(fresh.iPlayState, -4);
        QCOMPARE(fresh.iStreamType, 0);
        QCOMPARE(fresh.iScaleMode, 1);
        QCOMPARE(fresh.iLinkMode, -1);
        QCOMPARE(fresh.iChannelNo, -1);
        QCOMPARE(fresh.iChannelId, -1);
        QCOMPARE(fresh.strProtocol, QStringLiteral("rtsp"));

        // A channel whose 64-bit id differs only above bit 31 is the same window.
        const int64_t uid = (int64_t(7) << 32) | 0x1234;
        RealPlayWndInfo_t info = Info(engine, 6);
        // 0x700001234 cut down to an int is 0x1234, and so is the 0x900001234 looked up below.
        // Both therefore lead to window 6.
        info.iChannelId = static_cast<int>(uid);
        info.uRetryGate = 3;
        QCOMPARE(engine.SetWndInfo(6, &info), 0);
        QCOMPARE(engine.GetWndIndex(static_cast<int>((int64_t(9) << 32) | 0x1234)), 6);
        RealPlayWndInfo_t found;
        QCOMPARE(engine.FindWindowIndex(0x1234, &found), 6);
        // The gate was set through SetWndInfo, so finding 3 here shows that the lookup fills in
        // the window's record besides returning its index.
        QCOMPARE(found.uRetryGate, 3u);

        // Swapping a window with itself changes nothing; with 25 it is refused.
        QCOMPARE(engine.SwapWndInfo(6, 6), 0);
        QCOMPARE(Info(engine, 6).iChannelId, 0x1234);
        QCOMPARE(engine.SwapWndInfo(6, 25), -1);
        // The record moves with the swap, so the channel must now be found in window 2 and no
        // longer in 6.
        QCOMPARE(engine.SwapWndInfo(6, 2), 0);
        QCOMPARE(engine.GetWndIndex(0x1234), 2);

        // Closing resets the whole record, the handle included.
        int surface = 0;
        // The address of a local int is enough as a handle here: it is only stored and compared,
        // and no picture is fed to it.
        engine.SetWndHandle(2, &surface);
        engine.CloseWindow(2);
        QCOMPARE(Info(engine, 2).iWndHandle, static_cast<void*>(nullptr));
        QCOMPARE(Info(engine, 2).uRetryGate, 0u);
        QCOMPARE(engine.GetWndIndex(0x1234), -1);
    }

    void windowsOutsideTheGridAreRefused_data()
    {
        QTest::addColumn<int>("window");
        QTest::newRow("negative") << -1;
        // The grid has windows 0 to 24, so 25 is the first number past its end.
        QTest::newRow("25") << 25;
        QTest::newRow("100") << 100;
    }
    void windowsOutsideTheGridAreRefused()
    {
        QFETCH(int, window);
        World world;
        RealPlayFunction engine;
        // Counted after the engine is built, so calls made by its constructor do not matter. An
        // equal count at the end proves that a bad window number is refused before the player is
        // asked; the -1 results alone could also come from a player that failed.
        const size_t before = world.logic.Video().Core().Calls().size();
        RealPlayWndInfo_t info;
        int handle = 0;
        QCOMPARE(engine.SetWndHandle(window, &handle), -1);
        QCOMPARE(engine.GetWndInfo(window, &info), -1);
        QCOMPARE(engine.SetWndInfo(window, &info), -1);
        QCOMPARE(engine.StartRealPlay(Param(window, 5)), -1);
        QCOMPARE(engine.StopPlay(window), -1);
        QCOMPARE(engine.CloseWindow(window), -1);
        QCOMPARE(engine.Capture(window), -1);
        QVERIFY(engine.CaptureToCache(window).isEmpty());
        QCOMPARE(engine.StartRecord(window), -1);
        QCOMPARE(engine.StopRecord(window), -1);
        QCOMPARE(engine.OpenAudio(window), -1);
        QCOMPARE(engine.CloseAudio(window), -1);
        QCOMPARE(engine.StartTalk(window), -1);
        QCOMPARE(engine.StopTalk(window), -1);
        QCOMPARE(engine.Pause(window), -1);
        QCOMPARE(engine.SetScaleMode(window, 0), -1);
        QCOMPARE(engine.SetDisplayRegion(window, 0, 0, 10, 10), -1);
        QCOMPARE(engine.QueryStreamMode(window), -1);
        QCOMPARE(engine.DestroyPlayer(window), -1);
        QCOMPARE(world.logic.Video().Core().Calls().size(), before);
        QVERIFY(world.popup.notices.empty());
    }

    void startFillsTheRecordAndKeepsSecretsOutOfTheLog()
    {
        World world;
        RealPlayFunction engine;
        int surface = 0;
        engine.SetWndHandle(4, &surface);
        world.logic.Video().Core().SetAnswer("OpenVideo", 7);
        // The negative channel id makes the widening to 64 bits visible: with sign extension the
        // player gets -5, without it 4294967291. The player's answer 7 comes back as the result,
        // and the record below must be filled in all the same.
        QCOMPARE(engine.StartRealPlay(Param(4, -5, "myStreamKey77")), 7);  // filled although it failed
        const RealPlayWndInfo_t info = Info(engine, 4);
        QCOMPARE(info.strDeviceId, QStringLiteral("SERIAL1"));
        QCOMPARE(info.iChannelNo, 2);
        QCOMPARE(info.iChannelId, -5);
        QCOMPARE(info.iEncryptMode, 1);
        QCOMPARE(info.strKey, QStringLiteral("myStreamKey77"));
        QCOMPARE(info.strPassword, QStringLiteral("devPass!42"));
        // Equality holds because nothing has advanced the clock since the start.
        QCOMPARE(info.llOpenTime, world.clock.NowMs());
        QCOMPARE(info.iLinkMode, -1);
        QCOMPARE(info.iPlayState, -4);  // the page's to set
        const auto creates = world.logic.Video().Core().Calls("CreatePlayer");
        QCOMPARE(creates.size(), size_t(1));
        // The player draws into the handle that SetWndHandle stored before the start.
        QCOMPARE(world.logic.Video().SinkOf(4), static_cast<void*>(&surface));
        // The channel id is sign-extended for the player.
        QCOMPARE(world.logic.Video().Core().Calls("OpenVideo").back().args, std::string("4|-5|true|1"));
        const std::string log = world.Log();
        QVERIFY(log.find("myStreamKey77") == std::string::npos);
        QVERIFY(log.find("devPass!42") == std::string::npos);
    }

    void startOnABusyWindowStopsItsWorkButNotOtherTalks()
    {
        World world;
        world.AddChannel(5, "SERIAL1", 2, "Lobby", "Front desk NVR");
        RealPlayFunction engine;
        engine.StartRealPlay(Param(3, 5));
        // Puts the window into the state of a running P2P play: link mode 0, first picture 500 ms
        // after the opening, 1.5 MB received and sound on. The second start then has something of
        // each kind to end.
        RealPlayWndInfo_t info = Info(engine, 3);
        info.bAudioOpen = true;
        info.iLinkMode = 0;
        info.llBeginTime = info.llOpenTime + 500;
        info.dFlowMB = 1.5;
        engine.SetWndInfo(3, &info);
        QCOMPARE(engine.StartRecord(3), 0);
        QCOMPARE(engine.StartTalk(3), 0);
        world.logic.Video().Core().SetAnswer("QueryTalkStatus", 0);
        // Called directly, so no waiting for the player's thread is needed. The answer 0 to
        // QueryTalkStatus set above makes this talk count as P2P, without which no p2pTalk report
        // would follow.
        engine.OnTalkResult(4);  // the talk opened over P2P
        QVERIFY(theClientApp.m_bRealTalking);

        // Window 9 talks too (as far as its record says).
        RealPlayWndInfo_t other = Info(engine, 9);
        other.bTalking = true;
        engine.SetWndInfo(9, &other);
        // Drops the notices of starting the record and the talk, so the two counted below come
        // from the second start alone.
        world.popup.notices.clear();
        world.clock.Advance(2000);

        const quint32 before = engine.StreamGeneration(3);
        engine.StartRealPlay(Param(3, 5));
        QVERIFY(engine.StreamGeneration(3) != before);
        const auto texts = Texts(world);
        QCOMPARE(texts.size(), size_t(2));
        QCOMPARE(texts[0], QStringLiteral("Front desk NVR Stop talk success."));
        QCOMPARE(texts[1], QStringLiteral("Record Finished"));
        QCOMPARE(world.logic.Video().Core().CallCount("CloseAudio"), 1);
        QCOMPARE(world.logic.Video().Core().CallCount("StopTalkAudio"), 1);
        // Counted from the beginning of the slot, so it covers both calls of StartRealPlay.
        QCOMPARE(world.logic.Video().Core().CallCount("CloseVideo"), 2);
        const auto reports = world.logic.User().Reports();
        QCOMPARE(reports.size(), size_t(2));
        // The talk opened at the moment the clock then moved on by 2000 ms, hence its timeSpan; no
        // talk data was delivered, hence flow=0. The channelId in the text is the channel's number
        // on the device, 2, and not the engine's channel id, 5.
        QCOMPARE(reports[0].strExtra1, std::string("deviceId=SERIAL1&channelId=2&operType=p2pTalk&timeSpan=2000&flow=0&"
                                                   "streamType=rtsp"));
        // The play is reported after the talk. Its time runs from the first picture and not from
        // the opening: 2000 - 500 = 1500 ms.
        QCOMPARE(reports[1].strName, std::string("lpm-flow"));
        QCOMPARE(reports[1].strExtra1, std::string("deviceId=SERIAL1&channelId=2&operType=p2pLive&timeSpan=1500&"
                                                   "flow=1.5&streamType=rtsp"));
        // Window 9 still talks, so the application-wide flag stays on until it stops.
        QVERIFY(theClientApp.m_bRealTalking);
        // Window 9 holds the last talking record, so closing it must turn the flag off although
        // this window never started a talk through the engine.
        engine.CloseWindow(9);
        QVERIFY(!theClientApp.m_bRealTalking);
    }

    void usageReportsOnlyForP2PAndOnce_data()
    {
        QTest::addColumn<int>("linkMode");
        QTest::addColumn<qint64>("beginOffset");  // -1: no first picture
        QTest::addColumn<QString>("expected");     // empty: no report
        // The first picture comes 250 ms after the opening and the stop 1000 ms after it, so 750
        // ms are reported.
        QTest::newRow("p2p") << 0 << qint64(250) << "timeSpan=750";
        // A begin time of 0 means that no picture came. The report is still sent, but with a span
        // of 0, not with the whole clock value as the time played.
        QTest::newRow("p2p without a picture") << 0 << qint64(-1) << "timeSpan=0";
        QTest::newRow("relay") << 1 << qint64(250) << "";
        QTest::newRow("not reported") << -1 << qint64(250) << "";
    }
    void usageReportsOnlyForP2PAndOnce()
    {
        QFETCH(int, linkMode);
        QFETCH(qint64, beginOffset);
        QFETCH(QString, expected);
        World world;
        RealPlayFunction engine;
        engine.StartRealPlay(Param(0, 5));
        RealPlayWndInfo_t info = Info(engine, 0);
        info.iLinkMode = linkMode;
        info.llBeginTime = beginOffset < 0 ? 0 : info.llOpenTime + beginOffset;
        engine.SetWndInfo(0, &info);
        world.clock.Advance(1000);
        engine.StopPlay(0);
        engine.StopPlay(0);  // the end time is set: nothing more
        const auto reports = world.logic.User().Reports();
        QCOMPARE(reports.size(), size_t(expected.isEmpty() ? 0 : 1));
        if (!expected.isEmpty())
            QVERIFY(QString::fromStdString(reports[0].strExtra1).contains(expected));
        // The end time is set in the rows without a report as well; it marks the play as finished
        // whatever the link mode.
        QVERIFY(Info(engine, 0).llEndTime != 0);
    }

    void callbacksArriveFromThePlayerThreadWithTheirGeneration()
    {
        World world;
        RealPlayFunction engine;
        QSignalSpy results(&engine, &RealPlayFunction::SignalPlayerResult);
        QSignalSpy sizes(&engine, &RealPlayFunction::SignalSolutionChanged);
        QSignalSpy data(&engine, &RealPlayFunction::SignalReceiveData);
        QSignalSpy began(&engine, &RealPlayFunction::SignalPlayBegan);
        QThread* emitter = nullptr;
        // The direct connection runs the lambda on the thread that emits the signal, which is the
        // thing to find out. With a queued connection it would run on the engine's thread and the
        // check below would see the GUI thread instead.
        QObject::connect(&engine, &RealPlayFunction::SignalPlayBegan, &engine,
                         [&emitter](int, quint32) { emitter = QThread::currentThread(); }, Qt::DirectConnection);

        engine.StartRealPlay(Param(2, 5));
        // Read right after the start, this is the generation that the callbacks fired below have
        // to carry.
        const quint32 first = engine.StreamGeneration(2);
        FakeVideoPlayer& player = world.logic.Video();
        player.FirePlayerResult(2, 3);
        // Window numbers end at 24, so a report for 100 must be dropped. Each kind of callback is
        // fired once for window 2 and once for 100, and a spy that should hold one entry shows
        // whether the second got through.
        player.FirePlayerResult(100, 3);  // another engine's play id
        player.FireResolution(2, 640, 360);
        player.FireResolution(100, 640, 360);
        player.FireReceiveData(2, 4096);
        player.FireReceiveData(100, 4096);
        player.FirePlayBegan(2);
        player.FirePlayBegan(100);
        player.WaitFired();
        // The play-began report is fired last, so by the time it has arrived the earlier kinds,
        // delivered in order, are there to be checked as well.
        QTRY_COMPARE(began.size(), 1);
        QVERIFY(emitter && emitter != QThread::currentThread());
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0], (QList<QVariant>{2, 3, first}));
        QCOMPARE(sizes[0], (QList<QVariant>{2, 640, 360, first}));
        QCOMPARE(data[0], (QList<QVariant>{2, 4096, first}));
        QVERIFY(engine.IsCurrentStream(2, began[0][1].value<quint32>()));

        // A report of the stream that a re-open replaced is recognisably stale.
        engine.StartRealPlay(Param(2, 5));
        // The window number is the same for the old and the new stream, so the generation is the
        // one thing that lets a receiver drop a late report.
        QVERIFY(!engine.IsCurrentStream(2, first));
        player.FirePlayerResult(2, 2);
        player.WaitFired();
        QTRY_COMPARE(results.size(), 2);
        QVERIFY(engine.IsCurrentStream(2, results[1][2].value<quint32>()));
        engine.CloseWindow(2);
        // Closing has to retire the generation too, although no new stream follows; otherwise a
        // late report would be taken for a closed window.
        QVERIFY(!engine.IsCurrentStream(2, results[1][2].value<quint32>()));
    }

    void ivsPayloadIsACopyOfItsBytes_data()
    {
        QTest::addColumn<int>("playId");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("ptz limits") << 0 << QByteArray(R"({"Ptz":{"PtzLimitStatus":[1,-1]}})");
        // Unlike the results, sizes and data above, this payload is passed on for a play id
        // outside the grid, with the id unchanged.
        QTest::newRow("other engine's id") << 150 << QByteArray(R"({"Ptz":{"PtzLimitStatus":[0,1]}})");
        // Two control bytes and the seven letters of "garbage" make 9. The length is given
        // explicitly, and the bytes must arrive as they are because the engine does not parse them
        // here.
        QTest::newRow("not json") << 3 << QByteArray("\x01\x02garbage", 9);
        // An empty payload still produces one signal, with a length of 0.
        QTest::newRow("empty") << 3 << QByteArray();
    }
    void ivsPayloadIsACopyOfItsBytes()
    {
        QFETCH(int, playId);
        QFETCH(QByteArray, payload);
        World world;
        RealPlayFunction engine;
        QSignalSpy ivs(&engine, &RealPlayFunction::SignalPlayerIvs);
        world.logic.Video().FireIvs(playId, payload.toStdString(), 5);
        world.logic.Video().WaitFired();
        QTRY_COMPARE(ivs.size(), 1);
        // The player overwrote its buffer right after the callback; the queued copy is intact.
        QCOMPARE(ivs[0][0].toInt(), playId);
        QCOMPARE(ivs[0][1].toByteArray(), payload);
        QCOMPARE(ivs[0][2].value<long>(), 5L);
        QCOMPARE(ivs[0][3].value<long>(), static_cast<long>(payload.size()));
    }

    void captureAndRecordNames()
    {
        World world;
        world.AddChannel(5, "SERIAL1", 2, "Lobby entrance");
        RealPlayFunction engine;
        engine.StartRealPlay(Param(0, 5));
        engine.StartRealPlay(Param(1, 5));
        // The time part has 17 digits, down to the millisecond. It can be worked out once for the
        // whole slot because the clock is not advanced here; a call to Advance would make the
        // expected names wrong.
        const QString stamp = QStringLiteral("L") + world.clock.Now().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        const QString cap = QSystem::Instance()->strCurCapPath + QLatin1Char('/');
        const QString rec = QSystem::Instance()->strCurRecPath + QLatin1Char('/');

        // Three captures within one millisecond, the second name already on disk from before.
        QFile taken(cap + stamp + QStringLiteral("_2.jpg"));
        // With "_2" on the disk already, the first capture takes the plain name, the second has to
        // step over "_2" to "_3", and the third gets "_4".
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(engine.Capture(0), 0);
        QCOMPARE(world.PathsOf("SnapPic"),
                 (std::vector<std::string>{(cap + stamp + ".jpg").toStdString(), (cap + stamp + "_3.jpg").toStdString(),
                                           (cap + stamp + "_4.jpg").toStdString()}));
        QCOMPARE(world.tonePlays, 3);
        // Three plays but one file entry: the tone is made at the first capture and used again for
        // the others.
        QCOMPARE(world.toneFiles, QStringList{QStringLiteral("./AlarmSounds/capture.wav")});
        QCOMPARE(world.popup.notices.back().iMsgKind, 1);
        QCOMPARE(world.popup.notices.back().strText, QStringLiteral("Capture success."));
        QCOMPARE(world.popup.notices.back().strPicUrl, cap + stamp + QStringLiteral("_4.jpg"));
        QCOMPARE(world.popup.notices.back().strChannelName, QStringLiteral("Lobby entrance"));

        // A failed snapshot: no notice, no sound.
        world.logic.Video().Core().SetAnswer("SnapPic", -1);
        const size_t notices = world.popup.notices.size();
        QCOMPARE(engine.Capture(0), -1);
        QCOMPARE(world.popup.notices.size(), notices);
        QCOMPARE(world.tonePlays, 3);
        world.logic.Video().Core().SetAnswer("SnapPic", 0);

        // Two recordings in the same millisecond: each cover keeps its video's base name.
        QCOMPARE(engine.StartRecord(0), 0);
        QCOMPARE(engine.StartRecord(1), 0);
        QCOMPARE(world.PathsOf("StartRecord"), (std::vector<std::string>{(rec + stamp + ".mp4").toStdString(),
                                                                         (rec + stamp + "_2.mp4").toStdString()}));
        const auto snaps = world.PathsOf("SnapPic");
        // The list also holds the snapshots of the captures above, so the two covers are its last
        // entries.
        QCOMPARE(snaps[snaps.size() - 2], (rec + stamp + ".jpg").toStdString());
        QCOMPARE(snaps.back(), (rec + stamp + "_2.jpg").toStdString());
        // Window 1 is stopped while window 0 still records, so the notice must name the cover of
        // window 1, the one ending in "_2", and not simply the first recording.
        QCOMPARE(engine.StopRecord(1), 0);
        QCOMPARE(world.popup.notices.back().iMsgKind, 2);
        QCOMPARE(world.popup.notices.back().strText, QStringLiteral("Record Finished"));
        QCOMPARE(world.popup.notices.back().strPicUrl, rec + stamp + QStringLiteral("_2.jpg"));

        // The cache capture counts up.
        const QString temp = QSystem::Instance()->strCurUserTempPath;
        // These names carry no time stamp, only a counter that starts at 0, so the second call
        // must not reuse the first name.
        QCOMPARE(engine.CaptureToCache(0), temp + QStringLiteral("/Cache_Capture_0.jpg"));
        QCOMPARE(engine.CaptureToCache(0), temp + QStringLiteral("/Cache_Capture_1.jpg"));
    }

    // Another program's links under the names of this millisecond: a dangling symlink (which
    // leads to no file), a symlink to a file and a hard link each take the name as a file does,
    // and the capture or recording goes to the next free name.
    void linksTakeCaptureAndRecordNames()
    {
        World world;
        RealPlayFunction engine;
        engine.StartRealPlay(Param(0, 5));
        const QString stamp = QStringLiteral("L") + world.clock.Now().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        const QString cap = QSystem::Instance()->strCurCapPath + QLatin1Char('/');
        const QString rec = QSystem::Instance()->strCurRecPath + QLatin1Char('/');
        const QString elsewhere = world.Folder(QStringLiteral("Elsewhere")) + QLatin1Char('/');
        QFile victim(cap + QStringLiteral("victim.jpg"));
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.close();
        // QFile::link takes the target first and the link's name second. The target is not
        // created, so an existence test that follows links, as QFile::exists does, would call this
        // name free and the picture would be written through the link into Elsewhere.
        QVERIFY(QFile::link(elsewhere + QStringLiteral("made.jpg"), cap + stamp + QStringLiteral(".jpg")));
        QVERIFY(QFile::link(victim.fileName(), cap + stamp + QStringLiteral("_2.jpg")));
        // The system call is used because QFile::link makes symbolic links on Unix, and a hard
        // link is wanted here.
        QCOMPARE(::link(QFile::encodeName(victim.fileName()).constData(),
                        QFile::encodeName(cap + stamp + QStringLiteral("_3.jpg")).constData()),
                 0);
        QVERIFY(QFile::link(elsewhere + QStringLiteral("made.mp4"), rec + stamp + QStringLiteral(".mp4")));
        // Here the video name "_2.mp4" is free and only its cover name is taken. Video and cover
        // must share a base name, so both have to move on to "_3".
        QVERIFY(QFile::link(elsewhere + QStringLiteral("made-cover.jpg"), rec + stamp + QStringLiteral("_2.jpg")));

        QCOMPARE(engine.Capture(0), 0);
        // A single entry means that names already taken are passed over before the player is
        // asked, not tried on it and given up.
        QCOMPARE(world.PathsOf("SnapPic"), (std::vector<std::string>{(cap + stamp + "_4.jpg").toStdString()}));
        QCOMPARE(engine.StartRecord(0), 0);
        QCOMPARE(world.PathsOf("StartRecord"), (std::vector<std::string>{(rec + stamp + "_3.mp4").toStdString()}));
        QCOMPARE(world.PathsOf("SnapPic").back(), (rec + stamp + "_3.jpg").toStdString());
    }

    // A snapshot, cover picture or recording whose file the player could not write: the person
    // is told (a full disk as the downloads tell it), the log says it once, nothing is called
    // saved and nothing records; a play with no picture yet (-1) still records without a word.
    void fileFailuresAreToldToThePerson_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("snapAnswer");
        QTest::addColumn<int>("recordAnswer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("recording");
        const QString full = QStringLiteral("The disk is insufficient, you need to free space!");
        const QString capture = QStringLiteral("Capture failed: the picture could not be saved in the capture folder.");
        const QString record = QStringLiteral("Record failed: the video could not be saved in the record folder.");
        // The player's answers used in this table are -2 for a full disk, -3 for a file it could
        // not write and -1 for no picture yet. The capture rows never reach StartRecord, so their
        // recordAnswer has no effect.
        QTest::newRow("snapshot, disk full") << "capture" << -2 << 0 << -2 << full << false;
        QTest::newRow("snapshot, file refused") << "capture" << -3 << 0 << -3 << capture << false;
        QTest::newRow("cover, disk full") << "record" << -2 << 0 << -2 << full << false;
        // A cover that is refused stops the recording, so the person reads the text about the
        // video and the record folder, not the one about a capture.
        QTest::newRow("cover, file refused") << "record" << -3 << 0 << -3 << record << false;
        QTest::newRow("video, disk full") << "record" << 0 << -2 << -2 << full << false;
        QTest::newRow("video, file refused") << "record" << 0 << -3 << -3 << record << false;
        QTest::newRow("no picture yet for the cover") << "record" << -1 << 0 << 0 << QString() << true;
    }

    void fileFailuresAreToldToThePerson()
    {
        QFETCH(QString, action);
        QFETCH(int, snapAnswer);
        QFETCH(int, recordAnswer);
        QFETCH(int, result);
        QFETCH(QString, notice);
        QFETCH(bool, recording);
        World world;
        world.AddChannel(5, "SERIAL1", 2, "Lobby entrance");
        RealPlayFunction engine;
        QSignalSpy indicator(&engine, &RealPlayFunction::SignalRecordStateChanged);
        engine.StartRealPlay(Param(0, 5));
        world.logic.Video().Core().SetAnswer("SnapPic", snapAnswer);
        world.logic.Video().Core().SetAnswer("StartRecord", recordAnswer);
        QCOMPARE(action == QLatin1String("capture") ? engine.Capture(0) : engine.StartRecord(0), result);
        QCOMPARE(world.tonePlays, 0);
        QCOMPARE(Info(engine, 0).bRecording, recording);
        QCOMPARE(indicator.size(), recording ? 1 : 0);
        // The cover is taken before the video starts. An answer below -1 must end the attempt
        // there, while -1 lets the recording go on without a cover.
        if (snapAnswer < -1 && action == QLatin1String("record"))
            QCOMPARE(world.logic.Video().Core().CallCount("StartRecord"), 0);  // a refused cover starts nothing
        if (notice.isEmpty()) {
            QVERIFY(world.popup.notices.empty());
            return;
        }
        QCOMPARE(world.popup.notices.size(), size_t{1});
        // Kind 0 sets this apart from the notices of a saved picture (1) and a finished recording
        // (2).
        QCOMPARE(world.popup.notices[0].iMsgKind, 0);
        QCOMPARE(world.popup.notices[0].strText, notice);
        const QString log = QString::fromStdString(world.Log());
        // The cover and the video are separate steps of one recording, so a count of 1 makes sure
        // that one failure is not logged by both.
        QCOMPARE(log.count(QStringLiteral("not written")), 1);
    }

    // The account's capture or record folder where another user planted a link to a folder of
    // theirs or a folder of their own, or below a folder every user may change: the player is
    // asked for nothing, the folder the link leads to stays empty, nothing is said saved, and
    // the person is told it was NOT saved, with the reason naming the folder. Just inside: the
    // person's own folder is taken.
    void plantedAccountFolderIsNeverWrittenThrough_data()
    {
        QTest::addColumn<bool>("capture");
        QTest::addColumn<QString>("planted");
        for (const bool capture : {true, false}) {
            const char* what = capture ? "snapshot" : "recording";
            QTest::addRow("%s, another user's link", what) << capture << "their-link";
            QTest::addRow("%s, another user's folder", what) << capture << "their-folder";
            QTest::addRow("%s, below a folder everyone may change", what) << capture << "open-above";
            QTest::addRow("%s, the person's own folder", what) << capture << "own";
        }
    }
    void plantedAccountFolderIsNeverWrittenThrough()
    {
        QFETCH(bool, capture);
        QFETCH(QString, planted);
        constexpr uid_t kOther = 65534;
        // Giving a file to another user takes root's rights, so both "their" rows are skipped for
        // an ordinary user. The other two rows run for everybody.
        if (planted.startsWith(QLatin1String("their")) && ::geteuid() != 0)
            QSKIP("another user's folder or link can be made only by root");
        World world;
        world.AddChannel(5, "SERIAL1", 2, "Lobby entrance");
        RealPlayFunction engine;
        engine.StartRealPlay(Param(0, 5));
        const QString victim = world.Folder(QStringLiteral("victim"));
        const QString shared = world.Folder(QStringLiteral("Shared"));
        // Nothing is created under this name here. In the "open-above" and "own" rows the folder
        // does not exist when the engine is asked to write to it.
        const QString account = shared + QStringLiteral("/H");
        const QByteArray name = QFile::encodeName(account);
        if (planted == "their-link") {
            QCOMPARE(::chown(QFile::encodeName(victim).constData(), kOther, kOther), 0);
            QCOMPARE(::symlink(QFile::encodeName(victim).constData(), name.constData()), 0);
            // lchown changes the link itself. chown would follow it and change the victim folder a
            // second time, leaving the link owned by the test's own user.
            QCOMPARE(::lchown(name.constData(), kOther, kOther), 0);
        } else if (planted == "their-folder") {
            QCOMPARE(::mkdir(name.constData(), 0777), 0);
            // This row runs as root, whom permission bits do not stop from writing. The refusal
            // therefore has to come from looking at the owner, not from a failed write.
            QCOMPARE(::chown(name.constData(), kOther, kOther), 0);
        } else if (planted == "open-above") {
            // Mode 0777 has no sticky bit, so any user could rename or replace an entry in the
            // folder. chmod is used because, unlike the mode given to mkdir, it is not narrowed by
            // the umask.
            QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
        }
        (capture ? QSystem::Instance()->strCurCapPath : QSystem::Instance()->strCurRecPath) = account;
        const int result = capture ? engine.Capture(0) : engine.StartRecord(0);
        // Hidden and System are included so that dot files, broken links and special files count
        // as well; without them the victim folder could look empty when it is not.
        const QDir::Filters every = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QVERIFY(QDir(victim).isEmpty(every));
        if (planted == "own") {
            QCOMPARE(result, 0);
            // One snapshot in both cases, because a recording takes its cover through the same
            // call.
            QCOMPARE(world.logic.Video().Core().CallCount("SnapPic"), 1);
            return;
        }
        QVERIFY(result != 0);
        QCOMPARE(world.logic.Video().Core().CallCount("SnapPic"), 0);
        QCOMPARE(world.logic.Video().Core().CallCount("StartRecord"), 0);
        QVERIFY(!Info(engine, 0).bRecording);
        QCOMPARE(world.tonePlays, 0);
        QCOMPARE(world.popup.notices.size(), size_t{1});
        const QString text = world.popup.notices[0].strText;
        // The reason is cut out of the notice, from the first "(" up to "). Choose", and put back
        // into the engine's own template. This compares all the fixed wording, while the next
        // check looks at the folder named in the reason.
        QCOMPARE(text, (capture ? RealPlayFunction::SnapshotRefusedText() : RealPlayFunction::RecordingRefusedText())
                           .arg(text.section(QLatin1Char('('), 1).section(QStringLiteral("). Choose"), 0, 0)));
        // In the "open-above" row the folder to name is the parent, since that is the one others
        // may change; naming the account folder would point the person at the wrong place.
        QVERIFY2(text.contains(planted == "open-above" ? shared : account), qPrintable(text));
        if (planted == "open-above")
            QVERIFY(!QFileInfo::exists(account));  // nothing made in it
    }

    void pathsReachThePlayerInTheLocal8BitEncoding()
    {
        World world;
        RealPlayFunction engine;
        QSystem::Instance()->strCurCapPath = world.Folder(QStringLiteral("Captures \u00e9t\u00e9"));
        engine.StartRealPlay(Param(0, 5));
        QCOMPARE(engine.Capture(0), 0);
        const std::string path = world.PathsOf("SnapPic").back();
        // The bytes are decoded before the comparison because left() counts characters. In UTF-8
        // each accented letter takes two bytes, so cutting the raw path at the same number would
        // end too early.
        QCOMPARE(QFile::decodeName(QByteArray::fromStdString(path)).left(QSystem::Instance()->strCurCapPath.size()),
                 QSystem::Instance()->strCurCapPath);
    }

    void recordFileEntries()
    {
        World world;
        RealPlayFunction engine;
        QSignalSpy indicator(&engine, &RealPlayFunction::SignalRecordStateChanged);
        engine.StartRealPlay(Param(0, 5));
        const QString rec = QSystem::Instance()->strCurRecPath + QLatin1Char('/');

        // A failed start: no recording, no entry, no indicator.
        world.logic.Video().Core().SetAnswer("StartRecord", -1);
        QCOMPARE(engine.StartRecord(0), -1);
        QVERIFY(!Info(engine, 0).bRecording);
        QCOMPARE(indicator.size(), 0);
        world.logic.Video().Core().SetAnswer("StartRecord", 0);

        // A failed stop keeps the recording and its entry, with no notice.
        QCOMPARE(engine.StartRecord(0), 0);
        const QString firstStamp = QStringLiteral("L") + world.clock.Now().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        world.logic.Video().Core().SetAnswer("StopRecord", -1);
        // The player goes on recording after a failed stop, so the flag must stay on; clearing it
        // would leave a recording that nobody can stop any more.
        QCOMPARE(engine.StopRecord(0), -1);
        QVERIFY(Info(engine, 0).bRecording);
        QVERIFY(world.popup.notices.empty());
        world.logic.Video().Core().SetAnswer("StopRecord", 0);

        // A new recording replaces the stale entry: the notice names the new cover.
        world.clock.Advance(1500);
        QCOMPARE(engine.StartRecord(0), 0);
        const QString secondStamp = QStringLiteral("L") + world.clock.Now().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        QVERIFY(firstStamp != secondStamp);
        QCOMPARE(engine.StopRecord(0), 0);
        QCOMPARE(world.popup.notices.back().strPicUrl, rec + secondStamp + QStringLiteral(".jpg"));
        // The three changes are the first start, the second start and the stop that worked. The
        // start and the stop that failed must not emit any.
        QCOMPARE(indicator.size(), 3);
        QCOMPARE(indicator.back(), (QList<QVariant>{0, false}));

        // A recording flag without an entry: the notice names the folder.
        RealPlayWndInfo_t info = Info(engine, 0);
        // Sets the flag by hand, which leaves the engine without a file name for this recording.
        // The stop still succeeds, and its notice falls back to the record folder with the slash
        // at its end.
        info.bRecording = true;
        engine.SetWndInfo(0, &info);
        QCOMPARE(engine.StopRecord(0), 0);
        QCOMPARE(world.popup.notices.back().strPicUrl, rec);
    }

    void diskFullStopsEveryRecording()
    {
        World world;
        RealPlayFunction engine;
        QSignalSpy indicator(&engine, &RealPlayFunction::SignalRecordStateChanged);
        // The first window, one in the middle and the last, so that a loop that misses either end
        // of the grid is caught.
        const std::vector<int> recording = {0, 7, 24};
        for (int w : recording) {
            engine.StartRealPlay(Param(w, 10 + w));
            QCOMPARE(engine.StartRecord(w), 0);
        }
        world.popup.notices.clear();
        indicator.clear();
        // What the page does when the record drive is full: stop every window's recording.
        for (int w = 0; w < RealPlayFunction::kWindowCount; ++w)
            engine.StopRecord(w);
        for (int w = 0; w < RealPlayFunction::kWindowCount; ++w)
            QVERIFY(!Info(engine, w).bRecording);
        // Only the three recordings end with a notice and an indicator change; the player was
        // not asked to stop what never recorded.
        QCOMPARE(world.popup.notices.size(), recording.size());
        QCOMPARE(indicator.size(), 3);
        // Of the 25 windows asked to stop, 22 have nothing running and must return before the
        // player is called.
        QCOMPARE(world.logic.Video().Core().CallCount("StopRecord"), 3);
    }

    void talkFlagFollowsTheRecords()
    {
        World world;
        world.AddChannel(5, "SERIAL1", 2, "Lobby", "NVR-1");
        RealPlayFunction engine;
        engine.StartRealPlay(Param(1, 5));
        engine.StartRealPlay(Param(2, 5));

        // A failed start posts its notice and changes nothing.
        world.logic.Video().Core().SetAnswer("StartTalk", -1);
        QCOMPARE(engine.StartTalk(1), -1);
        QCOMPARE(Texts(world).back(), QStringLiteral("Failed to start talk!"));
        QVERIFY(!theClientApp.m_bRealTalking);
        world.logic.Video().Core().SetAnswer("StartTalk", 0);

        QCOMPARE(engine.StartTalk(1), 0);
        QCOMPARE(Texts(world).back(), QStringLiteral("Prepare to start talk..."));
        QVERIFY(theClientApp.m_bRealTalking);
        // The talk uses the window's stream key.
        QCOMPARE(world.logic.Video().Core().Calls("StartTalk").back().args, std::string("5|true"));

        // Opening another window leaves the running talk's flag alone.
        engine.StartRealPlay(Param(2, 5));
        // StartRealPlay ends the work of its own window. The application-wide flag must be worked
        // out from all the records, since clearing it outright would hide the talk in window 1.
        QVERIFY(theClientApp.m_bRealTalking);

        // A failed stop keeps the talk; a successful one ends it.
        world.logic.Video().Core().SetAnswer("StopTalk", -1);
        QCOMPARE(engine.StopTalk(1), -1);
        // The notice of a failed stop begins with the device's name, NVR-1, while the notice of a
        // failed start above has none.
        QCOMPARE(Texts(world).back(), QStringLiteral("NVR-1 Failed to stop talk!"));
        QVERIFY(theClientApp.m_bRealTalking);
        world.logic.Video().Core().SetAnswer("StopTalk", 0);
        QCOMPARE(engine.StopTalk(1), 0);
        QVERIFY(!theClientApp.m_bRealTalking);

        // A talk failure clears the lowest-numbered talking window only.
        for (int w : {4, 8}) {
            RealPlayWndInfo_t info = Info(engine, w);
            info.bTalking = true;
            engine.SetWndInfo(w, &info);
        }
        // The records are searched from window 0 upwards, so 4 goes first and 8 keeps the flag on.
        // The third call finds no talk and returns -1.
        QCOMPARE(engine.ClearTalking(), 4);
        QVERIFY(theClientApp.m_bRealTalking);
        QCOMPARE(engine.ClearTalking(), 8);
        QVERIFY(!theClientApp.m_bRealTalking);
        QCOMPARE(engine.ClearTalking(), -1);
    }

    void talkUsageRecord()
    {
        World world;
        RealPlayFunction engine;
        engine.StartRealPlay(Param(0, 5));
        QCOMPARE(engine.StartTalk(0), 0);
        // These 100 ms pass between asking for the talk and its opening. They count in the
        // report's begin and end times but not in timeSpan.
        world.clock.Advance(100);
        world.logic.Video().FireTalkResult(4);
        // The two amounts add up: 1048576 + 524288 = 1572864 bytes, which is 1.5 MB and gives
        // flow=1.5.
        world.logic.Video().FireTalkDataLength(1048576);
        world.logic.Video().FireTalkDataLength(524288);
        world.logic.Video().WaitFired();
        // The talk result is handled some time after the player's thread fires it. The clock must
        // not move before that, or the opening would be stamped 3000 ms late and timeSpan would
        // come out wrong.
        QTRY_COMPARE(world.logic.Video().Core().CallCount("QueryTalkStatus"), 1);
        QCoreApplication::processEvents();
        world.clock.Advance(3000);
        engine.StopTalk(0);
        engine.StopTalk(0);  // closed already: no second report
        const auto reports = world.logic.User().Reports();
        QCOMPARE(reports.size(), size_t(1));
        QCOMPARE(reports[0].strExtra1,
                 std::string("deviceId=SERIAL1&channelId=2&operType=p2pTalk&timeSpan=3000&flow=1.5&streamType=rtsp"));
        // 100 ms of waiting and 3000 ms of talk: this span begins at StartTalk, while timeSpan in
        // the text begins at the opening.
        QCOMPARE(reports[0].lEndTime - reports[0].lBeginTime, qint64(3100));
    }

    void talkResultNotices_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");  // empty: no notice
        QTest::newRow("open") << 4 << "Success to open talk";
        QTest::newRow("failed") << 1 << "Failed to open talk";
        QTest::newRow("finished") << 6 << "Finish talk";
        QTest::newRow("media code 2") << 2 << "";
        QTest::newRow("unknown") << -1000 << "";
    }
    void talkResultNotices()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        World world;
        RealPlayFunction engine;
        QCOMPARE(RealPlayFunction::TalkResultText(code), text);
        engine.PostTalkResult(code);
        if (text.isEmpty()) {
            QVERIFY(world.popup.notices.empty());
            // A code without a text must still leave a trace, so the log has to hold the number in
            // brackets, such as "[2]".
            QVERIFY(world.Log().find("[" + std::to_string(code) + "]") != std::string::npos);
        } else {
            QCOMPARE(Texts(world), std::vector<QString>{text});
        }
    }

    void keysAndEncryption_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("native");
        QTest::addColumn<bool>("remember");
        const QByteArray serial("SERIAL1");
        const QString generated =
            QString::fromStdString(ZRSecurity::GenerateRecordKey(serial.constData(), serial.size()));
        QTest::newRow("custom typed key") << 1 << "typedKey" << true << true;
        // A key is worth remembering if the mode is 1 and the key is neither empty nor the
        // default. The default at home is the serial itself, so nothing is remembered here; abroad
        // it is the generated key, so the same serial counts as typed by the person in the next
        // row.
        QTest::newRow("custom, domestic default") << 1 << "SERIAL1" << true << false;
        QTest::newRow("custom, serial abroad") << 1 << "SERIAL1" << false << true;
        QTest::newRow("custom, generated abroad") << 1 << generated << false << false;
        // Mode 3 encrypts with the device's password, so even a typed key is not remembered.
        QTest::newRow("device password") << 3 << "typedPassword" << true << false;
        QTest::newRow("no encryption") << 0 << "typedKey" << true << false;
        QTest::newRow("empty key") << 1 << "" << true << false;
    }
    void keysAndEncryption()
    {
        QFETCH(int, mode);
        QFETCH(QString, key);
        QFETCH(bool, native);
        QFETCH(bool, remember);
        RealPlayWndInfo_t info;
        info.strDeviceId = QStringLiteral("SERIAL1");
        info.iEncryptMode = mode;
        info.strKey = key;
        QCOMPARE(RealPlayFunction::IsKeyToRemember(info, native), remember);
    }

    void streamEncryptMode_data()
    {
        QTest::addColumn<QString>("ability");
        QTest::addColumn<int>("channelMode");
        QTest::addColumn<int>("expected");
        QTest::newRow("device password") << "PTZ,TCM" << 0 << 3;
        // The channel's own mode asks for 1, but TCM in the ability text takes precedence and
        // gives 3.
        QTest::newRow("device password wins") << "TCM" << 1 << 3;
        QTest::newRow("custom key") << "PTZ" << 1 << 1;
        QTest::newRow("hs-encrypt alone") << "HSEncrypt" << 0 << 0;
        QTest::newRow("none") << "" << 0 << 0;
    }
    void streamEncryptMode()
    {
        QFETCH(QString, ability);
        QFETCH(int, channelMode);
        QFETCH(int, expected);
        ZRLogic::ChannelInfo_t channel;
        channel.strDeviceAbility = ability.toStdString();
        channel.iEncryptMode = channelMode;
        QCOMPARE(RealPlayFunction::StreamEncryptMode(channel), expected);
        QCOMPARE(RealPlayFunction::DefaultStreamKey(QStringLiteral("SN9"), true), QStringLiteral("SN9"));
        QVERIFY(RealPlayFunction::DefaultStreamKey(QStringLiteral("SN9"), false) != QStringLiteral("SN9"));
    }

    void pauseZoomAndScale()
    {
        World world;
        RealPlayFunction engine;
        engine.StartRealPlay(Param(0, 5));
        // Without a picture size the region is refused in the engine itself; the call count of 0
        // below shows that the player was not asked.
        QCOMPARE(engine.SetDisplayRegion(0, 0, 0, 320, 180), -1);  // no picture size yet
        QCOMPARE(world.logic.Video().Core().CallCount("SetDisplayRegion"), 0);
        RealPlayWndInfo_t info = Info(engine, 0);
        info.iVideoWidth = 640;
        info.iVideoHeight = 360;
        engine.SetWndInfo(0, &info);
        world.logic.Video().Core().SetAnswer("SetDisplayRegion", -1);
        // The player answers -1, but the result is still 0: once the picture size is known, this
        // method reports that the region was passed on, not what the player made of it.
        QCOMPARE(engine.SetDisplayRegion(0, 10, 20, 320, 180), 0);
        QCOMPARE(world.logic.Video().Core().CallCount("SetDisplayRegion"), 1);
        QCOMPARE(engine.SetScaleMode(0, 0), 0);
        QCOMPARE(Info(engine, 0).iScaleMode, 0);
        world.logic.Video().Core().SetAnswer("keepLastFrameAsync", -1);
        QCOMPARE(engine.Pause(0), -1);
        // The state may change to -2 only after the player has accepted the pause, so the failed
        // attempt leaves -4 in place.
        QCOMPARE(Info(engine, 0).iPlayState, -4);
        world.logic.Video().Core().SetAnswer("keepLastFrameAsync", 0);
        QCOMPARE(engine.Pause(0), 0);
        QCOMPARE(Info(engine, 0).iPlayState, -2);
    }

    void playersDrawIntoTheWindowsSinkUntilDestroyed()
    {
        World world;
        FakeVideoPlayer& player = world.logic.Video();
        RealPlayFunction engine;
        // Declared after the engine, so it is destroyed before it. The Shutdown below has to
        // detach the player first, or a late picture would be drawn into a sink that is gone.
        RecordingSink sink;
        engine.SetWndHandle(5, &sink);
        engine.StartRealPlay(Param(5, 9));
        player.FeedFrame(5, 4, 2, 0xff00ff00u);
        player.WaitFired();
        {
            // The inner block gives the lock back before the next picture is fed. OnFrame takes
            // the same mutex on the player's thread, so holding it through WaitFired would block
            // both threads for good.
            std::lock_guard<std::mutex> lock(sink.mutex);
            QCOMPARE(sink.frames.size(), size_t(1));
            QCOMPARE(sink.frames[0].width, 4);
            QCOMPARE(sink.frames[0].height, 2);
            QCOMPARE(sink.frames[0].lastPixel, 0xff00ff00u);
            QVERIFY(!sink.onGuiThread);
        }
        // After the shutdown the players are gone: nothing draws into the cell any more.
        engine.Shutdown();
        // Another colour is fed to the same window, and the frame count must stay at 1.
        player.FeedFrame(5, 4, 2, 0xffff0000u);
        player.WaitFired();
        std::lock_guard<std::mutex> lock(sink.mutex);
        QCOMPARE(sink.frames.size(), size_t(1));
    }

    void shutdownClosesStreamsAndPlayersBeforeTheCellsGo()
    {
        World world;
        FakeVideoPlayer& player = world.logic.Video();
        // Held by a pointer so that the engine can be destroyed in the middle of the slot while
        // the world and its player live on.
        auto engine = std::make_unique<RealPlayFunction>();
        QSignalSpy results(engine.get(), &RealPlayFunction::SignalPlayerResult);
        engine->StartRealPlay(Param(0, 5));
        engine->StartRealPlay(Param(12, 6));
        // Taken after the two starts, so their own calls are left out. Shutdown closes all 25
        // windows, not just the two that were opened.
        const int closes = player.Core().CallCount("CloseVideo");
        // Many reports in flight while the engine shuts down and goes.
        for (int i = 0; i < 200; ++i)
            player.FirePlayerResult(i % 25, 3);
        // The 200 reports fired above, eight for each window, may still be on their way, so this
        // runs against a player that is busy delivering.
        engine->Shutdown();
        QCOMPARE(player.Core().CallCount("DestoryPlayer"), 25);
        QCOMPARE(player.Core().CallCount("CloseVideo"), closes + 25);
        QVERIFY(player.RegisteredCallbacks().empty());
        for (int w = 0; w < 25; ++w)
            QVERIFY(!player.SinkOf(w));
        engine->Shutdown();  // once is enough
        QCOMPARE(player.Core().CallCount("DestoryPlayer"), 25);
        // The report fired after this must find no callback to call, and processEvents must not
        // hand a queued one to the engine that is gone.
        engine.reset();
        player.FirePlayerResult(0, 2);
        player.WaitFired();
        QCoreApplication::processEvents();
    }

    void destroyingTheEngineWhileThePlayerDelivers()
    {
        World world;
        FakeVideoPlayer& player = world.logic.Video();
        for (int round = 0; round < 20; ++round) {
            auto engine = std::make_unique<RealPlayFunction>();
            for (int i = 0; i < 50; ++i) {
                // Ids 25 to 29 lie outside the grid but still make a payload signal, so the
                // deliveries include ones that belong to no window. Each round fires 100
                // callbacks.
                player.FireIvs(i % 30, "{\"Ptz\":{}}", 5);
                player.FirePlayBegan(i % 25);
            }
            // There is deliberately no WaitFired before this, so the engine goes while callbacks
            // are still being delivered. Twenty rounds give the two threads many chances to meet
            // at different points.
            engine.reset();  // removes its callbacks, waiting for a delivery in progress
        }
        player.WaitFired();
        QCoreApplication::processEvents();
        QVERIFY(player.RegisteredCallbacks().empty());
    }
};

QTEST_MAIN(RealPlayFunctionTest)
#include "RealPlayFunctionTest.moc"
