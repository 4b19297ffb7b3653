// devcloud with its media server (--media) as a process: the ready line names the media
// ports, the "open" server entry names the media server, and the fixture's channels are
// served live over RTSP with the fixture's online states and protection.
#include <gtest/gtest.h>

#include <ZRSecurity.h>
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DevCloudFixture.h"
#include "SignedTestClient.h"

namespace devcloudtest {
namespace {

// The digest text serves three purposes here: the secret for signing in, the stream key of
// custom-key channels and the key that decrypts their pictures.
std::string Md5(const std::string& s) {
    return ZRSecurity::Md5Digest(s.data(), static_cast<int>(s.size()));
}

// One RTSP DESCRIBE on a fresh connection; the status code of the answer (0: none).
int Describe(int port, const std::string& path, const std::optional<std::string>& secret) {
    // A failure at any step (socket, connect, send, or an answer without a status) returns 0. No
    // table row expects 0, so it shows up as an ordinary mismatch.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return 0;
    }
    std::string request = "DESCRIBE rtsp://127.0.0.1:" + std::to_string(port) + path +
                          " RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n";
    // Without a secret no Authorization header is sent at all. Basic credentials have the form
    // user:password; the user name is the fixed word "key" and the secret takes the password's
    // place.
    if (secret) {
        const std::string credentials = "key:" + *secret;
        request += "Authorization: Basic " +
                   ZRSecurity::Base64Encode(credentials.data(), static_cast<int>(credentials.size())) +
                   "\r\n";
    }
    request += "\r\n";
    // With MSG_NOSIGNAL a connection closed by the server gives an error instead of a SIGPIPE that
    // would end the test program. A partial send counts as a failure too.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return 0;
    }
    std::string answer;
    char buffer[512];
    // Only the status line matters, so reading stops at the first line end, and whatever follows
    // is dropped with the connection. The line may arrive in pieces, hence the appending.
    while (answer.find("\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        // The 20 s apply to each wait, not to the whole answer. A timeout (0) and an error
        // (negative) both leave the loop with what has arrived so far.
        if (::poll(&p, 1, 20000) <= 0) {
            break;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    int status = 0;
    // "RTSP/1.0 401 ..." yields 401. An empty answer or one of another protocol does not convert
    // exactly one number and becomes 0.
    if (std::sscanf(answer.c_str(), "RTSP/1.0 %d", &status) != 1) {
        return 0;
    }
    return status;
}

// One devcloud process serves all tests of this suite, so what a test changes in it, such as an
// armed fault, has to be used up before the test ends.
class DevCloudMediaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // 1000 channels at 4 a device make 250 devices, GEN000000000 to GEN000000249. That is why
        // the table below expects GEN000000248 to answer and GEN000000250 to be unknown.
        s_cloud = new DevCloudFixture({"--generate-channels", "1000"}, DevCloudFixture::Media::kOn);
    }
    static void TearDownTestSuite() {
        // Stop() is checked once, after the last test, so an unclean end is reported for the suite
        // and not for a single test.
        EXPECT_TRUE(s_cloud->Stop()) << "devcloud did not end cleanly";
        delete s_cloud;
        s_cloud = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so when devcloud did not start
    // each test reports the start error instead of failing on its connections.
    void SetUp() override { ASSERT_TRUE(s_cloud->Started()) << s_cloud->StartError(); }

    static DevCloudFixture* s_cloud;
};
DevCloudFixture* DevCloudMediaTest::s_cloud = nullptr;

TEST_F(DevCloudMediaTest, TheReadyLineAndTheOpenServerEntryNameTheMediaServer) {
    EXPECT_GT(s_cloud->RtspPort(), 0);
    EXPECT_GT(s_cloud->MediaHttpPort(), 0);
    httplib::Client media(s_cloud->Host(), s_cloud->MediaHttpPort());
    auto info = media.Get("/media/info");
    ASSERT_TRUE(info);
    // The whole body is compared as text, so the order of the two keys and the absence of spaces
    // are part of what is checked.
    EXPECT_EQ(info->body, "{\"rtspPort\":" + std::to_string(s_cloud->RtspPort()) +
                              ",\"httpPort\":" + std::to_string(s_cloud->MediaHttpPort()) + "}");

    SignedTestClient c(s_cloud->Host(), s_cloud->HttpPort());
    // Signing in takes two steps: the first call is signed with the account name and the
    // password's digest, and its reply supplies the identity for later calls.
    c.SetAuth("account\\" + s_cloud->DemoAccount(), Md5(s_cloud->DemoPassword()));
    ApiReply login = c.Post("smbAccount", "LoginAccount");
    ASSERT_EQ(login.Code(), 10000) << login.body;
    // From here on the uuid and token from the reply replace the account and digest. Together with
    // the session id they have to be set before GetServerConfig is posted.
    c.SetAuth("uuid\\" + login.json["data"]["uuid"].asString(), login.json["data"]["token"].asString());
    c.SetSession(login.json["data"]["sessionId"].asString());
    ApiReply config = c.Post("smbClient", "GetServerConfig", R"({"configVersion":""})");
    ASSERT_EQ(config.Code(), 10000) << config.body;
    // Counted because the checks inside the loop would pass unnoticed if the list had no "open"
    // entry; exactly one is required.
    int open = 0;
    for (const auto& s : config.json["data"]["servers"]) {
        if (s["service"].asString() == "open") {
            ++open;
            EXPECT_EQ(s["host"].asString(), s_cloud->Host());
            EXPECT_EQ(s["port"].asInt(), s_cloud->MediaHttpPort());
        }
    }
    EXPECT_EQ(open, 1) << config.body;
}

TEST_F(DevCloudMediaTest, FixtureChannelsAnswerWithTheirStateAndProtection) {
    const std::string password = DevCloudFixture::DemoDevicePassword();
    const std::string key = Md5(password);
    struct Case {
        const char* path;
        std::optional<std::string> secret;
        int status;
    };
    // Offline is answered before protection: DEMO00000002/3 gives 503 even with the right key. A
    // wrong key gets 401, the same as no key, and an unknown device or channel gets 404.
    const Case cases[] = {
        {"/live/DEMO00000001/1/main", std::nullopt, 200},
        {"/live/DEMO00000001/1/sub", std::string("any key"), 200},
        {"/live/DEMO00000002/1/sub", std::nullopt, 401},   // custom key
        {"/live/DEMO00000002/1/sub", key, 200},            // the key made from the device password
        {"/live/DEMO00000002/1/sub", password, 401},       // the clear password is not the key
        {"/live/DEMO00000002/3/sub", key, 503},            // offline channel
        {"/live/DEMO00000003/1/sub", std::nullopt, 503},   // offline device
        {"/live/SHOP00000001/1/main", std::nullopt, 200},  //
        {"/live/GEN000000000/1/sub", std::nullopt, 200},   // generated organisation
        {"/live/GEN000000006/2/sub", std::nullopt, 401},   // generated, custom key
        {"/live/GEN000000006/2/sub", key, 200},            //
        {"/live/GEN000000009/1/sub", std::nullopt, 503},   // generated, offline
        {"/live/GEN000000248/4/sub", std::nullopt, 200},   // near the end
        {"/live/GEN000000250/1/sub", std::nullopt, 404},   // beyond the generated ones
        {"/live/DEMO00000001/2/sub", std::nullopt, 404},   // no such channel
        {"/live/NOPE/1/sub", std::nullopt, 404},           //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.secret ? " with a secret" : ""));
        EXPECT_EQ(Describe(s_cloud->RtspPort(), c.path, c.secret), c.status);
    }
}

TEST_F(DevCloudMediaTest, FfprobeReadsTheLiveStreamOfAProtectedFixtureChannel) {
    // The same user name "key" and digest as in Describe, here carried in the address, from which
    // ffprobe takes its credentials.
    const std::string url = "rtsp://key:" + Md5(DevCloudFixture::DemoDevicePassword()) +
                            "@127.0.0.1:" + std::to_string(s_cloud->RtspPort()) + "/live/DEMO00000002/1/sub";
    // The stream is carried over TCP. The csv form with p=0 prints the bare values without a
    // section name, so one video stream gives the single line compared below.
    const std::string command = std::string(VESK_FFPROBE_PROGRAM) +
                                " -v error -rtsp_transport tcp -select_streams v:0 -show_entries "
                                "stream=codec_name,width,height -of csv=p=0 '" +
                                url + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    // Reads to the end of the output before closing; closing the pipe early could make ffprobe
    // fail on its write and spoil the exit status.
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        out += buffer;
    }
    // pclose returns the wait status of the command; 0 means that it exited by itself with code 0.
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(out, "h264,640,360\n");
}

// A custom-key channel's cloud record is asked for with the text the user typed (the demo
// devices' password), not with the stream key made from it.
TEST_F(DevCloudMediaTest, RecordsOfFixtureChannelsNeedTheirKey) {
    httplib::Client media(s_cloud->Host(), s_cloud->MediaHttpPort());
    // The record's HLS copy is made during the first request: on a loaded machine that takes
    // longer than the library's default 5 s.
    media.set_read_timeout(120, 0);
    const std::string typed = DevCloudFixture::DemoDevicePassword();
    auto refused = media.Get("/media/cloud/DEMO00000002/1/r1/index.m3u8");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    // The digest that opens this channel over RTSP is refused here. Sending the stream key instead
    // of the typed text gets the same 401 as sending nothing.
    auto made = media.Get("/media/cloud/DEMO00000002/1/r1/index.m3u8", {{"X-Stream-Key", Md5(typed)}});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->status, 401);
    auto playlist = media.Get("/media/cloud/DEMO00000002/1/r1/index.m3u8", {{"X-Stream-Key", typed}});
    ASSERT_TRUE(playlist);
    EXPECT_EQ(playlist->status, 200);
    // #EXTM3U is the tag that opens every HLS playlist, so a 200 with some other body does not
    // pass.
    EXPECT_NE(playlist->body.find("#EXTM3U"), std::string::npos);
    auto offline = media.Get("/media/cloud/DEMO00000003/1/r1/index.m3u8");
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->status, 503);
}

