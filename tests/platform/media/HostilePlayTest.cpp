// Plays from a media server that sends what no camera sends: each play ends with the failure its
// cell shows (and retries from), having taken a bounded number of bytes, instead of growing
// without end while showing nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <vtl/DPrintLog.h>
#include <vtl/FreeSpace.h>

#include "DownloadSpace.h"
#include "HostileMediaServer.h"
#include "MediaHttp.h"
#include "RecordingListener.h"
#include "ScopedEnv.h"
#include "StreamGuard.h"
#include "ZROpenSDK_Api.h"
#include "ZROpenSDK_AudioTalk.h"
#include "ZROpenSDK_Download.h"
#include "ZROpenSDK_VideoPlay.h"

namespace mediatest {
namespace {

constexpr int kWaitMs = 120000;  // generous: the sanitizers' builds on a loaded machine

// What an SDK read of the HTTP side may take beyond its own bound: what the sockets hold.
constexpr int64_t kSocketSlack = int64_t{16} << 20;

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
    HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    Play(server, listener, player, true);
    EXPECT_EQ(Failure(listener, "4"), "1");  // the live play's failure, after it opened
    // The SDK closed the connection after about one unit's bytes (and what the sockets hold).
    ASSERT_TRUE(ClientCloses(server)) << server.StreamSent();
    EXPECT_LT(server.StreamSent(), zrsdk::StreamGuard::kMaxUnitBytes + (int64_t{16} << 20));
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

TEST_F(HostilePlayTest, APlaylistOverItsCapIsRefusedAsItIsRead) {
    HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    Play(server, listener, player, false);
    EXPECT_EQ(Failure(listener), "4");  // the cloud play's failure
    EXPECT_GT(server.PlaylistSent(), zrsdk::StreamGuard::kMaxPlaylistBytes);
    EXPECT_LT(server.PlaylistSent(), zrsdk::StreamGuard::kMaxPlaylistBytes + (int64_t{16} << 20));
    player.stopCloud();
    player.uninitVideoPlay();
}

// An RTSP reply declaring a body far beyond the bound that never ends, to DESCRIBE or in the
// middle of the stream: the live play ends with its failure once the server sent its bound
// without a packet, instead of reading the body whole until the no-picture timer.
TEST_F(HostilePlayTest, AnRtspReplyWithoutEndEndsThePlayWithinItsBound) {
    // Why the play ended, as the SDK logs it (however fast the machine reads, the byte bound
    // ends it, not the time without a picture).
    std::mutex mutex;
    std::string refusals;
    vtl::DPrintLog::instance()->SetCaptureSink([&](int, const std::string& line) {
        if (line.find("the stream is refused") != std::string::npos) {
            std::lock_guard<std::mutex> lock(mutex);
            refusals += line + "\n";
        }
    });
    for (auto mode : {HostileMediaServer::Mode::kHugeDescribe, HostileMediaServer::Mode::kHugeReplyMidStream}) {
        SCOPED_TRACE(static_cast<int>(mode));
        {
            std::lock_guard<std::mutex> lock(mutex);
            refusals.clear();
        }
        HostileMediaServer server(mode);
        // Six times the bound; FFmpeg takes a block of that size for it, which costs the
        // sanitizers' bookkeeping in proportion.
        server.SetDeclaredReplyBytes(6 * zrsdk::StreamGuard::kMaxBytesWithoutPicture);
        RecordingListener listener;
        ZROpenSDK_VideoPlay player;
        Play(server, listener, player, true);
        EXPECT_EQ(Failure(listener, "4"), "1");
        ASSERT_TRUE(ClientCloses(server)) << server.StreamSent();
        EXPECT_LT(server.StreamSent(), zrsdk::StreamGuard::kMaxBytesWithoutPicture + kSocketSlack);
        {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_NE(refusals.find("without a packet"), std::string::npos) << refusals;
        }
        player.stopRtspReal();
        player.uninitVideoPlay();
    }
    vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
}

// Every playlist of a cloud record is under the cap, not only the first: a master playlist naming
// a variant that never ends is refused as the variant is read.
TEST_F(HostilePlayTest, AVariantPlaylistOverItsCapIsRefusedAsItIsRead) {
    HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
    server.SetCloud(HostileMediaServer::Cloud::kHugeVariant);
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    Play(server, listener, player, false);
    EXPECT_EQ(Failure(listener), "4");
    EXPECT_GT(server.PlaylistSent(), zrsdk::StreamGuard::kMaxPlaylistBytes);
    EXPECT_LT(server.PlaylistSent(), zrsdk::StreamGuard::kMaxPlaylistBytes + kSocketSlack);
    player.stopCloud();
    player.uninitVideoPlay();
}

// A cloud record whose segments never make a packet is ended with the cloud play's failure
// after a bounded number of bytes, instead of being read for ever without a picture.
TEST_F(HostilePlayTest, ARecordWhoseSegmentsYieldNoPacketEndsWithItsFailure) {
    HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
    server.SetCloud(HostileMediaServer::Cloud::kSegmentsWithoutPackets);
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    Play(server, listener, player, false);
    EXPECT_EQ(Failure(listener), "4");
    EXPECT_FALSE(listener.Get(listener.began));
    EXPECT_TRUE(WaitUntil([&] { return server.HttpClientClosed(); }));
    EXPECT_LT(server.HttpSent(), zrsdk::StreamGuard::kMaxBytesWithoutPicture + kSocketSlack);
    player.stopCloud();
    player.uninitVideoPlay();
}

// The media info that never comes whole (no answer, a byte at a time, a body without end): the
// live play ends with its failure within the exchange's bounds, having taken no more than its
// byte bound, and the cell may retry.
TEST_F(HostilePlayTest, MediaInfoThatNeverComesWholeFailsThePlayWithinItsBounds) {
    for (auto http : {HostileMediaServer::Http::kSilent, HostileMediaServer::Http::kTrickle,
                      HostileMediaServer::Http::kEndless}) {
        SCOPED_TRACE(static_cast<int>(http));
        HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
        server.SetHttp(http);
        RecordingListener listener;
        ZROpenSDK_VideoPlay player;
        Play(server, listener, player, true);
        EXPECT_EQ(Failure(listener), "1");
        EXPECT_LT(server.HttpSent(), zrsdk::MediaHttp::Limits().maxBodyBytes + kSocketSlack);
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
    HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
    ASSERT_TRUE(server.Started());
    ZROpenSDK_Api::GetInstance()->initOpenApi("127.0.0.1", server.HttpPort(), "");
    RecordingListener listener;
    ZROpenSDK_AudioTalk* talk = ZROpenSDK_AudioTalk::GetInstance();
    talk->setTalkerListener(&listener);
    ASSERT_EQ(talk->playTalk("", "HOSTILE", "", true), 0);
    ASSERT_TRUE(listener.Wait([&] { return !listener.talkResults.empty(); }, kWaitMs));
    EXPECT_EQ(listener.Get(listener.talkResults).front(), "1/0");
    EXPECT_LT(server.HttpSent(), zrsdk::MediaHttp::Limits().maxBodyBytes + kSocketSlack);
    EXPECT_TRUE(Returns([&] { talk->stopTalk(); }));
    talk->setTalkerListener(nullptr);
}

// A download whose record never ends: it stops as out of space ("12") once its disk cannot hold
// what it writes before it looks again, leaving no file behind.
TEST_F(HostilePlayTest, DownloadWithoutEndStopsWhenTheRecordFolderRunsShortOfSpace) {
    HostileMediaServer server(HostileMediaServer::Mode::kEndlessUnit);
    ASSERT_TRUE(server.Started());
    ZROpenSDK_Api::GetInstance()->initOpenApi("127.0.0.1", server.HttpPort(), "");
    constexpr int64_t kRunsShortAfter = int64_t{1} << 20;
    const int64_t kept = zrsdk::DownloadSpace::kKeptBytes;
    vtl::FreeSpace::InstallProbe([&server, kept](const std::string&) {
        return server.HttpSent() < kRunsShortAfter ? kept * 1024 : kept - 1;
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
    EXPECT_LT(server.HttpSent(), kRunsShortAfter + ZROpenSDK_Download::kSpaceLookBytes + kSocketSlack);
    EXPECT_FALSE(std::ifstream(file).good());
    EXPECT_FALSE(std::ifstream(file + ".part").good());
    EXPECT_TRUE(Returns([&] { download->stopDownload(1); }));
    download->setDownloadListener(nullptr);
    vtl::FreeSpace::InstallProbe(nullptr);
    ::rmdir(folder);
}

}  // namespace
}  // namespace mediatest
