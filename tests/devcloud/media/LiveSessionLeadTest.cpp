// A live session of devcloud's RTSP server starts on its key frame and sends the picture after
// it at once, so that a client which finds the end of a picture at the start of the next one
// shows the key frame without waiting a picture's time. The server's pipelines run on a test
// clock that stands still unless the test moves it: what goes out is what is due by then.
#include <gst/check/gsttestclock.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ClipCache.h"
#include "MediaCatalog.h"
#include "RtspLiveServer.h"
#include "RtspTestConnection.h"

namespace devcloud {
namespace media {
namespace {

constexpr int kVideoChannel = 0;  // the first stream of the description: video
constexpr int kLimitMs = 20000;

bool Has(const std::vector<int>& types, int type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// A test clock whose due waits are let go at once: time stands still, but what is due by the
// clock's time happens (a plain test clock lets a wait go only when told to).
class StillClock {
public:
    StillClock() : m_clock(gst_test_clock_new()) {
        m_pump = std::thread([this] {
            while (!m_stop) {
                if (GstClockID id = gst_test_clock_process_next_clock_id(GST_TEST_CLOCK(m_clock)))
                    gst_clock_id_unref(id);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~StillClock() {
        m_stop = true;
        m_pump.join();
        gst_object_unref(m_clock);
    }
    StillClock(const StillClock&) = delete;
    StillClock& operator=(const StillClock&) = delete;

    GstClock* Clock() const { return m_clock; }
    void Advance(GstClockTimeDiff ns) { gst_test_clock_advance_time(GST_TEST_CLOCK(m_clock), ns); }

private:
    GstClock* m_clock;
    std::atomic<bool> m_stop{false};
    std::thread m_pump;
};

class LiveSessionLeadTest : public ::testing::Test {
protected:
    void SetUp() override {
        gst_init(nullptr, nullptr);
        ClipCache cache(VESK_MEDIA_CACHE);
        ASSERT_EQ(cache.Ensure(&m_clips), "");
        MediaDevice device;
        device.strSerial = "LEAD1";
        device.mapChannels[1] = MediaChannel{1, ChannelAuth::kNone, ""};
        m_catalog.PutDevice(device);
    }

    ClipSet m_clips;
    MediaCatalog m_catalog;
};

TEST_F(LiveSessionLeadTest, ASessionSendsItsKeyFrameAndThePictureAfterItAtOnce) {
    StillClock clock;
    RtspLiveServer server(&m_catalog, m_clips);
    server.UseClock(clock.Clock());
    const int port = server.Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    for (const char* stream : {"sub", "main"}) {
        SCOPED_TRACE(stream);
        RtspTestConnection client(port);
        ASSERT_TRUE(client.Connected());
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(port) + "/live/LEAD1/1/" + stream;
        ASSERT_FALSE(client.Play(url, nullptr).empty());

        // Time stands still: the key frame (with its parameter sets) and the next picture come.
        std::vector<std::vector<int>> pictures;
        ASSERT_TRUE(client.ReceivePictures(kVideoChannel, 2, kLimitMs, &pictures));
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_TRUE(Has(pictures[0], 7)) << "no sequence parameter set before the first picture";
        EXPECT_TRUE(Has(pictures[0], 5)) << "the first picture is not a key frame";
        EXPECT_FALSE(Has(pictures[1], 5)) << "the second picture is the clip's next one, not a key frame";

        // One picture's time later the one after follows: the session keeps its pace.
        clock.Advance(RtspLiveServer::kSessionLeadNs);
        EXPECT_TRUE(client.ReceivePictures(kVideoChannel, 1, kLimitMs));
    }
    server.Stop();
}

}  // namespace
}  // namespace media
}  // namespace devcloud
