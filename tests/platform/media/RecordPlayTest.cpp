// Cloud records (HLS), device records (HTTP), downloads, talk and picture decryption against
// devcloud's media server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "MediaServerSuite.h"
#include "RecordingListener.h"
#include "ScopedEnv.h"
#include "ZROpenSDK_Api.h"
#include "ZROpenSDK_AudioTalk.h"
#include "ZROpenSDK_Download.h"
#include "ZROpenSDK_VideoPlay.h"
#include "ZROpenSdk_Utils.h"

namespace mediatest {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int ZroDecrypt(const std::string& cipher, const char* key, const char* password, std::vector<unsigned char>* out,
               int* length) {
    return ZROpenSdk_Utils::DecryptPicEx(reinterpret_cast<const unsigned char*>(cipher.data()),
                                         static_cast<int>(cipher.size()), key, "", password, out->data(), length);
}

class RecordPlayTest : public MediaServerSuite {};

// The clip has one key frame per second.
constexpr int kKeyFrameInterval = 1;

TEST_F(RecordPlayTest, CloudPlayStartsAtItsOffsetAndSeekLandsWithinAKeyFrameInterval) {
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    ASSERT_EQ(player.initVideoPlay(100, nullptr), 0);
    player.setPlayerListener(&listener);
    ASSERT_EQ(player.playCloud("", "DEVKEY", 1, MediaServerProcess::kDevKeyText, "rec1", 12, 0, 10), 0);
    ASSERT_TRUE(listener.Wait([&] { return listener.began && !listener.times.empty(); }, 20000));
    int first = listener.Get(listener.times).front();
    EXPECT_GE(first, 12 - kKeyFrameInterval);
    EXPECT_LE(first, 12 + kKeyFrameInterval);
    EXPECT_EQ(listener.width, 640);

    ASSERT_EQ(player.seek(4), 0);
    // Every position before the seek was >= 11: the first smaller one comes from the seek.
    ASSERT_TRUE(listener.Wait([&] {
        return std::any_of(listener.times.begin(), listener.times.end(), [](int t) { return t < 10; });
    }));
    auto times = listener.Get(listener.times);
    int landed = *std::find_if(times.begin(), times.end(), [](int t) { return t < 10; });
    EXPECT_GE(landed, 4 - kKeyFrameInterval);
    EXPECT_LE(landed, 4 + kKeyFrameInterval);

    // Pause holds the position; speed and resume are accepted.
    EXPECT_EQ(player.setPlaySpeed(4.0f), 0);
    EXPECT_EQ(player.setPlaySpeed(0.0f), -1);
    EXPECT_EQ(player.pause(), 0);
    EXPECT_EQ(player.resume(), 0);
    EXPECT_EQ(player.stopCloud(), 0);
}

TEST_F(RecordPlayTest, PauseHoldsTheCloudPlayAndSpeedShortensIt) {
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    ASSERT_EQ(player.initVideoPlay(102, nullptr), 0);
    player.setPlayerListener(&listener);
    ASSERT_EQ(player.playCloud("", "DEVKEY", 1, MediaServerProcess::kDevKeyText, "rec1", 1180, 0, 10), 0);
    ASSERT_TRUE(listener.Wait([&] { return listener.times.size() >= 2; }, 20000));
    ASSERT_EQ(player.pause(), 0);
    // The picture the player was handing on as the pause came may still report its second,
    // however late a loaded machine lets it; nothing after it does. Playing on, the record
    // would report three more seconds meanwhile.
    const size_t held = listener.Get(listener.times).size();
    EXPECT_FALSE(listener.Wait([&] { return listener.times.size() > held + 1; }, 3000));
    // The last 20 s of the 20-minute record at 16 times the speed: the end comes long before
    // 20 s have passed.
    ASSERT_EQ(player.setPlaySpeed(16.0f), 0);
    ASSERT_EQ(player.resume(), 0);
    EXPECT_TRUE(listener.Wait([&] { return listener.finished; }, 12000));
    auto times = listener.Get(listener.times);
    EXPECT_GE(times.back(), 1198);
}

TEST_F(RecordPlayTest, CloudPlayWithAWrongKeyReportsTheKeyCode) {
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    ASSERT_EQ(player.initVideoPlay(101, nullptr), 0);
    player.setPlayerListener(&listener);
    ASSERT_EQ(player.playCloud("", "DEVKEY", 1, "nope", "rec1", 0, 0, 10), 0);
    ASSERT_TRUE(listener.Wait([&] { return !listener.results.empty(); }));
    std::lock_guard<std::mutex> lock(listener.mutex);
    EXPECT_EQ(listener.results[0].code, "11");
    EXPECT_EQ(listener.results[0].type, 1);
    EXPECT_FALSE(listener.began);
}

struct DeviceCase {
    const char* serial;
    const char* key;
    const char* code;
};

TEST_F(RecordPlayTest, DeviceRecordAccessCodes) {
    const DeviceCase cases[] = {{"DEVKEY", MediaServerProcess::kDevKeyStream, "1000"},
                                {"DEVKEY", MediaServerProcess::kDevKeyText, "1000005"},
                                {"DEVKEY", "bad", "1000005"},
                                {"DEVPWD", "bad", "401000"},
                                {"DEVOFF", "", "503000"},
                                {"DEVNONE", "", "404000"}};
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.serial);
        RecordingListener listener;
        ZROpenSDK_VideoPlay player;
        ASSERT_EQ(player.initVideoPlay(150, nullptr), 0);
        player.setPlayerListener(&listener);
        ASSERT_EQ(player.playDeviceRecordByFileName("", c.serial, c.key, "1_rec1", 0, false), 0);
        ASSERT_TRUE(listener.Wait([&] { return !listener.results.empty(); }));
        std::lock_guard<std::mutex> lock(listener.mutex);
        EXPECT_EQ(listener.results[0].code, c.code);
        EXPECT_EQ(listener.results[0].type, 5);
    }
}

