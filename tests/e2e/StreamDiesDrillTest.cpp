// Fault drill of the video player on the real media SDK: the media server stops while a live
// stream plays; the player reports the failure through its result callback and closes
// cleanly afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "MediaServerRunner.h"
#include "VideoPlayerTestSupport.h"
#include "ZROpenSDK_Api.h"
#include "ZROpenSDK_VideoSink.h"

namespace {

using namespace VideoPlayerTest;

constexpr int64_t kChannel = 601;
constexpr const char* kStreamKey = "Stream-Key-7";  // the runner's catalogue key of CAMKEY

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
    MediaServerRunner server;
    ASSERT_TRUE(server.Started()) << server.Error();
    ZROpenSDK_Api::GetInstance()->initOpenApi("127.0.0.1", server.HttpPort(), "");
    Start(false, true);
    m_pPlayer->AddChannel(kChannel, "CAMKEY", 1);
    Results results;
    NullSink sink;
    m_pVideo->SetPlayerResultCallback(&results, &Results::Add);
    m_pVideo->SetPlayBeganCallback(&results, &Results::Began);

    ASSERT_EQ(m_pVideo->CreatePlayer(0, static_cast<ZROpenSDK_VideoSink*>(&sink)), 0);
    ASSERT_EQ(m_pVideo->OpenVideo(0, kChannel, kStreamKey, 1), 0);
    int status = 0;
    ASSERT_TRUE(results.WaitFor(
        0, [](int s) { return s == 3; }, &status));  // connected

    const size_t before = results.Count();
    server.Stop();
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