// The requests go to devcloud's own HTTP port, not to the media port, so they cover the path from
// devcloud to the pictures.
TEST_F(DevCloudMediaTest, PictureAddressesOnDevcloudsPortAreServedByTheMediaServer) {
    httplib::Client cloud(s_cloud->Host(), s_cloud->HttpPort());
    auto open = cloud.Get("/media/picture/DEMO00000001/1/r1.jpg");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->status, 200);
    EXPECT_EQ(open->get_header_value("Content-Type"), "image/jpeg");
    ASSERT_GT(open->body.size(), 3u);
    // FF D8 FF are the first bytes of a JPEG file.
    EXPECT_EQ(open->body.substr(0, 3), "\xFF\xD8\xFF");
    // A channel with a custom key: cipher text under the key the client holds.
    auto sealed = cloud.Get("/media/picture/DEMO00000002/1/a7-1.jpg");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->status, 200);
    const std::string key = Md5(DevCloudFixture::DemoDevicePassword());
    // The buffer has 64 bytes to spare beyond the cipher text. length goes in as the room
    // available and comes back as the size of the plain picture.
    std::vector<unsigned char> plain(sealed->body.size() + 64);
    int length = static_cast<int>(plain.size());
    ASSERT_EQ(ZRSecurity::AesDecrypt(reinterpret_cast<const unsigned char*>(sealed->body.data()),
                                     static_cast<int>(sealed->body.size()),
                                     reinterpret_cast<const unsigned char*>(key.c_str()), nullptr,
                                     plain.data(), &length),
              ZRSecurity::kOk);
    // Both addresses stand for the same plain picture, so the open one serves as the expected
    // result for the decrypted one.
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + length), open->body);
    auto unknown = cloud.Get("/media/picture/NOPE/1/r1.jpg");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
}

