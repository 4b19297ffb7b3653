// Plays from a media server that sends what no camera sends: each play ends with the failure its
// cell shows (and retries from), having taken a bounded number of bytes, instead of growing
// without end while showing nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "HostileMediaServer.h"
#include "RecordingListener.h"
#include "StreamGuard.h"
#include "ZROpenSDK_Api.h"
#include "ZROpenSDK_VideoPlay.h"

namespace mediatest {
namespace {

constexpr int kWaitMs = 120000;  // generous: the sanitizers' builds on a loaded machine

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

}  // namespace
}  // namespace mediatest
