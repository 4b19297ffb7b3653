// Pure parts of the media SDK: addresses, result codes, log masking, G.711, the bounded
// packet queue and the RTSP server's framing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "DownloadSpace.h"
#include "FfmpegLog.h"
#include "G711.h"
#include "HlsReadGuard.h"
#include "MediaHttp.h"
#include "MediaPaths.h"
#include "PacketQueue.h"
#include "RtspServerFraming.h"
#include "SdkLog.h"
#include "StreamGuard.h"
#include "ZROpenSdk_Utils.h"

#include <limits>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/error.h>
}

namespace {

using namespace zrsdk;

TEST(MediaPathsTest, LiveUrlCarriesTheKeyOnlyAsUserinfoAndLogUrlDropsIt) {
    std::string url = LiveUrl("127.0.0.1", 8554, "DEV1", 2, 0, "a b:@/c");
    EXPECT_EQ(url, "rtsp://key:a%20b%3A%40%2Fc@127.0.0.1:8554/live/DEV1/2/main");
    EXPECT_EQ(LogUrl(url), "rtsp://127.0.0.1:8554/live/DEV1/2/main");
    EXPECT_EQ(LiveUrl("h", 1, "DEV1", 3, 1, ""), "rtsp://h:1/live/DEV1/3/sub");
    EXPECT_EQ(LogUrl("rtsp://h:1/live/DEV1/3/sub"), "rtsp://h:1/live/DEV1/3/sub");
}

TEST(MediaPathsTest, UnsafeNamesGiveNoAddress) {
    for (const char* bad : {"", "a/b", "../x", "a b", "a?b", "x%2F"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(LiveUrl("h", 1, bad, 1, 0, ""), "");
        EXPECT_EQ(CloudUrl("h", 1, bad, 1, "r", "index.m3u8"), "");
        EXPECT_EQ(CloudUrl("h", 1, "S", 1, bad, "index.m3u8"), "");
        EXPECT_EQ(DeviceRecordUrl("h", 1, "S", bad), "");
        EXPECT_EQ(TalkUrlPath(bad), "");
    }
    EXPECT_EQ(LiveUrl("h", 0, "S", 1, 0, ""), "");  // no RTSP port known
    EXPECT_EQ(CloudUrl("h", 80, "S", 1, "r1", "download"), "http://h:80/media/cloud/S/1/r1/download");
    EXPECT_EQ(DeviceRecordUrl("h", 80, "S", "1_x"), "http://h:80/media/device/S/1_x.mp4");
}

TEST(MediaPathsTest, KeyHeadersRefuseLineBreaks) {
    EXPECT_EQ(KeyHeaders("k1"), "X-Stream-Key: k1\r\n");
    EXPECT_EQ(KeyHeaders(""), "");
    EXPECT_EQ(KeyHeaders("a\r\nX-Evil: 1"), "");
}

struct CodeCase {
    int averror;
    const char* live;
    const char* cloud;
    const char* device;
};

TEST(MediaPathsTest, OpenFailuresMapToTheirCodes) {
    const CodeCase cases[] = {
        {AVERROR_HTTP_UNAUTHORIZED, "7", "11", "1000005"}, {AVERROR_HTTP_FORBIDDEN, "3", "11", "401000"},
        {AVERROR_HTTP_NOT_FOUND, "5", "4", "404000"},      {AVERROR_HTTP_SERVER_ERROR, "8", "4", "503000"},
        {AVERROR(ECONNREFUSED), "1", "4", "-1"},           {AVERROR_EOF, "1", "4", "-1"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.averror);
        EXPECT_STREQ(LiveErrorCode(c.averror), c.live);
        EXPECT_STREQ(CloudErrorCode(c.averror), c.cloud);
        EXPECT_STREQ(DeviceRecordErrorCode(c.averror), c.device);
    }
}

TEST(FfmpegLogTest, MasksCredentialsInEveryUrlOfALine) {
    EXPECT_EQ(FfmpegLog::Mask("open rtsp://key:secret@h:1/live/x failed, then http://u:p@h/y"),
              "open rtsp://h:1/live/x failed, then http://h/y");
    EXPECT_EQ(FfmpegLog::Mask("plain rtsp://h:1/a@b"), "plain rtsp://h:1/a@b");
    EXPECT_EQ(FfmpegLog::Mask("no url here"), "no url here");
}

TEST(G711Test, MuLawRoundTripStaysWithinTheCodecStep) {
    for (int s = -32768; s <= 32767; s += 97) {
        int16_t decoded = MuLawDecode(MuLawEncode(static_cast<int16_t>(s)));
        int error = std::abs(decoded - s);
        int allowed = std::abs(s) / 16 + 16;  // logarithmic steps
        ASSERT_LE(error, allowed) << s;
    }
    EXPECT_EQ(MuLawEncode(0), 0xFF);
    EXPECT_EQ(MuLawDecode(0xFF), 0);
}

AVPacket* MakePacket(bool key, int size = 10) {
    AVPacket* p = av_packet_alloc();
    av_new_packet(p, size);
    if (key)
        p->flags |= AV_PKT_FLAG_KEY;
    return p;
}

TEST(PacketQueueTest, LiveQueueNeverGrowsAndRestartsAtAKeyFrame) {
    PacketQueue queue(4, true);
    ASSERT_TRUE(queue.Push(MakePacket(true), PacketQueue::kVideo));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue.Push(MakePacket(false), PacketQueue::kVideo));
    EXPECT_EQ(queue.Size(), 4u);
    // Full: the stale packets go, and a delta frame cannot start the picture again.
    ASSERT_TRUE(queue.Push(MakePacket(false), PacketQueue::kVideo));
    EXPECT_EQ(queue.Size(), 0u);
    ASSERT_TRUE(queue.Push(MakePacket(false), PacketQueue::kVideo));
    EXPECT_EQ(queue.Size(), 0u);
    ASSERT_TRUE(queue.Push(MakePacket(true), PacketQueue::kVideo));
    EXPECT_EQ(queue.Size(), 1u);
    EXPECT_EQ(queue.Dropped(), 6u);
    PacketQueue::Item item;
    ASSERT_TRUE(queue.Pop(&item, 10));
    EXPECT_TRUE(item.pPacket->flags & AV_PKT_FLAG_KEY);
    av_packet_free(&item.pPacket);
}

TEST(PacketQueueTest, RecordQueueWaitsForRoomInsteadOfDropping) {
    PacketQueue queue(2, false);
    ASSERT_TRUE(queue.Push(MakePacket(true), PacketQueue::kVideo));
    ASSERT_TRUE(queue.Push(MakePacket(false), PacketQueue::kVideo));
    std::atomic<bool> pushed{false};
    std::thread producer([&] {
        queue.Push(MakePacket(false), PacketQueue::kVideo);
        pushed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(pushed.load());  // full: the producer waits
    PacketQueue::Item item;
    ASSERT_TRUE(queue.Pop(&item, 100));
    av_packet_free(&item.pPacket);
    producer.join();
    EXPECT_TRUE(pushed.load());
    EXPECT_EQ(queue.Size(), 2u);
    EXPECT_EQ(queue.Dropped(), 0u);
}

TEST(PacketQueueTest, FlushStartsANewGenerationAndCloseEndsWaiting) {
    PacketQueue queue(8, false);
    ASSERT_TRUE(queue.Push(MakePacket(true), PacketQueue::kVideo));
    int generation = queue.Flush();
    EXPECT_EQ(queue.Size(), 0u);
    ASSERT_TRUE(queue.Push(MakePacket(true), PacketQueue::kAudio));
    PacketQueue::Item item;
    ASSERT_TRUE(queue.Pop(&item, 10));
    EXPECT_EQ(item.iGeneration, generation);
    EXPECT_EQ(item.eKind, PacketQueue::kAudio);
    av_packet_free(&item.pPacket);
    EXPECT_FALSE(queue.Pop(&item, 10));  // empty: time-out
    queue.Close();
    EXPECT_FALSE(queue.Push(MakePacket(true), PacketQueue::kVideo));
    EXPECT_FALSE(queue.Pop(&item, 1000));
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(SdkLogTest, KeepsItsOwnLogAtItsLevelWithinItsSize) {
    char pattern[] = "/tmp/zrsdk-log-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string path = std::string(pattern) + "/ZROpenSDK_Log/Log";
    ASSERT_EQ(
        ZROpenSdk_Utils::SetLogInfo(OPENSDK_LOG_LEVEL_INFO, path.c_str(), 600, OPENSDK_LOG_FILE_ROLLING), 0);
    SdkLog::Write(OPENSDK_LOG_LEVEL_INFO, "Test::Info", "state %d", 1);
    SdkLog::Write(OPENSDK_LOG_LEVEL_DEBUG, "Test::Debug", "detail %d", 2);  // above the level: dropped
    std::string file = SdkLog::FileFor(path);
    // The folder the SDK made for its log is its owner's alone.
    EXPECT_EQ(std::filesystem::status(std::string(pattern) + "/ZROpenSDK_Log").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    std::string text = ReadAll(file);
    EXPECT_NE(text.find("Test::Info: state 1"), std::string::npos);
    EXPECT_EQ(text.find("detail 2"), std::string::npos);
    for (int i = 0; i < 20; ++i)
        SdkLog::Write(OPENSDK_LOG_LEVEL_ERROR, "Test::Error", "line %02d", i);
    EXPECT_LE(std::filesystem::file_size(file), 600u);
    EXPECT_TRUE(std::filesystem::exists(path + ".1.log"));
    EXPECT_NE(ReadAll(file).find("line 19"), std::string::npos);
    std::filesystem::remove_all(pattern);
}

TEST(DecryptPicExTest, RefusesBadArgumentsAndForeignData) {
    unsigned char out[64];
    int length = sizeof(out);
    const unsigned char data[] = {'n', 'o', 't', ' ', 'o', 'u', 'r', 's'};
    EXPECT_EQ(ZROpenSdk_Utils::DecryptPicEx(nullptr, 4, "k", "", "", out, &length), -1);
    length = sizeof(out);
    EXPECT_EQ(ZROpenSdk_Utils::DecryptPicEx(data, 0, "k", "", "", out, &length), -1);
    length = 0;
    EXPECT_EQ(ZROpenSdk_Utils::DecryptPicEx(data, sizeof(data), "k", "", "", out, &length), -1);
    length = sizeof(out);
    EXPECT_EQ(ZROpenSdk_Utils::DecryptPicEx(data, sizeof(data), "k", "", "", out, &length), -2);
    length = sizeof(out);
    EXPECT_EQ(ZROpenSdk_Utils::DecryptPicEx(data, sizeof(data), "", "", "", out, &length), -3);  // no secret
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    length = 4;
    EXPECT_EQ(ZROpenSdk_Utils::DecryptPicEx(jpeg, sizeof(jpeg), "", "", "", out, &length), -4);
    length = sizeof(out);
    ASSERT_EQ(ZROpenSdk_Utils::DecryptPicEx(jpeg, sizeof(jpeg), "", "", "", out, &length), 0);
    EXPECT_EQ(length, static_cast<int>(sizeof(jpeg)));
}

TEST(StreamGuardTest, SizesBeyondWhatCamerasMakeAreRefused) {
    struct Case {
        int width;
        int height;
        bool refused;
    };
    for (const Case& c : {Case{7680, 4320, false}, Case{4320, 7680, false}, Case{7681, 4320, true},
                          Case{8192, 8192, true}, Case{16384, 2160, true}, Case{0, 0, false}, Case{-1, 99999, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(!StreamGuard::PictureSize(c.width, c.height).empty(), c.refused);
    }
    EXPECT_TRUE(StreamGuard::UnitSize(StreamGuard::kMaxUnitBytes).empty());
    EXPECT_FALSE(StreamGuard::UnitSize(StreamGuard::kMaxUnitBytes + 1).empty());
    EXPECT_TRUE(StreamGuard::PlaylistSize(StreamGuard::kMaxPlaylistBytes).empty());
    EXPECT_FALSE(StreamGuard::PlaylistSize(StreamGuard::kMaxPlaylistBytes + 1).empty());
}

TEST(StreamGuardTest, BytesAndLiveTimeWithoutAPictureEndAStreamAndAPictureStartsThemAgain) {
    auto now = std::chrono::steady_clock::time_point{};
    const auto clock = [&now] { return now; };
    StreamGuard live(true, clock);
    StreamGuard record(false, clock);
    const int64_t half = StreamGuard::kMaxBytesWithoutPicture / 2;
    for (StreamGuard* guard : {&live, &record}) {
        EXPECT_EQ(guard->Read(half), "");
        EXPECT_EQ(guard->Read(half), "");
        guard->PictureShown();  // counts start again
        EXPECT_EQ(guard->Read(half), "");
        EXPECT_EQ(guard->Read(half), "");
        EXPECT_NE(guard->Read(1), "");  // past the bound without a picture
    }
    StreamGuard waiting(true, clock);
    StreamGuard paused(false, clock);
    now += StreamGuard::kMaxLiveWaitWithoutPicture;
    EXPECT_EQ(waiting.Waited(), "");
    now += std::chrono::milliseconds(1);
    EXPECT_NE(waiting.Waited(), "");
    EXPECT_EQ(paused.Waited(), "");  // a record may be paused as long as it likes
    waiting.PictureShown();
    EXPECT_EQ(waiting.Waited(), "");
}

// The bounds that count what a source sent at the transport, and where they start to refuse.
TEST(TransportBoundsTest, EachRefusesJustPastItsBound) {
    const int64_t kept = DownloadSpace::kKeptBytes;
    struct Case {
        const char* what;
        std::string why;
        bool refused;
    } cases[] = {
        {"bytes without a packet at the bound", StreamGuard::BytesWithoutPacket(StreamGuard::kMaxBytesWithoutPicture), false},
        {"one more", StreamGuard::BytesWithoutPacket(StreamGuard::kMaxBytesWithoutPicture + 1), true},
        {"free space unknown", DownloadSpace::Shortage(-1), false},
        {"free space at what a download keeps", DownloadSpace::Shortage(kept), false},
        {"one byte short of it", DownloadSpace::Shortage(kept - 1), true},
        {"no space", DownloadSpace::Shortage(0), true},
        {"150 MiB free", DownloadSpace::Shortage(int64_t{150} << 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!c.why.empty(), c.refused) << c.why;
    }
    // A record may take what the disk has free beyond what a download keeps; no limit when the
    // free space is unknown.
    EXPECT_EQ(DownloadSpace::RecordCeiling(int64_t{150} << 20), (int64_t{150} << 20) - kept);
    EXPECT_EQ(DownloadSpace::RecordCeiling(kept), 0);
    EXPECT_EQ(DownloadSpace::RecordCeiling(0), 0);
    EXPECT_EQ(DownloadSpace::RecordCeiling(-1), std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(HlsReadGuard::StartsPlaylist("#EXTM3U\n#EXT-X-VERSION:3"));
    EXPECT_FALSE(HlsReadGuard::StartsPlaylist("#EXTM3"));
    EXPECT_FALSE(HlsReadGuard::StartsPlaylist(std::string("\x47\x40\x00\x10", 4)));
    EXPECT_EQ(MediaHttp::Url("127.0.0.1", 8080, "/media/info"), "http://127.0.0.1:8080/media/info");
    EXPECT_EQ(MediaHttp::Url("::1", 8080, "/media/info"), "http://[::1]:8080/media/info");
}

// What a server sends on the RTSP connection, fed as it comes (in one piece and a byte at a
// time): a message whose declared body is beyond the bound is refused at its head, however its
// head is written as FFmpeg reads it, and so is a frame inside a head (FFmpeg reads such a head
// one way before the play streams and another while it streams); frames between messages (after
// '\r's too, which FFmpeg reads through) and messages within the bounds pass, their bodies skipped
// as FFmpeg skips them.
TEST(RtspServerFramingTest, AMessageDeclaringABodyBeyondItsBoundIsRefusedAtItsHead) {
    const int64_t max = RtspServerFraming::kMaxBodyBytes;
    const std::string ok = "RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n";
    const std::string frame = std::string("$\x00\x00\x08", 4) + std::string(8, 'r');
    auto reply = [](const std::string& length) {
        return "RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Length: " + length + "\r\n\r\n";
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"a reply without a body, a frame, a reply with a body", ok + frame + reply("4") + "v=0\n" + ok, false},
        {"a body at the bound", reply(std::to_string(max)) + std::string(static_cast<size_t>(max), 'b') + frame, false},
        {"one byte more", reply(std::to_string(max + 1)), true},
        {"two gigabytes", reply("2000000000"), true},
        {"more than a 64-bit number", reply("99999999999999999999999"), true},
        {"written with a plus", reply("+2000000000"), true},
        {"after many blanks", reply(std::string(200, ' ') + "2000000000"), true},
        {"lower case, lines ended by \\n alone", "RTSP/1.0 200 OK\ncontent-length:2000000000\n\n", true},
        {"its end written \\r\\r\\n", "RTSP/1.0 200 OK\r\nContent-Length: 2000000000\r\n\r\r\n", true},
        {"a frame inside its head", "RTSP/1.0 200 OK\r\n" + frame + "Content-Length: 2000000000\r\n\r\n", true},
        {"hidden in the body of a head a frame cuts short",
         "RTSP/1.0 200 OK\r\nContent-Length: 53\r\n" + frame + "\r\n" + reply("2000000000"), true},
        {"a frame inside a head declaring no body", "RTSP/1.0 200 OK\r\n" + frame + "CSeq: 3\r\n\r\n", true},
        {"a frame after the \\r of a line's start", "RTSP/1.0 200 OK\r\n\r" + frame + "\n", true},
        {"a frame after a \\r where a message would start", "\r" + frame + ok, false},
        {"frames after \\r\\r between replies", ok + "\r\r" + frame + "\r" + frame + reply("4") + "v=0\n" + ok,
         false},
        {"a frame after a \\r, then a reply declaring too much", "\r" + frame + reply("2000000000"), true},
        {"a frame after a \\r, then a frame inside a head",
         "\r" + frame + "RTSP/1.0 200 OK\r\n" + frame + "Content-Length: 2000000000\r\n\r\n", true},
        {"a body holding what looks like a frame", reply("12") + frame + ok, false},
        {"the body of an earlier reply skipped", reply("30") + std::string(30, 'x') + reply("2000000000"), true},
        {"a negative length: no body", reply("-5") + ok, false},
        {"a frame shorter than any packet", std::string("$\x00\x00\x07", 4) + std::string(7, 'r'), true},
        {"a head at its bound", "RTSP/1.0 200 OK\r\nX: " + std::string(RtspServerFraming::kMaxHeadBytes - 24, 'h') +
                                    "\r\n\r\n", false},
        {"a head beyond it", "RTSP/1.0 200 OK\r\nX: " + std::string(RtspServerFraming::kMaxHeadBytes, 'h'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RtspServerFraming whole;
        EXPECT_EQ(!whole.Take(c.bytes.data(), c.bytes.size()).empty(), c.refused);
        RtspServerFraming bytewise;
        std::string why;
        for (size_t i = 0; i < c.bytes.size() && why.empty(); ++i)
            why = bytewise.Take(c.bytes.data() + i, 1);
        EXPECT_EQ(!why.empty(), c.refused) << why;
    }
}

}  // namespace
