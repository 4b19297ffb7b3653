// The video player's players, live streams with their counts, record plays with Stop and Seek
// following the remembered play, and shut-down, against a scripted media SDK.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DeviceManagerEvents.h"
#include "VideoPlayerTestSupport.h"
#include "ZRLogicMsg.h"

namespace {

using namespace VideoPlayerTest;
using Calls = std::vector<std::string>;

// Starts the player against the scripted SDK. Tests compare the SDK calls and the device events in
// order, and taking either list empties it for the next step.
class VideoPlayerPlayTest : public VideoPlayerFixture {
protected:
    void SetUp() override {
        VideoPlayerFixture::SetUp();
        Start();
        m_sdk.TakeCalls();  // the listener registrations of Init
    }
    // Only the address matters: the scripted SDK shows a window as "wnd" and a missing one as
    // "null".
    void* Wnd() { return &m_iWnd; }
    int m_iWnd = 0;
};

TEST_F(VideoPlayerPlayTest, CreatePlayerInitialisesAndReplacesThePlayer) {
    // The scripted SDK numbers its players in the order they are created, not by play id, so play
    // 5 is P1 here and its replacement is P2.
    EXPECT_EQ(m_pVideo->CreatePlayer(5, Wnd()), 0);
    EXPECT_EQ(m_sdk.TakeCalls(), (Calls{"P1.initVideoPlay(5,wnd)", "P1.setPlayerListener(set)"}));
    // The player itself is the listener. The cast gives the address of that base part, which is
    // the pointer the SDK holds.
    EXPECT_EQ(m_sdk.Player(1)->Listener(), static_cast<ZROpenSDK_PlayerListener*>(m_pPlayer));

    // A second player of the id: the first is un-initialised and deleted first.
    m_sdk.Script("initVideoPlay", {-7});
    // The failed initialisation is returned as -7, yet the listener is still set on the new
    // player.
    EXPECT_EQ(m_pVideo->CreatePlayer(5, nullptr), -7);
    EXPECT_EQ(m_sdk.TakeCalls(), (Calls{"P1.uninitVideoPlay()", "P1.deleted", "P2.initVideoPlay(5,null)",
                                        "P2.setPlayerListener(set)"}));
    // The failed player is still in the table.
    EXPECT_EQ(m_pVideo->Pause(5), 0);
    EXPECT_EQ(m_sdk.TakeCalls(), (Calls{"P2.pause()"}));

    EXPECT_EQ(m_pVideo->DestoryPlayer(5), 0);
    EXPECT_EQ(m_sdk.TakeCalls(), (Calls{"P2.uninitVideoPlay()", "P2.deleted"}));
    // Without a player there is nothing to release, so a repeated call returns 0 and makes no SDK
    // call.
    EXPECT_EQ(m_pVideo->DestoryPlayer(5), 0);
    EXPECT_TRUE(m_sdk.TakeCalls().empty());
}

TEST_F(VideoPlayerPlayTest, OperationsWithoutAPlayerDoNothing) {
    // No player was created for id 3. The play operations from here to SetPlaybackSpeed return -1
    // and leave no trace, neither an SDK call nor a device event.
    EXPECT_EQ(m_pVideo->OpenVideo(3, 101, "key", 0), -1);
    EXPECT_EQ(m_pVideo->CloseVideo(3), -1);
    EXPECT_EQ(m_pVideo->OpenAudio(3), -1);
    EXPECT_EQ(m_pVideo->CloseAudio(3), -1);
    EXPECT_EQ(m_pVideo->SnapPic(3, "/tmp/x.jpg"), -1);
    EXPECT_EQ(m_pVideo->StartRecord(3, "/tmp/x.mp4"), -1);
    EXPECT_EQ(m_pVideo->StopRecord(3), -1);
    EXPECT_EQ(m_pVideo->keepLastFrameAsync(3), -1);
    EXPECT_EQ(m_pVideo->PlayDevRecord(3, "SN", 1, "rec", 1, 2, 0, "k", 1), -1);
    EXPECT_EQ(m_pVideo->PlayDevRecordStream(3, "SN", 1, 0, 1, 2, 0, 0, "k", "u", "p", 0), -1);
    EXPECT_EQ(m_pVideo->PlayDevRecordStreamByFile(3, "SN", 1, "f", 0, 0, "k", "u", "p", 0), -1);
    EXPECT_EQ(m_pVideo->StartCloudPlayBack(3, "SN", 9, 1, "r", "p", 0, 0, 1, 0, "k", 10, "u", "p", 1), -1);
    EXPECT_EQ(m_pVideo->Stop(3), -1);
    EXPECT_EQ(m_pVideo->Pause(3), -1);
    EXPECT_EQ(m_pVideo->Resume(3), -1);
    EXPECT_EQ(m_pVideo->Seek(3, 10), -1);
    EXPECT_EQ(m_pVideo->SetPlaybackSpeed(3, 2), -1);
    EXPECT_TRUE(m_sdk.TakeCalls().empty());
    EXPECT_TRUE(m_pDevice->TakeEvents().empty());
    // Placeholders.
    EXPECT_EQ(m_pVideo->QueryTalkStatus(), 0);
    EXPECT_EQ(m_pVideo->StartTalkAudio(), 0);
    EXPECT_EQ(m_pVideo->StopTalkAudio(), 0);
    EXPECT_EQ(m_pVideo->ResetDisplayRegion(3), -1);
    EXPECT_EQ(m_pVideo->QueryStreamMode(3), -1);
    EXPECT_EQ(m_pVideo->SetDisplayRegion(3, 1, 2, 3, 4, 5, 6), 0);
    EXPECT_EQ(m_pVideo->playQVDevRecordStream(3, "x", 1, 2, 3, 4, 5), -1);
    EXPECT_EQ(m_pVideo->PlayFile(3, "/tmp/a.mp4"), -1);
    EXPECT_EQ(m_pVideo->QueryPlayStatus(3), 0);
}

TEST_F(VideoPlayerPlayTest, PlainOperationsCallTheirSdkFunction) {
    m_pVideo->CreatePlayer(2, Wnd());
    m_sdk.TakeCalls();
    // A scripted failure shows that the SDK's result is passed back and not replaced by 0 or -1.
    m_sdk.Script("stopAudio", {-5});
    EXPECT_EQ(m_pVideo->OpenVideo(2, 101, "stream-key", 1), 0);
    EXPECT_EQ(m_pVideo->OpenAudio(2), 0);
    EXPECT_EQ(m_pVideo->CloseAudio(2), -5);
    EXPECT_EQ(m_pVideo->keepLastFrameAsync(2), 0);
    EXPECT_EQ(m_pVideo->Resume(2), 0);
    EXPECT_EQ(m_pVideo->SetPlaybackSpeed(2, 4), 0);
    EXPECT_EQ(m_pVideo->CloseVideo(2), 0);
    // Some names differ from the SDK function behind them: keepLastFrameAsync ends in pause, and
    // CloseVideo in stopRtspReal. Channel 101 is turned into device SN-A, and the speed 4 arrives
    // as 4.0.
    EXPECT_EQ(m_sdk.TakeCalls(), (Calls{"P1.playRtspReal(corp-sdk-param,SN-A,stream-key,3,1,1)",
                                        "P1.playAudio()", "P1.stopAudio()", "P1.pause()", "P1.resume()",
                                        "P1.setPlaySpeed(4.0)", "P1.stopRtspReal()"}));
}

TEST_F(VideoPlayerPlayTest, OpenVideoRefusesNullKeyAndUnknownChannel) {
    m_pVideo->CreatePlayer(2, Wnd());
    m_sdk.TakeCalls();
    // The player exists this time, so it is the null key, and then the unknown channel, that gets
    // the call refused before the SDK or the count is touched.
    EXPECT_EQ(m_pVideo->OpenVideo(2, 101, nullptr, 0), -1);
    EXPECT_EQ(m_pVideo->OpenVideo(2, 999, "k", 0), -1);
    EXPECT_TRUE(m_sdk.TakeCalls().empty());
    EXPECT_TRUE(m_pDevice->TakeEvents().empty());
}

TEST_F(VideoPlayerPlayTest, FirstOpenAndLastCloseOfAChannelAreReported) {
    for (int i = 0; i < 3; ++i)
        m_pVideo->CreatePlayer(i, Wnd());
    // Channel 101 is counted up to 2 and channel 102 to 1. An open event is posted only when a
    // count leaves 0, so there are two events for three opens.
    EXPECT_EQ(m_pVideo->OpenVideo(0, 101, "k", 0), 0);
    EXPECT_EQ(m_pVideo->OpenVideo(1, 101, "k", 0), 0);
    EXPECT_EQ(m_pVideo->OpenVideo(2, 102, "k", 0), 0);
    EXPECT_EQ(m_pDevice->TakeEvents(), (Calls{"open:101", "open:102"}));
    // Takes channel 101 from 2 to 1, which posts nothing. The next close brings it to 0 and posts
    // close:101.
    m_pVideo->CloseVideo(0);
    EXPECT_TRUE(m_pDevice->TakeEvents().empty());
    m_pVideo->CloseVideo(1);
    m_pVideo->CloseVideo(2);
    EXPECT_EQ(m_pDevice->TakeEvents(), (Calls{"close:101", "close:102"}));
    // A close without a counted stream posts nothing but still stops the player.
    m_sdk.TakeCalls();
    // Play id 1 was created second, so its player is P2.
    EXPECT_EQ(m_pVideo->CloseVideo(1), 0);
    EXPECT_EQ(m_sdk.TakeCalls(), (Calls{"P2.stopRtspReal()"}));
    EXPECT_TRUE(m_pDevice->TakeEvents().empty());
}

TEST_F(VideoPlayerPlayTest, OnlySuccessfulOpensCountOncePerPlayId) {
    m_pVideo->CreatePlayer(0, Wnd());
    // Re-opening the same play id counts it once: one close ends the channel's play.
    EXPECT_EQ(m_pVideo->OpenVideo(0, 101, "k", 0), 0);
    // The second open succeeds, but the play id already holds channel 101, so the count stays at 1
    // and the single close below brings it to 0.
    EXPECT_EQ(m_pVideo->OpenVideo(0, 101, "k", 1), 0);
    m_pVideo->CloseVideo(0);
    EXPECT_EQ(m_pDevice->TakeEvents(), (Calls{"open:101", "close:101"}));

    // A refused open is not counted.
    m_sdk.Script("playRtspReal", {-1});
    // The SDK's refusal is returned and nothing is counted, so the close that follows has nothing
    // to release.
    EXPECT_EQ(m_pVideo->OpenVideo(0, 101, "k", 0), -1);
    m_pVideo->CloseVideo(0);
    EXPECT_TRUE(m_pDevice->TakeEvents().empty());

    // No player: nothing counted.
    m_sdk.Script("playRtspReal", {0});
    // Play id 7 has no player, so the result is -1 even though the SDK is scripted to succeed.
    EXPECT_EQ(m_pVideo->OpenVideo(7, 101, "k", 0), -1);
    m_pVideo->CloseVideo(7);
    EXPECT_TRUE(m_pDevice->TakeEvents().empty());

    // A play id re-opened on another channel releases the earlier channel.
    m_pVideo->CreatePlayer(1, Wnd());
    EXPECT_EQ(m_pVideo->OpenVideo(0, 101, "k", 0), 0);
    EXPECT_EQ(m_pVideo->OpenVideo(1, 101, "k", 0), 0);
    // Play id 0 moves from channel 101 to 102. Channel 101 drops from 2 to 1 because play id 1
    // still holds it, so no close is posted, and channel 102 goes from 0 to 1.
    EXPECT_EQ(m_pVideo->OpenVideo(0, 102, "k", 0), 0);
    EXPECT_EQ(m_pDevice->TakeEvents(), (Calls{"open:101", "open:102"}));
    m_pVideo->CloseVideo(1);
    m_pVideo->CloseVideo(0);
    EXPECT_EQ(m_pDevice->TakeEvents(), (Calls{"close:101", "close:102"}));
}

// Every way a live stream ends releases its count: the channel stays marked playing while
// another window plays it, and is reported closed when its last stream ends.
TEST_F(VideoPlayerPlayTest, EveryEndOfALiveStreamReleasesItsCount) {
    // One way of ending a live stream. The function is run on play id 0 first and on play id 1
    // afterwards.
    struct Case {
        const char* szName;
        bool bCloudFirst;  // the play ids played a cloud record before the live stream
        std::function<void(IVideoPlayer*, int)> end;
    };
    // A copy for the lambda to capture by value, since Wnd is a member function and the lambda
    // does not capture the test object.
    void* pWnd = Wnd();
    const std::vector<Case> cases = {
        {"CloseVideo", false, [](IVideoPlayer* p, int id) { p->CloseVideo(id); }},
        {"Stop", false, [](IVideoPlayer* p, int id) { p->Stop(id); }},
        {"DestoryPlayer", false, [](IVideoPlayer* p, int id) { p->DestoryPlayer(id); }},
        {"CreatePlayer over it", false, [pWnd](IVideoPlayer* p, int id) { p->CreatePlayer(id, pWnd); }},
        // Stop follows the remembered cloud play (stopCloud); the live stream ends all the same,
        // since a player plays one stream at a time.
        {"Stop after a cloud play", true, [](IVideoPlayer* p, int id) { p->Stop(id); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        m_pVideo->CreatePlayer(0, Wnd());
        m_pVideo->CreatePlayer(1, Wnd());
        // Where the row asks for it, both play ids play a cloud record first, so the cloud play is
        // already remembered when the live stream opens.
        for (int id : {0, 1}) {
            if (c.bCloudFirst)
                m_pVideo->StartCloudPlayBack(id, "SN-B", 9, 2, "rid-9", "/p", 1, 7, 1, 1, "psk", 15, "u", "pw", 3);
        }
        ASSERT_EQ(m_pVideo->OpenVideo(0, 101, "k", 0), 0);
        ASSERT_EQ(m_pVideo->OpenVideo(1, 101, "k", 0), 0);
        EXPECT_EQ(m_pDevice->TakeEvents(), (Calls{"open:101"}));
        // Two windows hold channel 101. Ending the first takes the count from 2 to 1 and posts
        // nothing; ending the second takes it to 0 and posts the close.
        c.end(m_pVideo, 0);
        EXPECT_TRUE(m_pDevice->TakeEvents().empty()) << "window 1 still plays the channel";
        c.end(m_pVideo, 1);
        EXPECT_EQ(m_pDevice->TakeEvents(), (Calls{"close:101"}));
        // Ended once is ended: a later close of the same play id posts nothing more.
        m_pVideo->CloseVideo(0);
        m_pVideo->CloseVideo(1);
        EXPECT_TRUE(m_pDevice->TakeEvents().empty());
        // The row that creates players over the old ones leaves new players behind, so they are
        // destroyed here before the next row.
        m_pVideo->DestoryPlayer(0);
        m_pVideo->DestoryPlayer(1);
    }
    // A record play's Stop leaves another play id's live stream counted.
    m_pVideo->CreatePlayer(0, Wnd());
    m_pVideo->CreatePlayer(100, Wnd());
    // Play id 0 holds the only live stream. Stopping and destroying play id 100 must not touch
    // that count, so the list at the end shows the open and no close.
    ASSERT_EQ(m_pVideo->OpenVideo(0, 101, "k", 0), 0);
    m_pVideo->StartCloudPlayBack(100, "SN-A", 9, 2, "rid-9", "/p", 1, 7, 1, 1, "psk", 15, "u", "pw", 3);
    m_pVideo->Stop(100);
    m_pVideo->DestoryPlayer(100);
    EXPECT_EQ(m_pDevice->TakeEvents(), (Calls{"open:101"}));
}

TEST_F(VideoPlayerPlayTest, DeviceTreeClearForgetsTheCounts) {
    m_pVideo->CreatePlayer(0, Wnd());
    m_pVideo->OpenVideo(0, 101, "k", 0);
    EXPECT_EQ(m_pDevice->TakeEvents(), (Calls{"open:101"}));
    // The notification is built by hand and given straight to the player. refBase and refMsg refer
    // to the same message, once through its base type.
    vtl::DRef<ZRLogicMsg> refMsg(new ZRLogicMsg(DeviceManagerNotifyClearEvent::kTypeId));
    vtl::DRef<vtl::DMsg> refBase(refMsg);
    refMsg->GetEvent()->iKind = ZRLogicEvent::KIND_NOTIFY;
    m_pPlayer->OnNotification(refBase, refMsg->GetEvent());
    // The count was dropped with the device tree, so this close has nothing to bring to 0 and
    // posts no event.
    m_pVideo->CloseVideo(0);
    EXPECT_TRUE(m_pDevice->TakeEvents().empty());
    // With the counts gone this is a first open again, so the event is posted a second time.
    m_pVideo->OpenVideo(0, 101, "k", 0);
    EXPECT_EQ(m_pDevice->TakeEvents(), (Calls{"open:101"}));
}

// Stop and Seek follow the play id's last remembered play.
TEST_F(VideoPlayerPlayTest, StopAndSeekFollowTheRememberedPlay) {
    // One kind of play with the SDK calls expected from starting it, from Stop and from Seek, in
    // that order.
    struct Case {
        const char* szName;
        std::function<void(IVideoPlayer*)> play;
        Calls playCalls;
        Calls stopCalls;
        Calls seekCalls;
    };
    // Seek works in two ways. Cloud plays and device files are stopped and started again with the
    // new offset, so the 7 in their arguments becomes 30; the other rows pass seek(30) to the
    // player.
    const std::vector<Case> cases = {
        {"none", [](IVideoPlayer*) {}, {}, {"P1.stopRtspReal()"}, {"P1.seek(30)"}},
        {"device record",
         [](IVideoPlayer* p) { p->PlayDevRecord(4, "SN-A", 2, "rec", 100, 200, 5, "key", 1); },
         {"P1.playDeviceRecord(corp-sdk-param,SN-A,key,2,rec,100,200,5,1)"},
         {"P1.stopDeviceRecord()"},
         {"P1.seek(30)"}},
        {"device file",
         [](IVideoPlayer* p) {
             p->PlayDevRecordStreamByFile(4, "SN-A", 2, "2_f1", 7, 1, "psk", "u", "pw", 1);
         },
         {"P1.playDeviceRecordByFileName(corp-sdk-param,SN-A,psk,2_f1,7,1)"},
         {"P1.stopDeviceRecord()"},
         {"P1.stopDeviceRecord()", "P1.playDeviceRecordByFileName(corp-sdk-param,SN-A,psk,2_f1,30,1)"}},
        {"cloud",
         [](IVideoPlayer* p) {
             p->StartCloudPlayBack(4, "SN-B", 9000000000LL, 2, "rid-9", "/p", 1, 7, 1, 1, "psk", 15, "u",
                                   "pw", 3);
         },
         {"P1.playCloud(corp-sdk-param,SN-B,3,psk,rid-9,7,2,15)"},
         {"P1.stopCloud()"},
         {"P1.stopCloud()", "P1.playCloud(corp-sdk-param,SN-B,3,psk,rid-9,30,2,15)"}},
        {"cloud then by time",
         [](IVideoPlayer* p) {
             // The later play replaces the remembered one, so Stop calls stopDeviceRecord and not
             // stopCloud, and Seek no longer replays.
             p->StartCloudPlayBack(4, "SN-B", 9, 2, "rid-9", "/p", 1, 7, 1, 1, "psk", 15, "u", "pw", 3);
             p->PlayDevRecordStream(4, "SN-A", 2, 1, 100, 200, 0, 0, "psk", "u", "pw", 0);
         },
         {"P1.playCloud(corp-sdk-param,SN-B,3,psk,rid-9,7,2,15)",
          "P1.playDeviceRecordByUtcTime(corp-sdk-param,SN-A,psk,2,100,200,0,1,0)"},
         {"P1.stopDeviceRecord()"},
         {"P1.seek(30)"}},
        {"by time from an offset, seeks clamped to the record",
         [](IVideoPlayer* p) {
             // The record runs from 100 to 200, so its last second is 200 - 100 - 1 = 99, and the
             // start offset of 250 is cut to that.
             p->PlayDevRecordStream(4, "SN-A", 2, 1, 100, 200, 250, 0, "psk", "u", "pw", 0);
         },
         {"P1.playDeviceRecordByUtcTime(corp-sdk-param,SN-A,psk,2,100,200,99,1,0)"},
         {"P1.stopDeviceRecord()"},
         {"P1.seek(30)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        // Every row gets a fresh player, so no play is remembered from the row before. The calls
        // of the shut-down are dropped and the numbering starts again, because the expected lists
        // all name P1.
        m_impl->UnInit();
        m_impl.reset();
        m_sdk.TakeCalls();
        m_sdk.ResetNumbers();
        Start();
        m_pVideo->CreatePlayer(4, Wnd());
        m_sdk.TakeCalls();
        c.play(m_pVideo);
        EXPECT_EQ(m_sdk.TakeCalls(), c.playCalls);
        // Stop does not forget the play: the seek after it still replays a cloud record or device
        // file from the remembered arguments.
        EXPECT_EQ(m_pVideo->Stop(4), 0);
        EXPECT_EQ(m_sdk.TakeCalls(), c.stopCalls);
        EXPECT_EQ(m_pVideo->Seek(4, 30), 0);
        EXPECT_EQ(m_sdk.TakeCalls(), c.seekCalls);
        // After a replaying seek the remembered play holds the new offset: a second seek
        // replays from it again with the same arguments.
        EXPECT_EQ(m_pVideo->Seek(4, 40), 0);
        // The expected calls are those of the first seek with 30 changed to 40. Calls without an
        // offset, such as stopCloud, contain no 30 and stay as they are.
        Calls again = c.seekCalls;
        for (std::string& s : again) {
            const size_t pos = s.find("30");
            if (pos != std::string::npos)
                s.replace(pos, 2, "40");
        }
        EXPECT_EQ(m_sdk.TakeCalls(), again);
    }
}

// Seeks are seconds from the record's begin: never below 0, and a play by time never past its
// last second.
TEST_F(VideoPlayerPlayTest, SeeksStayInsideTheRecord) {
    m_pVideo->CreatePlayer(4, Wnd());
    // The record runs from 1000 to 1600, which is 600 seconds, so the largest position is 599.
    m_pVideo->PlayDevRecordStream(4, "SN-A", 2, 1, 1000, 1600, 0, 0, "psk", "u", "pw", 0);
    m_pVideo->CreatePlayer(5, Wnd());
    m_pVideo->PlayDevRecord(5, "SN-A", 2, "rec", 1000, 1600, 700, "key", 1);
    m_sdk.TakeCalls();
    // Pairs of the position asked for and the one the SDK should get. Both edges are covered: -3
    // becomes 0, 599 stays, and 600 becomes 599.
    const std::pair<int, int> seeks[] = {{-3, 0}, {0, 0}, {599, 599}, {600, 599}, {100000, 599}};
    for (const auto& seek : seeks) {
        SCOPED_TRACE(seek.first);
        // Play id 4 plays by time and play id 5 plays a device record. Both are held to the same
        // limits, so P1 and P2 get the same seek.
        EXPECT_EQ(m_pVideo->Seek(4, seek.first), 0);
        EXPECT_EQ(m_pVideo->Seek(5, seek.first), 0);
        const std::string expected = "seek(" + std::to_string(seek.second) + ")";
        EXPECT_EQ(m_sdk.TakeCalls(), (Calls{"P1." + expected, "P2." + expected}));
    }
}

TEST_F(VideoPlayerPlayTest, SeekReturnsTheReplayResult) {
    m_pVideo->CreatePlayer(4, Wnd());
    m_pVideo->StartCloudPlayBack(4, "SN-B", 9, 2, "rid-9", "/p", 1, 7, 1, 1, "psk", 15, "u", "pw", 3);
    // Scripted after the first play has started, so the failure meets the replay that Seek makes
    // and not the original play.
    m_sdk.Script("playCloud", {-9});
    EXPECT_EQ(m_pVideo->Seek(4, 30), -9);
    m_sdk.Script("seek", {-4});
    m_pVideo->CreatePlayer(5, Wnd());
    // Play id 5 has no remembered play, so Seek goes to the player's own seek and returns its -4.
    EXPECT_EQ(m_pVideo->Seek(5, 30), -4);
}

TEST_F(VideoPlayerPlayTest, UnInitReleasesEveryPlayerAndDetachesTheListeners) {
    // Created in the order 9, 1, 4, these become P1, P2 and P3, so the order of release can be
    // told apart from the order of creation.
    m_pVideo->CreatePlayer(9, Wnd());
    m_pVideo->CreatePlayer(1, Wnd());
    m_pVideo->CreatePlayer(4, Wnd());
    m_sdk.TakeCalls();
    // Both listeners are set at this point, so the null values after UnInit show a real change.
    EXPECT_NE(m_sdk.Talker(), nullptr);
    EXPECT_NE(m_sdk.Download(), nullptr);
    EXPECT_EQ(m_pVideo->UnInit(), 0);
    // The listeners are detached before a player is released. The players then go by rising play
    // id: 1 is P2, 4 is P3 and 9 is P1.
    EXPECT_EQ(m_sdk.TakeCalls(), (Calls{"setDownloadListener(null)", "setTalkerListener(null)",
                                        "P2.uninitVideoPlay()", "P2.deleted", "P3.uninitVideoPlay()",
                                        "P3.deleted", "P1.uninitVideoPlay()", "P1.deleted"}));
    EXPECT_EQ(m_sdk.Talker(), nullptr);
    EXPECT_EQ(m_sdk.Download(), nullptr);
    // The table is empty after UnInit, so an operation on an old play id answers -1 as if no
    // player had been created.
    EXPECT_EQ(m_pVideo->Pause(9), -1);
}

}  // namespace
