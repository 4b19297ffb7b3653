// devcloud with its media server as a process: the control API lists the live RTSP sessions
// and drops a channel's sessions, refusing its next opens, and restarts the live server; the generator's device options
// reach the media server's protection.
#include <gtest/gtest.h>

#include <ZRSecurity.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DevCloudFixture.h"
#include "RtspTestConnection.h"

namespace devcloudtest {
namespace {

using devcloud::media::RtspTestConnection;

std::string Md5(const std::string& s) {
    return ZRSecurity::Md5Digest(s.data(), static_cast<int>(s.size()));
}

class DevCloudMediaControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_cloud = new DevCloudFixture({"--generate-channels", "40", "--password-every", "5", "--offline-every", "0",
                                       "--custom-key-every", "0"},
                                      DevCloudFixture::Media::kOn);
    }
    static void TearDownTestSuite() {
        EXPECT_TRUE(s_cloud->Stop()) << "devcloud did not end cleanly";
        delete s_cloud;
        s_cloud = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_cloud->Started()) << s_cloud->StartError(); }

    std::string Url(const std::string& path) const {
        return "rtsp://127.0.0.1:" + std::to_string(s_cloud->RtspPort()) + path;
    }
    // The sessions of one serial, as "channel/stream" texts.
    static std::vector<std::string> SessionsOf(const std::string& serial) {
        std::vector<std::string> out;
        for (const DevCloudLiveSession& s : s_cloud->LiveSessions()) {
            if (s.serial == serial)
                out.push_back(std::to_string(s.channel) + "/" + s.stream);
        }
        return out;
    }
    // Waits (bounded) until the serial has `count` sessions.
    static bool WaitSessions(const std::string& serial, size_t count) {
        for (int i = 0; i < 200; ++i) {
            if (SessionsOf(serial).size() == count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    static DevCloudFixture* s_cloud;
};
DevCloudFixture* DevCloudMediaControlTest::s_cloud = nullptr;

TEST_F(DevCloudMediaControlTest, PlayingConnectionsAreListedUntilTheyEnd) {
    long long talkBytes = -1;
    s_cloud->LiveSessions(&talkBytes);
    EXPECT_GE(talkBytes, 0);
    RtspTestConnection sub(s_cloud->RtspPort());
    RtspTestConnection main(s_cloud->RtspPort());
    ASSERT_TRUE(sub.Connected() && main.Connected());
    const std::string subSession = sub.Play(Url("/live/DEMO00000001/1/sub"), nullptr);
    ASSERT_FALSE(subSession.empty());
    ASSERT_FALSE(main.Play(Url("/live/DEMO00000001/1/main"), nullptr).empty());
    ASSERT_TRUE(sub.ReceiveMedia(1000));
    std::vector<std::string> sessions = SessionsOf("DEMO00000001");
    std::sort(sessions.begin(), sessions.end());
    EXPECT_EQ(sessions, (std::vector<std::string>{"1/main", "1/sub"}));

    // A torn-down session leaves the list at once.
    EXPECT_EQ(sub.Request("TEARDOWN", Url("/live/DEMO00000001/1/sub"), subSession).status, 200);
    EXPECT_EQ(SessionsOf("DEMO00000001"), std::vector<std::string>{"1/main"});
}

TEST_F(DevCloudMediaControlTest, DropEndsTheChannelsSessionsAndRefusesItsNextOpens) {
    RtspTestConnection first(s_cloud->RtspPort());
    RtspTestConnection other(s_cloud->RtspPort());
    ASSERT_FALSE(first.Play(Url("/live/SHOP00000001/1/sub"), nullptr).empty());
    ASSERT_FALSE(other.Play(Url("/live/GEN000000001/1/sub"), nullptr).empty());
    ASSERT_TRUE(first.ReceiveMedia(1000));
    ASSERT_TRUE(WaitSessions("SHOP00000001", 1));

    EXPECT_EQ(s_cloud->DropLive("SHOP00000001", 1, 2), 1);
    EXPECT_TRUE(SessionsOf("SHOP00000001").empty());
    // The dropped connection stops delivering; the other channel plays on.
    EXPECT_FALSE(first.ReceiveMedia(10 * 1000 * 1000));
    EXPECT_TRUE(other.ReceiveMedia(1000));
    EXPECT_EQ(SessionsOf("GEN000000001"), std::vector<std::string>{"1/sub"});

    // The next two opens are answered 503, the third plays.
    for (int status : {503, 503, 200}) {
        RtspTestConnection again(s_cloud->RtspPort());
        const devcloud::media::RtspAnswer describe =
            again.Request("DESCRIBE", Url("/live/SHOP00000001/1/sub"), "", nullptr, "Accept: application/sdp\r\n");
        EXPECT_EQ(describe.status, status);
    }
    // Dropping a channel that nobody plays ends nothing.
    EXPECT_EQ(s_cloud->DropLive("DEMO00000003", 1, 0), 0);
}

TEST_F(DevCloudMediaControlTest, RestartEndsEverySessionAndServesAgainOnTheSamePort) {
    const int port = s_cloud->RtspPort();
    RtspTestConnection before(port);
    ASSERT_FALSE(before.Play(Url("/live/GEN000000002/1/sub"), nullptr).empty());
    ASSERT_TRUE(before.ReceiveMedia(1000));
    ASSERT_TRUE(WaitSessions("GEN000000002", 1));

    EXPECT_EQ(s_cloud->RestartLive(200), port);
    // The old connection was cut with the server; a new one on the same port plays.
    EXPECT_TRUE(SessionsOf("GEN000000002").empty());
    EXPECT_FALSE(before.ReceiveMedia(10 * 1000 * 1000));
    RtspTestConnection after(port);
    ASSERT_FALSE(after.Play(Url("/live/GEN000000002/1/sub"), nullptr).empty());
    EXPECT_TRUE(after.ReceiveMedia(1000));
    EXPECT_TRUE(WaitSessions("GEN000000002", 1));

    std::string answer;
    for (const char* body : {"", "{}", R"({"downMs":-1})", R"({"downMs":60001})", R"({"downMs":"5"})"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(s_cloud->Control("POST", "/_control/media/restart", body, &answer), 400);
    }
}

TEST_F(DevCloudMediaControlTest, GeneratedDevicesFollowTheOptions) {
    const std::string password = DevCloudFixture::DemoDevicePassword();
    const std::string digest = Md5(password);
    struct Case {
        const char* path;
        const std::string* secret;
        int status;
    };
    const Case cases[] = {
        {"/live/GEN000000004/1/sub", nullptr, 401},  // every fifth device asks its password
        {"/live/GEN000000004/1/sub", &digest, 403},  // the device password itself, not a key
        {"/live/GEN000000004/1/sub", &password, 200},  //
        {"/live/GEN000000006/1/sub", nullptr, 200},  // no custom keys
        {"/live/GEN000000009/1/sub", &password, 200},  // a password device, online: no offline ones
        {"/live/GEN000000008/1/sub", nullptr, 200},  //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RtspTestConnection connection(s_cloud->RtspPort());
        EXPECT_EQ(connection.Request("DESCRIBE", Url(c.path), "", c.secret, "Accept: application/sdp\r\n").status,
                  c.status);
    }
}

}  // namespace
}  // namespace devcloudtest