TEST_F(RecordPlayTest, DeviceRecordPlaysToItsEnd) {
    RecordingListener listener;
    ZROpenSDK_VideoPlay player;
    ASSERT_EQ(player.initVideoPlay(151, nullptr), 0);
    player.setPlayerListener(&listener);
    // The record lasts 20 minutes: from 2 s before its end.
    ASSERT_EQ(player.playDeviceRecordByFileName("", "DEVKEY", MediaServerProcess::kDevKeyStream, "1_rec1", 1198, false), 0);
    ASSERT_TRUE(listener.Wait([&] { return listener.finished; }, 20000));
    auto times = listener.Get(listener.times);
    ASSERT_FALSE(times.empty());
    EXPECT_GE(times.front(), 1198 - kKeyFrameInterval);
    EXPECT_LE(times.back(), 1200);
    EXPECT_TRUE(listener.Get(listener.began));
}

// Plays by time start at their offset, report positions from their begin (not the epoch) and
// end at their end time, reporting the end; both calls, a whole record and a trimmed one.
TEST_F(RecordPlayTest, DeviceRecordByTimeStartsAtItsOffsetAndEndsAtItsEnd) {
    struct Case {
        const char* name;
        bool byUtc;
        int span;    // end - begin
        int offset;  // where the play starts
    };
    const Case cases[] = {{"by time, whole record, 600 s in", true, 1200, 600},
                          {"by time, trimmed to 6 s", true, 6, 3},
                          {"time range, trimmed to 5 s", false, 5, 2}};
    const int begin = 1700000000;
    int id = 152;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingListener listener;
        ZROpenSDK_VideoPlay player;
        ASSERT_EQ(player.initVideoPlay(id++, nullptr), 0);
        player.setPlayerListener(&listener);
        auto play = [&](int end, int offset) {
            return c.byUtc ? player.playDeviceRecordByUtcTime("", "DEVKEY", MediaServerProcess::kDevKeyStream, 1, begin, end, offset,
                                                              0, false)
                           : player.playDeviceRecord("", "DEVKEY", MediaServerProcess::kDevKeyStream, 1, "rec", begin, end, offset,
                                                     false);
        };
        EXPECT_EQ(play(begin - 1, 0), -1);
        EXPECT_EQ(play(begin + c.span, -1), -1);
        ASSERT_EQ(play(begin + c.span, c.offset), 0);
        ASSERT_TRUE(listener.Wait([&] { return !listener.times.empty(); }));
        const int first = listener.Get(listener.times).front();
        EXPECT_GE(first, c.offset - kKeyFrameInterval);
        EXPECT_LE(first, c.offset + kKeyFrameInterval);
        if (c.span < 60) {
            ASSERT_TRUE(listener.Wait([&] { return listener.finished; }, 20000));
            const auto times = listener.Get(listener.times);
            EXPECT_EQ(times.back(), c.span);
            EXPECT_TRUE(std::all_of(times.begin(), times.end(), [&](int t) { return t <= c.span; }));
        }
        EXPECT_EQ(player.stopDeviceRecord(), 0);
    }
}