// Arms one fault at a time and uses it up with the next request. A fault left armed would hit a
// later picture request, possibly in another test, as the process is shared.
TEST_F(DevCloudMediaTest, FaultsArmedForThePicturePathApplyToPictures) {
    httplib::Client cloud(s_cloud->Host(), s_cloud->HttpPort());
    DevCloudFault status;
    status.group = "media";
    status.operation = "picture";
    status.httpStatus = 500;
    status.times = 1;
    ASSERT_TRUE(s_cloud->InjectFault(status));
    auto failed = cloud.Get("/media/picture/DEMO00000001/1/r2.jpg");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);

    DevCloudFault drop;
    drop.group = "media";
    drop.operation = "picture";
    drop.drop = true;
    drop.times = 1;
    ASSERT_TRUE(s_cloud->InjectFault(drop));
    // The request to be dropped gets a client of its own, so the lost connection does not touch
    // the one used before and after.
    httplib::Client dropped(s_cloud->Host(), s_cloud->HttpPort());
    auto none = dropped.Get("/media/picture/DEMO00000001/1/r2.jpg");
    // Either outcome of a drop is accepted: no response at all, or one without a body. The ||
    // reads the body only when there is a response.
    EXPECT_TRUE(!none || none->body.empty());

    // Each fault was armed for one call: the picture is served again.
    auto served = cloud.Get("/media/picture/DEMO00000001/1/r2.jpg");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->body.substr(0, 3), "\xFF\xD8\xFF");
}

}  // namespace
}  // namespace devcloudtest
