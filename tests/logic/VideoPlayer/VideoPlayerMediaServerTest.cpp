// The video player on the real media SDK against devcloud's media server: a live stream into
// a test sink with its stream events, snapshot and local recording, a refused key, a cloud
// record play and a cloud record download, all through IVideoPlayer and its callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "MediaServerProcess.h"
#include "VideoPlayerTestSupport.h"
#include "ZROpenSDK_Api.h"
#include "ZROpenSDK_VideoSink.h"

namespace {

using namespace VideoPlayerTest;
using Calls = std::vector<std::string>;

constexpr int64_t kKeyChannel = 501;
constexpr int64_t kOpenChannel = 502;
// CAMKEY's stream key (live and device records) and the typed text it is made from (cloud
// records and their downloads).
constexpr const char* kStreamKey = mediatest::MediaServerProcess::kCamKeyStream;
constexpr const char* kKeyText = mediatest::MediaServerProcess::kCamKeyText;

// What the callbacks report, with a wait for an expected line.
struct EventLog {
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<std::string> lines;

    void Add(const std::string& s) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(s);
        cond.notify_all();
    }
    bool WaitFor(const std::string& s) {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, std::chrono::seconds(60),
                             [&] { return std::find(lines.begin(), lines.end(), s) != lines.end(); });
    }
    static EventLog* Of(void* p) { return static_cast<EventLog*>(p); }
    static int Result(int iPlayId, int iStatus, void* p) {
        Of(p)->Add("result:" + std::to_string(iPlayId) + ":" + std::to_string(iStatus));
        return 0;
    }
    static int Began(int iPlayId, void* p) {
        Of(p)->Add("began:" + std::to_string(iPlayId));
        return 0;
    }
    static int Time(int iPlayId, int iTime, void* p) {
        Of(p)->Add("time:" + std::to_string(iPlayId) + ":" + std::to_string(iTime));
        return 0;
    }
    static int DownloadState(int64_t iRecordId, int iState, void* p) {
        Of(p)->Add("download:" + std::to_string(iRecordId) + ":" + std::to_string(iState));
        return 0;
    }
};

class CountingSink : public ZROpenSDK_VideoSink {
public:
    void OnFrame(const uint8_t*, int iWidth, int iHeight, int) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_iFrames;
        m_iWidth = iWidth;
        m_iHeight = iHeight;
    }
    int Frames() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_iFrames;
    }

private:
    std::mutex m_mutex;
    int m_iFrames = 0;
    int m_iWidth = 0;
    int m_iHeight = 0;
};

std::string ReadHead(const std::string& strPath, size_t n) {
    std::ifstream in(strPath, std::ios::binary);
    std::string s(n, '\0');
    in.read(&s[0], static_cast<std::streamsize>(n));
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
}

class VideoPlayerMediaServerTest : public VideoPlayerFixture {
protected:
    static void SetUpTestSuite() { s_pServer = new mediatest::MediaServerProcess; }
    static void TearDownTestSuite() {
        delete s_pServer;
        s_pServer = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_pServer->Started()) << s_pServer->Error();
        VideoPlayerFixture::SetUp();
        ZROpenSDK_Api::GetInstance()->initOpenApi("127.0.0.1", s_pServer->HttpPort(), "");
        Start(false, true);
        m_pPlayer->AddChannel(kKeyChannel, "CAMKEY", 1);
        m_pPlayer->AddChannel(kOpenChannel, "CAMOPEN", 1);
        m_pVideo->SetPlayerResultCallback(&m_log, &EventLog::Result);
        m_pVideo->SetPlayBeganCallback(&m_log, &EventLog::Began);
        m_pVideo->SetDownloadStateCallback(&m_log, &EventLog::DownloadState);
        m_pVideo->SetPlayerTimeCallback(&m_log, &EventLog::Time);
    }
    void TearDown() override {
        if (m_pVideo)
            m_pVideo->RemoveCallbacks(&m_log);
        VideoPlayerFixture::TearDown();
        ZROpenSDK_Api::GetInstance()->uninitOpenApi();
    }
    static mediatest::MediaServerProcess* s_pServer;
    EventLog m_log;
    CountingSink m_sink;
};
mediatest::MediaServerProcess* VideoPlayerMediaServerTest::s_pServer = nullptr;

