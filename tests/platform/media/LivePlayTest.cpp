// Live play against devcloud's media server: opening code, first picture, size, bytes,
// access codes, snapshot, local recording and listener removal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <vtl/DPrintLog.h>

#include "MediaServerSuite.h"
#include "RecordingListener.h"
#include "ZROpenSDK_Api.h"
#include "ZROpenSDK_VideoPlay.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace mediatest {
namespace {

class LivePlayTest : public MediaServerSuite {};

// The media server's clips: 25 pictures a second, a key frame every second.
constexpr int kClipPicturesPerSecond = 25;

// Waits until the sink has shown at least `count` pictures; false after a minute without.
bool SinkReaches(CountingSink& sink, int count) {
    for (int waited = 0; waited < 60000; waited += 10) {
        {
            std::lock_guard<std::mutex> lock(sink.mutex);
            if (sink.frames >= count)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int Shown(CountingSink& sink) {
    std::lock_guard<std::mutex> lock(sink.mutex);
    return sink.frames;
}

// Width, height and duration (seconds) of a media file, read with libavformat.
bool Probe(const std::string& path, int* width, int* height, double* seconds) {
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0)
        return false;
    bool ok = avformat_find_stream_info(input, nullptr) >= 0;
    int video = ok ? av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    if (video >= 0) {
        *width = input->streams[video]->codecpar->width;
        *height = input->streams[video]->codecpar->height;
        *seconds =
            input->duration != AV_NOPTS_VALUE ? input->duration / static_cast<double>(AV_TIME_BASE) : 0;
    }
    avformat_close_input(&input);
    return video >= 0;
}

// The complete top-level fragments (moof boxes) of an MP4 file.
int WholeFragments(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const long long size = in.tellg();
    long long at = 0;
    int fragments = 0;
    while (size - at >= 8) {
        unsigned char head[8] = {0};
        in.seekg(at);
        if (!in.read(reinterpret_cast<char*>(head), 8))
            break;
        const long long box =
            (static_cast<long long>(head[0]) << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
        if (box < 8 || at + box > size)
            break;
        fragments += std::memcmp(head + 4, "moof", 4) == 0;
        at += box;
    }
    return fragments;
}

// The video packets libavformat reads from a file, up to where it is cut (-1: it cannot be
// opened at all).
int VideoPacketsRead(const std::string& path) {
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    int packets = 0;
    int video = -1;
    if (avformat_find_stream_info(input, nullptr) >= 0)
        video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    while (video >= 0 && av_read_frame(input, packet) >= 0) {
        packets += packet->stream_index == video && packet->size > 0;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return video >= 0 ? packets : -1;
}

struct StreamCase {
    int streamType;
    int width;
    int height;
};

TEST_F(LivePlayTest, ReportsOpeningThenFirstPictureItsSizeAndGrowingBytes) {
    for (const StreamCase& c : {StreamCase{1, 640, 360}, StreamCase{0, 1280, 720}}) {
        SCOPED_TRACE(c.streamType);
        RecordingListener listener;
        CountingSink sink(320, 180);
        ZROpenSDK_VideoPlay player;
        ASSERT_EQ(player.initVideoPlay(7, &sink), 0);
        player.setPlayerListener(&listener);
        ASSERT_EQ(player.playRtspReal("", "DEVOPEN", "", 1, c.streamType, true), 0);
        ASSERT_TRUE(listener.Wait([&] { return listener.began; }));
        {
            std::lock_guard<std::mutex> lock(listener.mutex);
            ASSERT_FALSE(listener.results.empty());
            EXPECT_EQ(listener.results[0].code, "4");
            EXPECT_EQ(listener.results[0].type, 0);
            EXPECT_EQ(listener.results[0].playId, 7);
            EXPECT_EQ(listener.width, c.width);
            EXPECT_EQ(listener.height, c.height);
        }
        ASSERT_TRUE(listener.Wait([&] { return listener.bytes > 0; }));
        long long first = listener.Get(listener.bytes);
        EXPECT_TRUE(listener.Wait([&] { return listener.bytes > first; }));
        {
            std::lock_guard<std::mutex> lock(sink.mutex);
            EXPECT_GT(sink.frames, 0);
            EXPECT_EQ(sink.lastW, 320);  // scaled to the sink's size
            EXPECT_EQ(sink.lastH, 180);
            EXPECT_EQ(sink.lastStride, 320 * 4);
            EXPECT_EQ(sink.firstPixelAlpha, 255);
        }
        EXPECT_EQ(player.stopRtspReal(), 0);
        player.uninitVideoPlay();
    }
}

struct AccessCase {
    const char* serial;
    const char* key;
    const char* code;
};

TEST_F(LivePlayTest, EachAccessOutcomeHasItsOwnCode) {
    const AccessCase cases[] = {
        {"DEVKEY", MediaServerProcess::kDevKeyStream, "4"}, {"DEVKEY", MediaServerProcess::kDevKeyText, "7"},
        {"DEVKEY", "wrong", "7"}, {"DEVKEY", "", "7"},
        {"DEVPWD", "Pwd-456", "4"}, {"DEVPWD", "wrong", "3"}, {"DEVOFF", "", "8"},
        {"DEVNONE", "", "5"},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(std::string(c.serial) + "/" + c.key);
        RecordingListener listener;
        ZROpenSDK_VideoPlay player;
        ASSERT_EQ(player.initVideoPlay(1, nullptr), 0);
        player.setPlayerListener(&listener);
        ASSERT_EQ(player.playRtspReal("", c.serial, c.key, 1, 1, true), 0);
        ASSERT_TRUE(listener.Wait([&] { return !listener.results.empty(); }));
        std::lock_guard<std::mutex> lock(listener.mutex);
        EXPECT_EQ(listener.results[0].code, c.code);
        EXPECT_EQ(listener.results[0].type, 0);
    }
}

TEST_F(LivePlayTest, SnapshotIsAJpegOfTheClipSize) {
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    ASSERT_EQ(player.initVideoPlay(2, nullptr), 0);
    EXPECT_EQ(player.snapShot((s_server->TempFolder() + "/none.jpg").c_str()), -1);  // nothing plays
    player.setPlayerListener(&listener);
    ASSERT_EQ(player.playRtspReal("", "DEVOPEN", "", 1, 1, true), 0);
    ASSERT_TRUE(listener.Wait([&] { return listener.began; }));
    std::string path = s_server->TempFolder() + "/snap.jpg";
    ASSERT_EQ(player.snapShot(path.c_str()), 0);
    int w = 0;
    int h = 0;
    double seconds = 0;
    ASSERT_TRUE(Probe(path, &w, &h, &seconds));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
}

TEST_F(LivePlayTest, LocalRecordingIsAnMp4AsLongAsTheRecordedTime) {
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    ASSERT_EQ(player.initVideoPlay(3, nullptr), 0);
    player.setPlayerListener(&listener);
    ASSERT_EQ(player.playRtspReal("", "DEVOPEN", "", 1, 1, true), 0);
    ASSERT_TRUE(listener.Wait([&] { return listener.began; }));
    std::string path = s_server->TempFolder() + "/rec.mp4";
    ASSERT_EQ(player.startRecord(path.c_str()), 0);
    EXPECT_EQ(player.startRecord(path.c_str()), -1);  // one recording at a time
    ASSERT_TRUE(listener.Wait([&] { return WholeFragments(path) >= 3; }, 60000));
    ASSERT_EQ(player.stopRecord(), 0);
    EXPECT_EQ(player.stopRecord(), -1);
    int w = 0;
    int h = 0;
    double seconds = 0;
    ASSERT_TRUE(Probe(path, &w, &h, &seconds));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    // The file starts at the first key frame after the start (one per second) and holds at least
    // its whole fragments. Its time is the stream's, counted from its first picture: as long as
    // the pictures it holds at the clip's 25 a second (give or take one), whatever the machine's
    // speed (a play that fell behind on a loaded machine and caught up while recording may well
    // record more than the time between the start and the stop).
    const int pictures = VideoPacketsRead(path);
    EXPECT_GE(pictures, kClipPicturesPerSecond);
    EXPECT_NEAR(seconds, pictures / static_cast<double>(kClipPicturesPerSecond),
                1.0 / kClipPicturesPerSecond);
}

// A recording cut short (the process killed, the disk full) plays up to its last whole
// fragment: the file as it stands while recording (what a kill would leave), and the finished
// file cut at several places, each open with libavformat and give at least the key frame of
// every whole fragment before the cut.
TEST_F(LivePlayTest, LocalRecordingCutShortStillPlays) {
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    ASSERT_EQ(player.initVideoPlay(5, nullptr), 0);
    player.setPlayerListener(&listener);
    ASSERT_EQ(player.playRtspReal("", "DEVOPEN", "", 1, 1, true), 0);
    ASSERT_TRUE(listener.Wait([&] { return listener.began; }));
    const std::string path = s_server->TempFolder() + "/cut.mp4";
    ASSERT_EQ(player.startRecord(path.c_str()), 0);
    ASSERT_TRUE(listener.Wait([&] { return WholeFragments(path) >= 3; }, 60000));
    const std::string crashed = s_server->TempFolder() + "/crashed.mp4";
    std::filesystem::copy_file(path, crashed, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(player.stopRecord(), 0);

    const int crashedFragments = WholeFragments(crashed);
    EXPECT_GE(VideoPacketsRead(crashed), crashedFragments);
    const int whole = VideoPacketsRead(path);
    ASSERT_GT(whole, 0);
    const uintmax_t size = std::filesystem::file_size(path);
    for (const uintmax_t cut : {size / 3, size / 2, size * 3 / 4, size - 1}) {
        SCOPED_TRACE(cut);
        const std::string part = s_server->TempFolder() + "/part.mp4";
        std::filesystem::copy_file(path, part, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(part, cut);
        const int fragments = WholeFragments(part);
        EXPECT_GE(fragments, 1);
        const int read = VideoPacketsRead(part);
        EXPECT_GE(read, fragments);
        EXPECT_LE(read, whole);
    }
}

TEST_F(LivePlayTest, NoCallbackArrivesAfterUninit) {
    RecordingListener listener;
    CountingSink sink;
    ZROpenSDK_VideoPlay player;
    ASSERT_EQ(player.initVideoPlay(4, &sink), 0);
    player.setPlayerListener(&listener);
    ASSERT_EQ(player.playRtspReal("", "DEVOPEN", "", 1, 1, true), 0);
    ASSERT_TRUE(listener.Wait([&] { return listener.began && listener.bytes > 0; }));
    player.uninitVideoPlay();
    int calls = listener.Calls();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(listener.Calls(), calls);
    EXPECT_EQ(player.pause(), -1);  // the play is gone
}

TEST_F(LivePlayTest, SoundGoesOnAndOffWhileThePictureGoesOn) {
    RecordingListener listener;
    CountingSink sink;
    ZROpenSDK_VideoPlay player;
    ASSERT_EQ(player.initVideoPlay(6, &sink), 0);
    EXPECT_EQ(player.playAudio(), -1);  // nothing plays yet
    player.setPlayerListener(&listener);
    ASSERT_EQ(player.playRtspReal("", "DEVOPEN", "", 1, 1, true), 0);
    ASSERT_TRUE(listener.Wait([&] { return listener.began; }));
    // PulseAudio when there is a server, else the null sink: the play goes on either way.
    ASSERT_EQ(player.playAudio(), 0);
    EXPECT_TRUE(SinkReaches(sink, Shown(sink) + kClipPicturesPerSecond / 2));
    EXPECT_EQ(player.stopAudio(), 0);
    EXPECT_TRUE(SinkReaches(sink, Shown(sink) + kClipPicturesPerSecond / 2));
}

TEST_F(LivePlayTest, PauseFreezesThePictureAndResumeContinues) {
    RecordingListener listener;
    CountingSink sink;
    ZROpenSDK_VideoPlay player;
    ASSERT_EQ(player.initVideoPlay(8, &sink), 0);
    player.setPlayerListener(&listener);
    ASSERT_EQ(player.playRtspReal("", "DEVOPEN", "", 1, 1, true), 0);
    ASSERT_TRUE(listener.Wait([&] { return listener.began; }));
    ASSERT_EQ(player.pause(), 0);
    const int frozen = Shown(sink);
    // The stream still flows: as many bytes again as until the pause (its first key frame
    // included), a second of pictures or more, of which the sink gets at most the one that was
    // on its way when the play paused.
    const long long bytes = listener.Get(listener.bytes);
    ASSERT_TRUE(listener.Wait([&] { return listener.bytes >= 2 * bytes; }, 60000));
    EXPECT_LE(Shown(sink), frozen + 1);
    ASSERT_EQ(player.resume(), 0);
    EXPECT_TRUE(SinkReaches(sink, frozen + 2));
}

TEST_F(LivePlayTest, ALostStreamReportsTheConnectionCode) {
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    ASSERT_EQ(player.initVideoPlay(9, nullptr), 0);
    player.setPlayerListener(&listener);
    {
        MediaServerProcess own;  // a server of this test alone, stopped while the stream plays
        ASSERT_TRUE(own.Started()) << own.Error();
        ZROpenSDK_Api::GetInstance()->initOpenApi(own.Host().c_str(), own.HttpPort(), "");
        ASSERT_EQ(player.playRtspReal("", "DEVOPEN", "", 1, 1, true), 0);
        ASSERT_TRUE(listener.Wait([&] { return listener.began; }));
    }
    ASSERT_TRUE(listener.Wait([&] { return listener.results.size() >= 2; }));
    std::lock_guard<std::mutex> lock(listener.mutex);
    EXPECT_EQ(listener.results[0].code, "4");
    EXPECT_EQ(listener.results[1].code, "1");
    EXPECT_EQ(listener.results[1].type, 0);
}

TEST_F(LivePlayTest, KeysNeverReachTheLog) {
    std::mutex mutex;
    std::vector<std::string> lines;
    vtl::DPrintLog* log = vtl::DPrintLog::instance();
    int level = log->GetLevel();
    log->SetLevel(0);
    log->SetCaptureSink([&](int, const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });
    // Live takes the stream key, a cloud record the typed text.
    struct Keys {
        const char* live;
        const char* cloud;
    };
    for (const Keys& key : {Keys{MediaServerProcess::kDevKeyStream, MediaServerProcess::kDevKeyText},
                            Keys{"Secret-Wrong-1", "Secret-Wrong-1"}}) {
        RecordingListener listener;
        ZROpenSDK_VideoPlay player;
        ASSERT_EQ(player.initVideoPlay(10, nullptr), 0);
        player.setPlayerListener(&listener);
        ASSERT_EQ(player.playRtspReal("", "DEVKEY", key.live, 1, 1, true), 0);
        ASSERT_TRUE(listener.Wait([&] { return listener.began || !listener.results.empty(); }));
        ASSERT_EQ(player.playCloud("", "DEVKEY", 1, key.cloud, "rec1", 0, 0, 10), 0);
        ASSERT_TRUE(listener.Wait([&] { return listener.results.size() >= 2 || listener.began; }));
        player.uninitVideoPlay();
    }
    log->SetCaptureSink(nullptr);
    log->SetLevel(level);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(MediaServerProcess::kDevKeyText), std::string::npos) << line;
        EXPECT_EQ(line.find(MediaServerProcess::kDevKeyStream), std::string::npos) << line;
        EXPECT_EQ(line.find("Secret-Wrong-1"), std::string::npos) << line;
    }
}

TEST_F(LivePlayTest, OperationsWithoutAPlayFail) {
    ZROpenSDK_VideoPlay player;
    ASSERT_EQ(player.initVideoPlay(5, nullptr), 0);
    EXPECT_EQ(player.stopRtspReal(), -1);
    EXPECT_EQ(player.startRecord("/tmp/x.mp4"), -1);
    EXPECT_EQ(player.seek(3), -1);
    EXPECT_EQ(player.playRtspReal("", "bad/serial", "", 1, 1, true), -1);  // refused before any request
}

}  // namespace
}  // namespace mediatest
