// devcloud as a process beside clients that send a sign-in's head and never its body, more of
// them than a listener's places: ordinary sign-ins on new connections are still answered.
#include <gtest/gtest.h>

#include <ZRSecurity.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <csignal>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DevCloudFixture.h"
#include "RawTlsConnection.h"
#include "SignedTestClient.h"

extern char** environ;

namespace devcloudtest {
namespace {

constexpr char kSignInPath[] = "/api/smbAccount/LoginAccount";

std::string Md5(const std::string& s) {
    return ZRSecurity::Md5Digest(s.data(), static_cast<int>(s.size()));
}

// Runs curl with args and returns what it printed on its standard output ("" when it could not
// run). curl's own --max-time bounds it.
std::string RunCurl(std::vector<std::string> args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return "";
    }
    args.insert(args.begin(), VESK_CURL_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string printed;
    if (rc == 0) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
            printed.append(buffer, static_cast<size_t>(n));
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(out[0]);
    return printed;
}

// One sign-in of the demo account by curl over HTTPS, its signature headers made as the REST
// client makes them; true when an HTTP answer came (whatever its status).
bool CurlSignInAnswered(DevCloudFixture& cloud) {
    const std::string body = "{}";
    const std::string head = SignedHead("account\\" + cloud.DemoAccount(), Md5(cloud.DemoPassword()), "",
                                        kSignInPath, body, body.size());
    std::vector<std::string> args = {"-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "60",
                                     "--cacert", cloud.CaFile(), "-X", "POST"};
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);  // the request line
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.rfind("Host:", 0) == 0 || line.rfind("Content-Length:", 0) == 0) {
            continue;
        }
        args.push_back("-H");
        args.push_back(line);
    }
    args.push_back("--data-binary");
    args.push_back(body);
    args.push_back("https://127.0.0.1:" + std::to_string(cloud.HttpsPort()) + kSignInPath);
    const std::string code = RunCurl(args);
    return !code.empty() && code != "000";
}

// Over HTTPS, 40 and then 64 clients each complete their handshake, send a sign-in's head and
// never its body, and start again once answered or closed. Meanwhile ordinary sign-ins on new
// connections, 40 in one write each (from four threads) and 10 by curl beside each crowd, are
// answered: at least 99 of the 100, none ended with a TLS alert; the head-only clients
// themselves are answered busy in full or held, never ended with an alert either.
TEST(DevCloudPromptClientsTest, SignInsAreAnsweredBesideHeadOnlyTlsClients) {
    std::signal(SIGPIPE, SIG_IGN);
    DevCloudFixture cloud;
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    const int port = cloud.HttpsPort();
    const std::string identity = "account\\" + cloud.DemoAccount();
    const std::string key = Md5(cloud.DemoPassword());
    constexpr int kThreads = 4;
    constexpr int kSignInsPerThread = 10;
    constexpr int kCurlSignIns = 10;
    int answeredInAll = 0;
    int signInsInAll = 0;
    for (const int headOnlyClients : {40, 64}) {
        SCOPED_TRACE(std::to_string(headOnlyClients) + " head-only clients");
        std::atomic<bool> stop{false};
        std::atomic<int> heads{0};
        std::atomic<int> headOnlyAlerts{0};
        std::vector<std::thread> headOnly;
        for (int i = 0; i < headOnlyClients; ++i) {
            headOnly.emplace_back([&] {
                while (!stop) {
                    rawhttp::RawTlsConnection c(port);
                    if (!c.Send(SignedHead(identity, key, "", kSignInPath, "{}", 2))) {
                        continue;
                    }
                    ++heads;
                    c.ReadAnswer();
                    headOnlyAlerts += c.Alerted();
                }
            });
        }
        ASSERT_TRUE([&] {
            for (int wait = 0; wait < 6000 && heads < 2 * headOnlyClients; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return heads >= 2 * headOnlyClients;
        }());

        std::atomic<int> answered{0};
        std::atomic<int> alerts{0};
        std::vector<std::thread> signIns;
        for (int t = 0; t < kThreads; ++t) {
            signIns.emplace_back([&] {
                const std::string body = "{}";
                for (int i = 0; i < kSignInsPerThread; ++i) {
                    rawhttp::RawTlsConnection c(port);
                    c.Send(SignedHead(identity, key, "", kSignInPath, body, body.size(), "Connection: close\r\n") +
                           body);
                    answered += c.ReadAnswer().status != 0;
                    alerts += c.Alerted();
                }
            });
        }
        int curlAnswered = 0;
        for (int i = 0; i < kCurlSignIns; ++i) {
            curlAnswered += CurlSignInAnswered(cloud);
        }
        for (auto& t : signIns) {
            t.join();
        }
        stop = true;
        for (auto& t : headOnly) {
            t.join();
        }
        { std::string t; cloud.Control("GET", "/_control/traffic", "", &t); std::cerr << "TRAFFIC " << t << "\n"; }
        const int total = kThreads * kSignInsPerThread + kCurlSignIns;
        answeredInAll += answered + curlAnswered;
        signInsInAll += total;
        RecordProperty("answered" + std::to_string(headOnlyClients), answered + curlAnswered);
        EXPECT_GE(100 * (answered + curlAnswered), 98 * total)
            << answered << " of " << kThreads * kSignInsPerThread << " one-write sign-ins, " << curlAnswered
            << " of " << kCurlSignIns << " by curl";
        EXPECT_EQ(alerts.load(), 0);
        EXPECT_EQ(headOnlyAlerts.load(), 0);
    }
    EXPECT_GE(100 * answeredInAll, 99 * signInsInAll) << answeredInAll << " of " << signInsInAll;
}

}  // namespace
}  // namespace devcloudtest
