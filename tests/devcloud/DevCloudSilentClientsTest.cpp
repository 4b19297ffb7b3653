// devcloud as a process beside connections that are opened and send nothing, on every port it
// listens on (REST HTTP and HTTPS, media HTTP, RTSP): opened at a steady rate, or many at once
// and held. Ordinary clients on new connections are answered all the while (sign-ins within
// the REST client's time-out), devcloud's open files stay within the bound its listeners keep,
// and with a low file limit no number of them ends the process.
#include <gtest/gtest.h>

#include <ZRSecurity.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DevCloudFixture.h"
#include "LoopbackSocket.h"
#include "OpenFileLimit.h"
#include "RawHttpConnection.h"
#include "SignedTestClient.h"

namespace devcloudtest {
namespace {

using Clock = std::chrono::steady_clock;

std::string Md5(const std::string& s) {
    return ZRSecurity::Md5Digest(s.data(), static_cast<int>(s.size()));
}

// The open files of a process, -1 when it cannot be looked at.
int OpenFiles(int pid) {
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!dir)
        return -1;
    int count = 0;
    while (dirent* entry = readdir(dir))
        count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

// Whether the process still runs (neither gone nor ended and waiting to be reaped).
bool Running(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// The soft limit on open files of a process, -1 when it cannot be read.
long SoftFileLimit(int pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line)) {
        if (line.rfind("Max open files", 0) == 0)
            return std::strtol(line.c_str() + 14, nullptr, 10);
    }
    return -1;
}

// What devcloud's listeners hold at most in connections, served or waiting: each its share of
// the file limit, which leaves part of what is kept for everything else (FileLimit).
long OpenFilesBound(int pid) {
    const long soft = SoftFileLimit(pid);
    return soft < 0 ? -1 : soft - 128;
}

// The sign-ins, media requests and RTSP requests an ordinary client makes, each on a new
// connection: true when answered (within the REST client's 10 s for a sign-in).
struct Probes {
    DevCloudFixture& cloud;

    bool SignIn(bool tls) const {
        std::unique_ptr<SignedTestClient> c =
            tls ? std::make_unique<SignedTestClient>(cloud.Host(), cloud.HttpsPort(), cloud.CaFile())
                : std::make_unique<SignedTestClient>(cloud.Host(), cloud.HttpPort());
        c->Timeouts(10);
        c->SetAuth("account\\" + cloud.DemoAccount(), Md5(cloud.DemoPassword()));
        const ApiReply r = c->Post("smbAccount", "LoginAccount", "{}");
        return r.httpStatus == 200 && r.Code() == 10000;
    }

    bool MediaGet() const {
        rawhttp::RawHttpConnection c(cloud.MediaHttpPort());
        return c.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n") && c.ReadStatus() != 0;
    }