TEST_F(VideoPlayerMediaServerTest, LiveStreamWithSnapshotAndRecording) {
    ASSERT_EQ(m_pVideo->CreatePlayer(0, static_cast<ZROpenSDK_VideoSink*>(&m_sink)), 0);
    ASSERT_EQ(m_pVideo->OpenVideo(0, kKeyChannel, kStreamKey, 1), 0);
    ASSERT_TRUE(m_log.WaitFor("result:0:3"));  // connected
    ASSERT_TRUE(m_log.WaitFor("began:0"));
    EXPECT_EQ(m_pDevice->TakeEvents(), (Calls{"open:501"}));

    const std::string strJpeg = s_pServer->TempFolder() + "/snap.jpg";
    // The first picture may still be on its way: asked again until there is one to save (the
    // limit only stops a broken build; a loaded machine decodes slowly).
    int iSnap = -1;
    const auto snapUntil = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((iSnap = m_pVideo->SnapPic(0, strJpeg)) != 0 && std::chrono::steady_clock::now() < snapUntil)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(iSnap, 0);
    EXPECT_EQ(ReadHead(strJpeg, 2), std::string("\xFF\xD8", 2));

    const std::string strMp4 = s_pServer->TempFolder() + "/rec.mp4";
    ASSERT_EQ(m_pVideo->StartRecord(0, strMp4), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // let some key frames in
    ASSERT_EQ(m_pVideo->StopRecord(0), 0);
    EXPECT_EQ(ReadHead(strMp4, 8).substr(4, 4), "ftyp");
    EXPECT_GT(m_sink.Frames(), 0);

    EXPECT_EQ(m_pVideo->CloseVideo(0), 0);
    EXPECT_EQ(m_pDevice->TakeEvents(), (Calls{"close:501"}));
    EXPECT_EQ(m_pVideo->DestoryPlayer(0), 0);
}

TEST_F(VideoPlayerMediaServerTest, AWrongStreamKeyIsReportedAsStatus7) {
    ASSERT_EQ(m_pVideo->CreatePlayer(1, nullptr), 0);
    ASSERT_EQ(m_pVideo->OpenVideo(1, kKeyChannel, "wrong-key", 1), 0);
    EXPECT_TRUE(m_log.WaitFor("result:1:7"));
    m_pVideo->CloseVideo(1);
}

TEST_F(VideoPlayerMediaServerTest, CloudRecordPlaysAndStops) {
    ASSERT_EQ(m_pVideo->CreatePlayer(100, static_cast<ZROpenSDK_VideoSink*>(&m_sink)), 0);
    ASSERT_EQ(m_pVideo->StartCloudPlayBack(100, "CAMKEY", 1, 0, "rec1", "/rec1", 0, 0, 1, 1, kKeyText, 10,
                                           "", "", 1),
              0);
    ASSERT_TRUE(m_log.WaitFor("began:100"));
    EXPECT_EQ(m_pVideo->Seek(100, 5), 0);  // replays the cloud record from 5 s
    EXPECT_EQ(m_pVideo->Stop(100), 0);
    EXPECT_TRUE(m_pDevice->TakeEvents().empty());  // record plays are not counted
}

// Positions are seconds from the record's begin for every record play: a cloud record sought
// 600 s in, and a device record by time started 600 s after its begin (not the epoch).
TEST_F(VideoPlayerMediaServerTest, RecordPlaysReportSecondsFromTheirBegin) {
    ASSERT_EQ(m_pVideo->CreatePlayer(100, static_cast<ZROpenSDK_VideoSink*>(&m_sink)), 0);
    ASSERT_EQ(m_pVideo->StartCloudPlayBack(100, "CAMKEY", 1, 0, "rec1", "/rec1", 0, 0, 1, 1, kKeyText, 10,
                                           "", "", 1),
              0);
    ASSERT_TRUE(m_log.WaitFor("began:100"));
    ASSERT_EQ(m_pVideo->Seek(100, 600), 0);
    EXPECT_TRUE(m_log.WaitFor("time:100:601"));
    EXPECT_EQ(m_pVideo->Stop(100), 0);

    const int begin = 1700000000;
    ASSERT_EQ(m_pVideo->CreatePlayer(150, nullptr), 0);
    ASSERT_EQ(m_pVideo->PlayDevRecordStream(150, "CAMKEY", 1, 0, begin, begin + 1200, 600, 1, kStreamKey, "",
                                            "", 0),
              0);
    EXPECT_TRUE(m_log.WaitFor("time:150:601"));
    EXPECT_EQ(m_pVideo->Stop(150), 0);
    std::lock_guard<std::mutex> lock(m_log.mutex);
    for (const std::string& line : m_log.lines) {
        if (line.rfind("time:150:", 0) == 0) {
            const int t = std::stoi(line.substr(9));
            EXPECT_GE(t, 599) << line;
            EXPECT_LT(t, 1200) << line;
        }
    }
}

TEST_F(VideoPlayerMediaServerTest, CloudRecordDownloadCompletes) {
    const std::string strFile = s_pServer->TempFolder() + "/download.mp4";
    ASSERT_EQ(
        m_pVideo->StartDownload("CAMKEY", 4242, 0, "rec1", "/rec1", 0, strFile, 0, kKeyText, 1, "", ""), 0);
    ASSERT_TRUE(m_log.WaitFor("download:4242:2"));
    EXPECT_TRUE(std::filesystem::exists(strFile));
    EXPECT_GT(std::filesystem::file_size(strFile), 1000u);
}

}  // namespace
