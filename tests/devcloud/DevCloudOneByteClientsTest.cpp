// devcloud as a process beside connections that each send one byte and nothing more (over
// HTTPS a handshake record's first byte), opened at 500 and at 2,000 a second for 10 s on one of
// its HTTP ports: sign-ins (REST HTTP and HTTPS) and media GETs on new connections are all
// answered within the REST client's 10 s meanwhile.
#include <gtest/gtest.h>

#include <ZRSecurity.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "DevCloudFixture.h"
#include "LoopbackSocket.h"
#include "OpenFileLimit.h"
#include "SignedTestClient.h"

namespace devcloudtest {
namespace {

using Clock = std::chrono::steady_clock;

// A connection from 127.0.0.x (x from 2 to 251) that has sent `bytes`, closed with a reset
// when closed; -1 when it could not be made.
int SendAndKeep(int port, unsigned source, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + source % 250);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Lingering on with a time of 0 makes close() send a reset. No TIME_WAIT entry stays behind,
    // so thousands of short connections do not use up the local ports.
    const linger abrupt{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

enum class Port { kHttp, kHttps, kMediaHttp };

struct Case {
    const char* name;
    Port port;
    int perSecond;
};

class DevCloudOneByteClientsTest : public ::testing::TestWithParam<Case> {};

// One thread opens the one-byte connections at a steady rate while this one makes real requests in
// turn for 10 s, each on a new connection; every one of them has to succeed.
TEST_P(DevCloudOneByteClientsTest, EverySignInAndGetIsAnsweredBesideThem) {
    const Case& c = GetParam();
    std::signal(SIGPIPE, SIG_IGN);
    // At 2,000 a second a connection is held for about 2 s before it is the oldest and gets
    // closed, at 500 a second for about 8 s.
    constexpr size_t kKept = 4000;
    ASSERT_TRUE(EnoughDescriptors(kKept + 1024));
    DevCloudFixture cloud({}, DevCloudFixture::Media::kOn);
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    const int port = c.port == Port::kHttp    ? cloud.HttpPort()
                     : c.port == Port::kHttps ? cloud.HttpsPort()
                                              : cloud.MediaHttpPort();
    // The byte has to suit the port: 0x16 is the type byte of a TLS handshake record, and P can
    // begin an HTTP method such as POST, so either one leaves the server waiting for more.
    const std::string byte = c.port == Port::kHttps ? "\x16" : "P";
    std::atomic<bool> stop{false};
    std::atomic<int> opened{0};
    // The thread uses this function's variables by reference and has to be joined before they go.
    // No ASSERT may stand between here and the join: its early return would destroy a running
    // std::thread, which ends the program.
    std::thread attacker([&] {
        std::deque<int> kept;
        const Clock::time_point start = Clock::now();
        for (unsigned n = 0; !stop; ++n) {
            const int fd = SendAndKeep(port, n, byte);
            if (fd >= 0) {
                ++opened;
                kept.push_back(fd);
            }
            while (kept.size() > kKept) {
                close(kept.front());
                kept.pop_front();
            }
            // Each round is due at a time counted from the start, so a late round is caught up and
            // the rate does not drift. The LL keeps the product in 64 bits: at 2,000 a second it
            // passes 32 bits after about 2 s.
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * (n + 1) / c.perSecond));
        }
        for (int fd : kept)
            close(fd);
    });
    int tries = 0;
    int answered = 0;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        ++tries;
        if (c.port == Port::kMediaHttp) {
            rawhttp::LoopbackSocket get(port);
            std::string got;
            if (get.SendAll("GET /media/info HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")) {
                // The same 10 s as the sign-in client's timeout. The loop does its reading in its
                // condition and ends at a full header, at the limit or when the connection closes.
                const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
                while (got.find("\r\n\r\n") == std::string::npos && Clock::now() < limit &&
                       get.ReadSome(&got, 100) != rawhttp::LoopbackSocket::Read::kClosed) {
                }
            }
            answered += got.rfind("HTTP/1.1 200", 0) == 0;
        } else {
            std::unique_ptr<SignedTestClient> client =
                c.port == Port::kHttps ? std::make_unique<SignedTestClient>(cloud.Host(), port, cloud.CaFile())
                                       : std::make_unique<SignedTestClient>(cloud.Host(), port);
            client->Timeouts(10);
            client->SetAuth("account\\" + cloud.DemoAccount(),
                            ZRSecurity::Md5Digest(cloud.DemoPassword().data(),
                                                  static_cast<int>(cloud.DemoPassword().size())));
            const ApiReply r = client->Post("smbAccount", "LoginAccount", "{}");
            // Adds 1 or 0. A sign-in counts only if both the HTTP status and the code inside the
            // reply report success.
            answered += r.httpStatus == 200 && r.Code() == 10000;
        }
    }
    // Set only after the last try is over, so the one-byte connections keep coming even when that
    // try runs beyond the 10 s.
    stop = true;
    attacker.join();
    EXPECT_EQ(answered, tries);
    // Half the intended rate over 10 s is the least accepted: more than 2,500 connections at 500 a
    // second, more than 10,000 at 2,000. Without this, a run with hardly any load would pass.
    EXPECT_GT(opened.load(), c.perSecond * 5) << "the attack did not come as fast as meant";
    RecordProperty("tries", tries);
    RecordProperty("opened", opened.load());
}

// The last argument names each test after its case. googletest needs these names to be unique and
// made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Ports, DevCloudOneByteClientsTest,
                         ::testing::Values(Case{"http500", Port::kHttp, 500}, Case{"http2000", Port::kHttp, 2000},
                                           Case{"https500", Port::kHttps, 500},
                                           Case{"https2000", Port::kHttps, 2000},
                                           Case{"media500", Port::kMediaHttp, 500},
                                           Case{"media2000", Port::kMediaHttp, 2000}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace devcloudtest