TEST_F(RecordPlayTest, DownloadEqualsTheServedRecord) {
    RecordingListener listener;
    ZROpenSDK_Download* download = ZROpenSDK_Download::getInstance();
    download->setDownloadListener(&listener);
    std::string path = s_server->TempFolder() + "/download.mp4";
    ASSERT_EQ(download->startDownload(1, "", path.c_str(), "DEVKEY", 1, MediaServerProcess::kDevKeyText, "rec1", 0, 10), 0);
    ASSERT_TRUE(listener.Wait([&] { return listener.downloadStates.size() >= 2; }));
    EXPECT_EQ(listener.Get(listener.downloadStates), (std::vector<std::string>{"1", "2"}));

    httplib::Client client(s_server->Host(), s_server->HttpPort());
    auto served = client.Get("/media/cloud/DEVKEY/1/rec1/download", {{"X-Stream-Key", MediaServerProcess::kDevKeyText}});
    ASSERT_TRUE(served);
    ASSERT_EQ(served->status, 200);
    std::string file = ReadFile(path);
    EXPECT_EQ(file.size(), served->body.size());
    EXPECT_TRUE(file == served->body);
    EXPECT_EQ(listener.Get(listener.downloaded), static_cast<long long>(file.size()));
    EXPECT_EQ(download->stopDownload(1), 0);
    EXPECT_EQ(download->stopDownload(1), -1);

    // A wrong key: state "11" and no file.
    std::string refused = s_server->TempFolder() + "/refused.mp4";
    ASSERT_EQ(download->startDownload(2, "", refused.c_str(), "DEVKEY", 1, "bad", "rec1", 0, 10), 0);
    ASSERT_TRUE(listener.Wait([&] { return listener.downloadStates.size() >= 4; }));
    EXPECT_EQ(listener.Get(listener.downloadStates).back(), "11");
    EXPECT_FALSE(std::ifstream(refused).good());
    EXPECT_EQ(download->stopDownload(2), 0);
    download->setDownloadListener(nullptr);
}

TEST_F(RecordPlayTest, TalkIsAcknowledgedAndFinished) {
    ScopedEnv tone("VESK_TALK_TONE", "1");  // no microphone here: the generated tone talks
    RecordingListener listener;
    ZROpenSDK_AudioTalk* talk = ZROpenSDK_AudioTalk::GetInstance();
    talk->setTalkerListener(&listener);
    EXPECT_EQ(talk->stopTalk(), -1);
    ASSERT_EQ(talk->playTalk("", "DEVKEY", MediaServerProcess::kDevKeyStream, true), 0);
    ASSERT_TRUE(listener.Wait([&] { return !listener.talkResults.empty(); }));
    EXPECT_EQ(listener.Get(listener.talkResults).front(), "4/0");
    EXPECT_GT(talk->SentBytes(), 0);
    EXPECT_EQ(talk->stopTalk(), 0);
    EXPECT_EQ(listener.Get(listener.talkResults).back(), "6/1");

    ASSERT_EQ(talk->playTalk("", "DEVKEY", "bad", true), 0);
    ASSERT_TRUE(listener.Wait([&] { return listener.talkResults.size() >= 3; }));
    EXPECT_EQ(listener.Get(listener.talkResults).back(), "1/0");
    talk->stopTalk();
    talk->setTalkerListener(nullptr);
}