    bool RtspOptions() const {
        rawhttp::LoopbackSocket c(cloud.RtspPort());
        if (!c.SendAll("OPTIONS rtsp://127.0.0.1/ RTSP/1.0\r\nCSeq: 1\r\n\r\n"))
            return false;
        std::string got;
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (got.find("\r\n\r\n") == std::string::npos && Clock::now() < end) {
            if (c.ReadSome(&got, 100) == rawhttp::LoopbackSocket::Read::kClosed)
                break;
        }
        return got.rfind("RTSP/1.0 200", 0) == 0;
    }
};

// Silent connections on every port, opened at 20 and at 100 a second for 30 s, or 1,000 at once
// on each and held for 30 s; meanwhile sign-ins over HTTP and HTTPS, media GETs and RTSP
// OPTIONS go one after another on new connections. Every one is answered, and devcloud's open
// files never pass what its listeners hold at most (their shares of its file limit). (A waiting room that kept silent
// connections on the workers' threads, or gave each its grace only once a thread took it up,
// left every sign-in after the first seconds unanswered at 20 a second.)
TEST(DevCloudSilentClientsTest, OrdinaryClientsAreAnsweredBesideSilentConnections) {
    std::signal(SIGPIPE, SIG_IGN);
    ASSERT_TRUE(EnoughDescriptors(13000)) << "this test holds up to 12,000 connections";
    DevCloudFixture cloud({}, DevCloudFixture::Media::kOn);
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    const std::vector<int> ports = {cloud.HttpPort(), cloud.HttpsPort(), cloud.MediaHttpPort(), cloud.RtspPort()};
    const Probes probes{cloud};
    const struct {
        const char* name;
        int perSecond;
        int atOnce;
    } cases[] = {
        {"20 a second", 20, 0},
        {"100 a second", 100, 0},
        {"1,000 at once", 0, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> stop{false};
        std::vector<std::unique_ptr<rawhttp::LoopbackSocket>> held;
        for (int i = 0; i < c.atOnce; ++i) {
            for (int port : ports)
                held.push_back(std::make_unique<rawhttp::LoopbackSocket>(port));
        }
        std::thread attacker([&] {
            const Clock::time_point start = Clock::now();
            for (int n = 0; c.perSecond > 0 && !stop; ++n) {
                for (int port : ports)
                    held.push_back(std::make_unique<rawhttp::LoopbackSocket>(port));
                std::this_thread::sleep_until(start + std::chrono::milliseconds(1000 * (n + 1) / c.perSecond));
            }
        });
        int tries = 0;
        int signedInHttp = 0;
        int signedInHttps = 0;
        int mediaAnswered = 0;
        int rtspAnswered = 0;
        int mostFiles = 0;
        const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < end) {
            ++tries;
            signedInHttp += probes.SignIn(false);
            signedInHttps += probes.SignIn(true);
            mediaAnswered += probes.MediaGet();
            rtspAnswered += probes.RtspOptions();
            mostFiles = std::max(mostFiles, OpenFiles(cloud.Pid()));
        }
        stop = true;
        attacker.join();
        EXPECT_EQ(signedInHttp, tries);
        EXPECT_EQ(signedInHttps, tries);
        EXPECT_EQ(mediaAnswered, tries);
        EXPECT_EQ(rtspAnswered, tries);
        EXPECT_GT(mostFiles, 0);
        EXPECT_LE(mostFiles, OpenFilesBound(cloud.Pid()));
        RecordProperty(std::string("openFiles") + std::to_string(c.perSecond) + "_" + std::to_string(c.atOnce),
                       mostFiles);
        held.clear();
        ASSERT_TRUE(Running(cloud.Pid()));
    }
}

// devcloud's file limit lowered to 1,024 (soft and hard) while it runs, and 1,000 silent
// connections opened at once on each of its four ports: a new RTSP client is answered or
// refused, a sign-in is answered, and devcloud still runs, its open files short of the limit by
// at least part of what it keeps for everything else. (Before, the connections took every file
// and the next RTSP client ended the whole process.) The ordinary case, a limit that leaves
// room, is the test above.
TEST(DevCloudSilentClientsTest, LowFileLimitNeverEndsTheProcess) {
    std::signal(SIGPIPE, SIG_IGN);
    ASSERT_TRUE(EnoughDescriptors(5000)) << "this test holds 4,000 connections";
    DevCloudFixture cloud({}, DevCloudFixture::Media::kOn);
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    constexpr rlim_t kLimit = 1024;
    const rlimit low{kLimit, kLimit};
    ASSERT_EQ(prlimit(cloud.Pid(), RLIMIT_NOFILE, &low, nullptr), 0);
    std::vector<std::unique_ptr<rawhttp::LoopbackSocket>> held;
    for (int port : {cloud.HttpPort(), cloud.HttpsPort(), cloud.MediaHttpPort(), cloud.RtspPort()}) {
        for (int i = 0; i < 1000; ++i)
            held.push_back(std::make_unique<rawhttp::LoopbackSocket>(port));
    }
    const Probes probes{cloud};
    probes.RtspOptions();  // answered or refused: either is fine, ending the process is not
    EXPECT_TRUE(probes.SignIn(false));
    EXPECT_TRUE(Running(cloud.Pid()));
    const int files = OpenFiles(cloud.Pid());
    EXPECT_GT(files, 0);
    EXPECT_LE(files, static_cast<int>(kLimit) - 128);
    held.clear();
    EXPECT_TRUE(probes.RtspOptions());
    EXPECT_TRUE(probes.SignIn(true));
    EXPECT_TRUE(Running(cloud.Pid()));
}

}  // namespace
}  // namespace devcloudtest
