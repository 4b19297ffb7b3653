// Fault drill of the video player on the real media SDK: devcloud, with its media server,
// stops while a live stream of one of its fixture channels plays; the player reports the
// failure through its result callback and closes cleanly afterwards, and devcloud ends
// cleanly although a stream was playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "DevCloudFixture.h"
#include "VideoPlayerTestSupport.h"
#include "ZROpenSDK_Api.h"
#include "ZROpenSDK_VideoSink.h"
#include "ZRSecurity.h"

namespace {

using namespace VideoPlayerTest;

constexpr int64_t kChannel = 601;
// A channel of devcloud's demo fixture on a device with a custom stream key.
constexpr const char* kSerial = "DEMO00000002";
constexpr int kChannelNo = 1;

// The stream key of a custom-key device: what the client makes from the device password.
std::string StreamKey() {
    const std::string password = devcloudtest::DevCloudFixture::DemoDevicePassword();
    return ZRSecurity::Md5Digest(password.data(), static_cast<int>(password.size()));
}

// The player's result callbacks, one (play id, status) pair each.
struct Results {
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<std::pair<int, int>> seen;

    static int Add(int iPlayId, int iStatus, void* p) {
        auto* self = static_cast<Results*>(p);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->seen.emplace_back(iPlayId, iStatus);
        self->cond.notify_all();
        return 0;
    }
    static int Began(int, void*) { return 0; }
    // Waits for a result of play 0 after the first `after` results that pred accepts.
    bool WaitFor(size_t after, const std::function<bool(int)>& pred, int* pStatus) {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, std::chrono::seconds(60), [&] {
            for (size_t i = after; i < seen.size(); ++i) {
                if (seen[i].first == 0 && pred(seen[i].second)) {
                    *pStatus = seen[i].second;
                    return true;
                }
            }
            return false;
        });
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size();
    }
};

class NullSink : public ZROpenSDK_VideoSink {
public:
    void OnFrame(const uint8_t*, int, int, int) override {}
};

class StreamDiesDrillTest : public VideoPlayerFixture {};

TEST_F(StreamDiesDrillTest, StoppingTheMediaServerWhilePlayingIsReported) {
    devcloudtest::DevCloudFixture cloud({}, devcloudtest::DevCloudFixture::Media::kOn);
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    ZROpenSDK_Api::GetInstance()->initOpenApi(cloud.Host().c_str(), cloud.MediaHttpPort(), "");
    Start(false, true);
    m_pPlayer->AddChannel(kChannel, kSerial, kChannelNo);
    Results results;
    NullSink sink;
    m_pVideo->SetPlayerResultCallback(&results, &Results::Add);
    m_pVideo->SetPlayBeganCallback(&results, &Results::Began);

    ASSERT_EQ(m_pVideo->CreatePlayer(0, static_cast<ZROpenSDK_VideoSink*>(&sink)), 0);
    ASSERT_EQ(m_pVideo->OpenVideo(0, kChannel, StreamKey().c_str(), 1), 0);
    int status = 0;
    ASSERT_TRUE(results.WaitFor(
        0, [](int s) { return s == 3; }, &status));  // connected

    const size_t before = results.Count();
    EXPECT_TRUE(cloud.Stop()) << "devcloud did not end cleanly with a stream playing";
    ASSERT_TRUE(results.WaitFor(
        before, [](int s) { return s != 3; }, &status))
        << "no result after the stream died";
    EXPECT_EQ(status, 2);  // the stream failed

    EXPECT_EQ(m_pVideo->CloseVideo(0), 0);
    EXPECT_EQ(m_pVideo->DestoryPlayer(0), 0);
    m_pVideo->RemoveCallbacks(&results);
    ZROpenSDK_Api::GetInstance()->uninitOpenApi();
}

}  // namespace
