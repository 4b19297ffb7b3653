// devcloud's listening ports are its own: started on a port another program listens on (here a
// socket that allows the port to be shared, as a second devcloud's would), it ends at once with
// a message naming the port and its own status for a taken port (its starter may try another),
// for each of its listeners; on ports nobody holds it starts, and on port 0 it tells the ports
// it took.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "DevCloudFixture.h"
#include "HeldLoopbackPort.h"

extern char** environ;

namespace devcloudtest {
namespace {

struct DevCloudRun {
    bool ended = false;  // by itself, before the deadline
    int status = -1;     // its exit status when it ended so
    std::string err;     // what it wrote on stderr
    std::string out;     // what it wrote on stdout
};

// Starts devcloud with args and reads its output until it ends or prints its ready line, for at
// most limitMs; one that is still running is then ended (SIGTERM, by its pid) and reaped. Its
// input is held here, so that it stops with this test however the test ends.
DevCloudRun RunDevCloud(std::vector<std::string> args, int limitMs) {
    DevCloudRun run;
    int out[2];
    int err[2];
    int leash[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(leash, O_CLOEXEC) != 0) {
        return run;
    }
    args.insert(args.begin(), {DevCloudFixture::BinaryPath(), "--stop-when-input-ends"});
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, leash[0], STDIN_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    close(leash[0]);
    if (rc != 0) {
        close(out[0]);
        close(err[0]);
        close(leash[1]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    bool outOpen = true;
    bool errOpen = true;
    while ((outOpen || errOpen) && run.out.find("devcloud ready") == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            break;
        }
        pollfd p[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
        if (poll(p, 2, static_cast<int>(left)) <= 0) {
            continue;
        }
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            const ssize_t n = read(p[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
            } else {
                (i == 0 ? outOpen : errOpen) = false;
            }
        }
    }
    int status = 0;
    // Both outputs closed: it has ended, or is just ending.
    for (int i = 0; i < 1000 && !outOpen && !errOpen && !run.ended; ++i) {
        run.ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!run.ended) {
            poll(nullptr, 0, 10);
        }
    }
    if (run.ended) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        kill(pid, SIGTERM);
        bool gone = false;
        for (int i = 0; i < 1000 && !gone; ++i) {
            gone = waitpid(pid, &status, WNOHANG) == pid;
            if (!gone) {
                poll(nullptr, 0, 10);
            }
        }
        if (!gone) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    close(out[0]);
    close(err[0]);
    close(leash[1]);
    return run;
}

// Long enough for devcloud (with its media server) to start on a loaded machine under sanitizers.
constexpr int kStartLimitMs = 240000;

struct PortCase {
    const char* name;
    // devcloud's arguments, "HELD" standing for the held port.
    std::vector<std::string> args;
    const char* message;  // what the message says before the port
};

std::vector<PortCase> PortCases() {
    std::vector<PortCase> cases = {
        {"HTTP", {"--http-port", "HELD", "--https-port", "0"}, "devcloud: cannot listen on 127.0.0.1:"},
        {"HTTPS", {"--http-port", "0", "--https-port", "HELD"}, "devcloud: cannot listen on 127.0.0.1:"},
    };
#ifdef DEVCLOUD_TEST_WITH_MEDIA
    const std::string cache = DevCloudFixture::MediaCacheFolder();
    cases.push_back({"media HTTP",
                     {"--http-port", "0", "--https-port", "0", "--media", "--media-cache", cache, "--rtsp-port", "0",
                      "--media-http-port", "HELD"},
                     "devcloud: media server: cannot start the media HTTP server: cannot listen on 127.0.0.1:"});
    cases.push_back({"RTSP",
                     {"--http-port", "0", "--https-port", "0", "--media", "--media-cache", cache, "--rtsp-port", "HELD",
                      "--media-http-port", "0"},
                     "devcloud: media server: cannot start the RTSP server: cannot listen on 127.0.0.1:"});
#endif
    return cases;
}

TEST(DevCloudPortTest, AHeldPortEndsTheStartWithItsMessage) {
    for (const PortCase& c : PortCases()) {
        SCOPED_TRACE(c.name);
        HeldLoopbackPort held(HeldLoopbackPort::Mode::ListeningShared);
        ASSERT_GT(held.Port(), 0);
        const std::string port = std::to_string(held.Port());
        std::vector<std::string> args = c.args;
        for (std::string& a : args) {
            if (a == "HELD") {
                a = port;
            }
        }
        const DevCloudRun run = RunDevCloud(args, kStartLimitMs);
        EXPECT_TRUE(run.ended) << run.out << run.err;
        EXPECT_EQ(run.status, 4) << run.err;  // a taken port, told apart from other failures
        EXPECT_EQ(run.out.find("devcloud ready"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.message + port + ": port " + port +
                               " is taken by another program;"),
                  std::string::npos)
            << run.err;
    }
}

// The same listeners on ports nobody holds: devcloud starts and reports them ready. A candidate
// another server held ends the start with the taken port's status, and the next is tried.
TEST(DevCloudPortTest, GivenPortsAreListenedOn) {
    DevCloudRun run;
    int http = 0;
    int https = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        http = LoopbackPortCandidate();
        https = LoopbackPortCandidate();
        ASSERT_GT(http, 0);
        ASSERT_GT(https, 0);
        run = RunDevCloud({"--http-port", std::to_string(http), "--https-port", std::to_string(https)}, kStartLimitMs);
        if (!run.ended || run.status != 4) {
            break;
        }
    }
    EXPECT_FALSE(run.ended) << run.err;
    EXPECT_NE(run.out.find("devcloud ready http=" + std::to_string(http) + " https=" + std::to_string(https)),
              std::string::npos)
        << run.out << run.err;
}

// The fixture's first start on a candidate another program holds (a listener, or a
// connection's own socket, as a flood of connections holds ports) moves on to new candidates;
// the holder keeps its port.
TEST(DevCloudPortTest, TheFixtureMovesOnFromAPortAnotherProgramHolds) {
    for (const bool listening : {true, false}) {
        SCOPED_TRACE(listening ? "a listener" : "a connection's socket");
        HeldLoopbackPort server(HeldLoopbackPort::Mode::ListeningShared);
        ASSERT_GT(server.Port(), 0);
        int holder = -1;
        int held = server.Port();
        if (!listening) {
            holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof addr;
            ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &length), 0);
            held = ntohs(addr.sin_port);
            addr.sin_port = htons(static_cast<uint16_t>(server.Port()));
            ASSERT_EQ(connect(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        }
        int asked = 0;
        DevCloudFixture::SetPortCandidates([&asked, held] { return asked++ == 0 ? held : LoopbackPortCandidate(); });
        {
            DevCloudFixture cloud;
            DevCloudFixture::SetPortCandidates(nullptr);
            ASSERT_TRUE(cloud.Started()) << cloud.StartError();
            EXPECT_NE(cloud.HttpPort(), held);
            EXPECT_GE(asked, 3);  // the held one first, then two new ones
            EXPECT_EQ(cloud.Control("GET", "/_control/journal", ""), 200);
        }
        // The holder's port still carries its connection.
        if (!listening) {
            EXPECT_EQ(send(holder, "x", 1, MSG_NOSIGNAL), 1);
            close(holder);
        }
    }
}

// Port 0: devcloud takes ports itself and its ready line tells them; they are its own.
TEST(DevCloudPortTest, PortZeroIsToldBack) {
    const DevCloudRun run = RunDevCloud({"--http-port", "0", "--https-port", "0"}, kStartLimitMs);
    EXPECT_FALSE(run.ended) << run.err;
    int http = 0;
    int https = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "devcloud ready http=%d https=%d", &http, &https), 2) << run.out;
    EXPECT_GT(http, 0);
    EXPECT_GT(https, 0);
    EXPECT_NE(http, https);
}

}  // namespace
}  // namespace devcloudtest
