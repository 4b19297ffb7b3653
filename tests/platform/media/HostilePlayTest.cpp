// Plays from a media server that sends what no camera sends: each play ends with the failure its
// cell shows (and retries from), having taken a bounded number of bytes, instead of growing
// without end while showing nothing; what no camera sends but FFmpeg reads through plays on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <vtl/DPrintLog.h>
#include <vtl/FreeSpace.h>

#include "DownloadSpace.h"
#include "HostileMediaServer.h"
#include "MediaHttp.h"
#include "RecordingListener.h"
#include "RtspServerFraming.h"
#include "ScopedEnv.h"
#include "SdkLogLines.h"
#include "StreamGuard.h"
#include "ZROpenSDK_Api.h"
#include "ZROpenSDK_AudioTalk.h"
#include "ZROpenSDK_Download.h"
#include "ZROpenSDK_VideoPlay.h"

namespace mediatest {
namespace {

constexpr int kWaitMs = 120000;  // generous: the sanitizers' builds on a loaded machine

// More than one read of FFmpeg's takes (its I/O buffers are tens of kilobytes).
constexpr int64_t kOneRead = int64_t{1} << 20;

// Waits until `done` holds; false when it did not within kWaitMs.
bool WaitUntil(const std::function<bool()>& done) {
    for (int waited = 0; waited < kWaitMs && !done(); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

// Whether `call`, made on a thread of its own, returned within kWaitMs. A call that never
// returns is left behind (the test fails).
bool Returns(std::function<void()> call) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([call = std::move(call), done] {
        call();
        *done = true;
    }).detach();
    return WaitUntil([&] { return done->load(); });
}

// Waits until the server saw the client close its connection; false when it never did.
bool ClientCloses(const HostileMediaServer& server) {
    for (int waited = 0; waited < kWaitMs && !server.ClientClosed(); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return server.ClientClosed();
}

// The first result other than `opened` (a live play's report that it opened) the play reported.
std::string Failure(RecordingListener& listener, const std::string& opened = std::string()) {
    auto failed = [&] {
        for (const ResultEvent& r : listener.results)
            if (r.code != opened)
                return true;
        return false;
    };
    EXPECT_TRUE(listener.Wait(failed, kWaitMs));
    std::lock_guard<std::mutex> lock(listener.mutex);
    for (const ResultEvent& r : listener.results)
        if (r.code != opened)
            return r.code;
    return std::string();
}

// The lines that say why a play's stream was refused.
class RefusalLog : public SdkLogLines {
public:
    RefusalLog() : SdkLogLines("the stream is refused") {}
};

class HostilePlayTest : public ::testing::Test {
protected:
    void Play(HostileMediaServer& server, RecordingListener& listener, ZROpenSDK_VideoPlay& player, bool live) {
        ASSERT_TRUE(server.Started());
        ZROpenSDK_Api::GetInstance()->initOpenApi("127.0.0.1", server.HttpPort(), "");
        ASSERT_EQ(player.initVideoPlay(1, &m_sink), 0);
        player.setPlayerListener(&listener);
        if (live)
            ASSERT_EQ(player.playRtspReal("", "HOSTILE", "", 1, 0, true), 0);
        else
            ASSERT_EQ(player.playCloud("", "HOSTILE", 1, "", "r1", 0, 0, 0), 0);
    }
    CountingSink m_sink{320, 180};
};

TEST_F(HostilePlayTest, APictureThatNeverEndsEndsThePlayWithinItsUnitBound) {
    RefusalLog log;
    HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    Play(server, listener, player, true);
    EXPECT_EQ(Failure(listener, "4"), "1");  // the live play's failure, after it opened
    // The unit's own count ended it (not the time without a picture), and the connection closed.
    ASSERT_TRUE(ClientCloses(server)) << server.StreamSent();
    EXPECT_TRUE(log.Has("a unit of more than 8388608 bytes")) << log.Lines();
    EXPECT_FALSE(listener.Get(listener.began));
    player.stopRtspReal();
    player.uninitVideoPlay();
}

TEST_F(HostilePlayTest, AStreamLargerThanCamerasMakeIsRefusedBeforeItsPicturesAreMade) {
    HostileMediaServer server(HostileMediaServer::Mode::kHugePicture);
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    Play(server, listener, player, true);
    EXPECT_EQ(Failure(listener, "4"), "1");
    ASSERT_TRUE(ClientCloses(server));
    EXPECT_FALSE(listener.Get(listener.began));
    EXPECT_EQ(listener.Get(listener.width), 0);  // no picture size was ever announced
    player.stopRtspReal();
    player.uninitVideoPlay();
}

// A playlist (the record's own, or a variant a master playlist names) that never ends is refused
// by the playlist's count as it is read: every playlist of a cloud record is under the cap.
TEST_F(HostilePlayTest, APlaylistOverItsCapIsRefusedAsItIsRead) {
    for (auto cloud : {HostileMediaServer::Cloud::kEndlessPlaylist, HostileMediaServer::Cloud::kHugeVariant}) {
        SCOPED_TRACE(static_cast<int>(cloud));
        RefusalLog log;
        HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
        server.SetCloud(cloud);
        RecordingListener listener;
        ZROpenSDK_VideoPlay player;
        Play(server, listener, player, false);
        EXPECT_EQ(Failure(listener), "4");  // the cloud play's failure
        EXPECT_GT(server.PlaylistSent(), zrsdk::StreamGuard::kMaxPlaylistBytes);
        EXPECT_TRUE(log.Has("a playlist of more than 8388608 bytes")) << log.Lines();
        player.stopCloud();
        player.uninitVideoPlay();
    }
}

// An RTSP message declaring a body beyond its bound (two gigabytes, never sent whole), as the
// DESCRIBE reply, in the middle of the stream, or hidden there in the body of a head an
// interleaved frame cuts short (which FFmpeg, streaming, reads as a message of its own): refused
// before FFmpeg takes a block of that size, and the live play ends with its failure.
TEST_F(HostilePlayTest, AnRtspMessageDeclaringAHugeBodyIsRefusedAtItsHead) {
    struct Case {
        HostileMediaServer::Mode mode;
        const char* why;
    };
    const char* huge = "a message declaring a body of more than 1048576 bytes";
    for (const Case& c : {Case{HostileMediaServer::Mode::kHugeDescribe, huge},
                          Case{HostileMediaServer::Mode::kHugeReplyMidStream, huge},
                          Case{HostileMediaServer::Mode::kSmuggledReplyMidStream,
                               "an interleaved frame inside a message head"}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        RefusalLog log;
        HostileMediaServer server(c.mode);
        RecordingListener listener;
        ZROpenSDK_VideoPlay player;
        Play(server, listener, player, true);
        EXPECT_EQ(Failure(listener, "4"), "1");
        ASSERT_TRUE(ClientCloses(server)) << server.StreamSent();
        EXPECT_TRUE(log.Has(c.why)) << log.Lines();
        player.stopRtspReal();
        player.uninitVideoPlay();
    }
}

// A server that puts a '\r' before its interleaved frames (one before the DESCRIBE reply, one
// before every frame of the stream), which FFmpeg reads through as frames between messages: the
// play opens and goes on showing its pictures, and nothing is refused.
TEST_F(HostilePlayTest, ACarriageReturnBeforeEachFramePlays) {
    constexpr int kPictures = 25;  // a second of the server's pictures
    RefusalLog log;
    HostileMediaServer server(HostileMediaServer::Mode::kCrBeforeFrames);
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    Play(server, listener, player, true);
    auto shown = [&] {
        std::lock_guard<std::mutex> lock(m_sink.mutex);
        return m_sink.frames;
    };
    auto ended = [&] {
        for (const ResultEvent& r : listener.Get(listener.results))
            if (r.code != "4")
                return true;
        return false;
    };
    EXPECT_TRUE(WaitUntil([&] { return shown() >= kPictures || ended(); })) << shown();
    EXPECT_GE(shown(), kPictures);
    std::vector<std::string> codes;
    for (const ResultEvent& r : listener.Get(listener.results))
        codes.push_back(r.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"4"}));  // opened, and never failed
    EXPECT_EQ(listener.Get(listener.width), 320);
    EXPECT_EQ(log.Lines(), "");
    player.stopRtspReal();
    player.uninitVideoPlay();
}

// A media description as large as the bound lets the play open.
TEST_F(HostilePlayTest, AMediaDescriptionAtItsBoundOpensThePlay) {
    HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
    server.SetDescribeBytes(zrsdk::RtspServerFraming::kMaxBodyBytes);
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    Play(server, listener, player, true);
    ASSERT_TRUE(listener.Wait([&] { return !listener.results.empty(); }, kWaitMs));
    EXPECT_EQ(listener.Get(listener.results).front().code, "4");  // opened
    player.stopRtspReal();
    player.uninitVideoPlay();
}

// A server sending frames of no stream without end: the live play ends with its failure once it
// has read the bound's bytes without a packet, and it has read no more than that: the count is
// what the program took from the server, whatever the sockets on the way hold.
TEST_F(HostilePlayTest, FramesOfNoStreamEndThePlayAtItsByteBound) {
    RefusalLog log;
    HostileMediaServer server(HostileMediaServer::Mode::kFramesOfNoStream);
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    Play(server, listener, player, true);
    EXPECT_EQ(Failure(listener, "4"), "1");
    ASSERT_TRUE(ClientCloses(server)) << server.StreamSent();
    EXPECT_EQ(log.BytesWithoutPacket(), zrsdk::StreamGuard::kMaxBytesWithoutPicture + 1) << log.Lines();
    player.stopRtspReal();
    player.uninitVideoPlay();
}

// A play stopped while a large reply streams in stops reading at once, whatever the build: the
// server sees its connection closed soon after the stop (a reply declaring two gigabytes, and one
// within the bound sent slowly, that only the stop ends).
TEST_F(HostilePlayTest, APlayStoppedDuringALargeReplyStopsReading) {
    constexpr auto kSoonAfterStop = std::chrono::seconds(5);  // generous: about a second is usual
    struct Case {
        int64_t declared;
        std::chrono::milliseconds pause;
    };
    for (const Case& c : {Case{2000000000, std::chrono::milliseconds(0)},
                          Case{zrsdk::RtspServerFraming::kMaxBodyBytes, std::chrono::milliseconds(100)}}) {
        SCOPED_TRACE(c.declared);
        HostileMediaServer server(HostileMediaServer::Mode::kHugeDescribe);
        server.SetDeclaredReplyBytes(c.declared);
        server.SetReplyPause(c.pause);
        RecordingListener listener;
        ZROpenSDK_VideoPlay player;
        Play(server, listener, player, true);
        ASSERT_TRUE(WaitUntil([&] { return server.StreamSent() > 0; }));
        ASSERT_TRUE(Returns([&] { player.stopRtspReal(); }));
        const auto stopped = std::chrono::steady_clock::now();
        while (!server.ClientClosed() && std::chrono::steady_clock::now() - stopped < kSoonAfterStop)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(server.ClientClosed()) << server.StreamSent();
        player.uninitVideoPlay();
    }
}

// A cloud record whose segments never make a packet is ended with the cloud play's failure
// once it has read the bound's bytes without a packet (one read beyond at most), instead of being
// read for ever without a picture.
TEST_F(HostilePlayTest, ARecordWhoseSegmentsYieldNoPacketEndsWithItsFailure) {
    RefusalLog log;
    HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
    server.SetCloud(HostileMediaServer::Cloud::kSegmentsWithoutPackets);
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    Play(server, listener, player, false);
    EXPECT_EQ(Failure(listener), "4");
    EXPECT_FALSE(listener.Get(listener.began));
    EXPECT_TRUE(WaitUntil([&] { return server.HttpClientClosed(); }));
    const int64_t read = log.BytesWithoutPacket();
    EXPECT_GT(read, zrsdk::StreamGuard::kMaxBytesWithoutPicture) << log.Lines();
    EXPECT_LE(read, zrsdk::StreamGuard::kMaxBytesWithoutPicture + kOneRead) << log.Lines();
    player.stopCloud();
    player.uninitVideoPlay();
}

// The media info that never comes whole (no answer, a byte at a time, a body without end): the
// live play ends with its failure within the exchange's bounds (the one that ended it, as the
// SDK logs it), and the cell may retry.
TEST_F(HostilePlayTest, MediaInfoThatNeverComesWholeFailsThePlayWithinItsBounds) {
    struct Case {
        HostileMediaServer::Http http;
        const char* why;
    };
    for (const Case& c : {Case{HostileMediaServer::Http::kSilent, "Timeout"},
                          Case{HostileMediaServer::Http::kTrickle, "Timeout"},
                          Case{HostileMediaServer::Http::kEndless, "an answer body of more than 65536 bytes"}}) {
        SCOPED_TRACE(static_cast<int>(c.http));
        SdkLogLines log("media info: HTTP");
        HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
        server.SetHttp(c.http);
        RecordingListener listener;
        ZROpenSDK_VideoPlay player;
        Play(server, listener, player, true);
        EXPECT_EQ(Failure(listener), "1");
        EXPECT_TRUE(log.Has(c.why)) << log.Lines();
        player.stopRtspReal();
        player.uninitVideoPlay();
    }
}

// A stop while the media info trickles in returns at once (the window's thread never waits for
// the network), the read is given up (the server sees its connection closed), and the play's
// listener hears nothing more.
TEST_F(HostilePlayTest, StopDuringATrickledMediaInfoReturnsAndGivesTheReadUp) {
    HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
    server.SetHttp(HostileMediaServer::Http::kTrickle);
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    Play(server, listener, player, true);
    ASSERT_TRUE(WaitUntil([&] { return server.HttpSent() > 0; }));
    ASSERT_TRUE(Returns([&] { player.stopRtspReal(); }));
    EXPECT_TRUE(WaitUntil([&] { return server.HttpClientClosed(); }));
    const int calls = listener.Calls();
    ASSERT_TRUE(Returns([&] { player.uninitVideoPlay(); }));
    EXPECT_EQ(listener.Calls(), calls);
    EXPECT_TRUE(listener.Get(listener.results).empty());
}

// A talk whose answers never end: the talk fails within its answer's byte bound, and its stop
// returns.
TEST_F(HostilePlayTest, TalkAnswerWithoutEndFailsTheTalkWithinItsBound) {
    ScopedEnv tone("VESK_TALK_TONE", "1");
    SdkLogLines log("talk");
    HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
    ASSERT_TRUE(server.Started());
    ZROpenSDK_Api::GetInstance()->initOpenApi("127.0.0.1", server.HttpPort(), "");
    RecordingListener listener;
    ZROpenSDK_AudioTalk* talk = ZROpenSDK_AudioTalk::GetInstance();
    talk->setTalkerListener(&listener);
    ASSERT_EQ(talk->playTalk("", "HOSTILE", "", true), 0);
    ASSERT_TRUE(listener.Wait([&] { return !listener.talkResults.empty(); }, kWaitMs));
    EXPECT_EQ(listener.Get(listener.talkResults).front(), "1/0");
    EXPECT_TRUE(log.Has("an answer body of more than")) << log.Lines();
    EXPECT_TRUE(Returns([&] { talk->stopTalk(); }));
    talk->setTalkerListener(nullptr);
}

// A download whose record never ends: it stops as out of space ("12") once its disk cannot hold
// what it writes before it looks again, leaving no file behind. The space runs short at the
// download's third look (at its start, after kSpaceLookBytes written, after twice that): it
// stops there, having looked no more.
TEST_F(HostilePlayTest, DownloadWithoutEndStopsWhenTheRecordFolderRunsShortOfSpace) {
    HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
    ASSERT_TRUE(server.Started());
    ZROpenSDK_Api::GetInstance()->initOpenApi("127.0.0.1", server.HttpPort(), "");
    constexpr int kShortAtLook = 3;
    const int64_t kept = zrsdk::DownloadSpace::kKeptBytes;
    std::atomic<int> looks{0};
    vtl::FreeSpace::InstallProbe([&looks, kept](const std::string&) {
        return ++looks < kShortAtLook ? kept * 1024 : kept - 1;
    });
    char folder[] = "/tmp/vesk-download-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/record.mp4";
    RecordingListener listener;
    ZROpenSDK_Download* download = ZROpenSDK_Download::getInstance();
    download->setDownloadListener(&listener);
    ASSERT_EQ(download->startDownload(1, "", file.c_str(), "HOSTILE", 1, "", "r1", 0, 10), 0);
    EXPECT_TRUE(listener.Wait([&] { return listener.downloadStates.size() >= 2; }, kWaitMs));
    EXPECT_EQ(listener.Get(listener.downloadStates), (std::vector<std::string>{"1", "12"}));
    EXPECT_TRUE(WaitUntil([&] { return server.HttpClientClosed(); }));
    EXPECT_EQ(looks.load(), kShortAtLook);
    EXPECT_FALSE(std::ifstream(file).good());
    EXPECT_FALSE(std::ifstream(file + ".part").good());
    EXPECT_TRUE(Returns([&] { download->stopDownload(1); }));
    download->setDownloadListener(nullptr);
    vtl::FreeSpace::InstallProbe(nullptr);
    ::rmdir(folder);
}

}  // namespace
}  // namespace mediatest