// With no sound server (and the tone not chosen) nothing the user says could reach the device:
// the talk fails instead of reporting an open talk that sends nothing.
TEST_F(RecordPlayTest, TalkWithoutSoundToCaptureFailsAndSendsNothing) {
    ScopedEnv tone("VESK_TALK_TONE", nullptr);
    ScopedEnv pulse("PULSE_SERVER", "unix:/nonexistent/vesk-no-sound-server");
    RecordingListener listener;
    ZROpenSDK_AudioTalk* talk = ZROpenSDK_AudioTalk::GetInstance();
    talk->setTalkerListener(&listener);
    ASSERT_EQ(talk->playTalk("", "DEVKEY", MediaServerProcess::kDevKeyStream, true), 0);
    ASSERT_TRUE(listener.Wait([&] { return !listener.talkResults.empty(); }));
    EXPECT_EQ(listener.Get(listener.talkResults), std::vector<std::string>{"1/0"});
    EXPECT_EQ(talk->SentBytes(), 0);
    talk->stopTalk();
    EXPECT_EQ(listener.Get(listener.talkResults), std::vector<std::string>{"1/0"});  // no "finished"
    talk->setTalkerListener(nullptr);
}

// The picture is encrypted under the channel's stream key; the client hands over either that key
// or the text the user typed for a cloud record (kept by the client as the playback key), from
// which the SDK makes the stream key.
TEST_F(RecordPlayTest, EncryptedPictureDecryptsWithTheKeyOnly) {
    httplib::Client client(s_server->Host(), s_server->HttpPort());
    auto res = client.Get("/media/picture/DEVKEY/1/p1.jpg");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const std::string& cipher = res->body;
    std::string jpeg = ReadFile(MediaServerProcess::CacheFolder() + "/v1-thumb.jpg");
    ASSERT_FALSE(jpeg.empty());
    std::vector<unsigned char> out(512000);
    int length = static_cast<int>(out.size());
    auto data = reinterpret_cast<const unsigned char*>(cipher.data());
    int size = static_cast<int>(cipher.size());
    for (const char* key : {MediaServerProcess::kDevKeyStream, MediaServerProcess::kDevKeyText}) {
        SCOPED_TRACE(key);
        length = static_cast<int>(out.size());
        ASSERT_EQ(ZROpenSdk_Utils::DecryptPicEx(data, size, key, "", "", out.data(), &length), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(length)), jpeg);
    }
    length = static_cast<int>(out.size());
    EXPECT_EQ(ZROpenSdk_Utils::DecryptPicEx(data, size, "bad", "", "worse", out.data(), &length), -3);
    EXPECT_EQ(length, 0);
    length = 10;
    EXPECT_EQ(ZROpenSdk_Utils::DecryptPicEx(data, size, MediaServerProcess::kDevKeyText, "", "", out.data(), &length), -4);

    // A device password channel's picture opens with the password the user typed.
    auto sealed = client.Get("/media/picture/DEVPWD/1/p1.jpg");
    ASSERT_TRUE(sealed);
    ASSERT_EQ(sealed->status, 200);
    length = static_cast<int>(out.size());
    ASSERT_EQ(ZroDecrypt(sealed->body, "", "Pwd-456", &out, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(length)), jpeg);
    length = static_cast<int>(out.size());
    EXPECT_EQ(ZroDecrypt(sealed->body, "", "Pwd-45", &out, &length), -3);

    // A picture of an open channel is a plain JPEG and comes through as it is.
    auto plain = client.Get("/media/picture/DEVOPEN/1/p1.jpg");
    ASSERT_TRUE(plain);
    length = static_cast<int>(out.size());
    ASSERT_EQ(
        ZROpenSdk_Utils::DecryptPicEx(reinterpret_cast<const unsigned char*>(plain->body.data()),
                                      static_cast<int>(plain->body.size()), "", "", "", out.data(), &length),
        0);
    EXPECT_EQ(length, static_cast<int>(jpeg.size()));
}

}  // namespace
}  // namespace mediatest
