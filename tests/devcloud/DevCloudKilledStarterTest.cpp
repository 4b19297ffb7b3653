// A test program that is killed (a crash, a time limit, an X server gone) leaves no devcloud
// behind: devcloud stops once the starter's end of its input closes, and stops cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "DevCloudFixture.h"

namespace {

// Limit only a failing run reaches: devcloud stops within moments of its starter's end.
constexpr auto kEndLimit = std::chrono::seconds(60);

// The starter: a child of this test that starts devcloud, tells its pid, and waits to be killed.
[[noreturn]] void RunStarter(int pidPipe) {
    devcloudtest::DevCloudFixture cloud;
    const int pid = cloud.Started() ? cloud.Pid() : -1;
    (void)!::write(pidPipe, &pid, sizeof pid);
    // Killed by the test; one a failed check left behind ends by itself in time (its devcloud
    // with it, as when it is killed).
    ::alarm(600);
    for (;;) {
        ::pause();
    }
}

}  // namespace

TEST(DevCloudKilledStarterTest, DevCloudStopsCleanlyWhenItsStarterIsKilled) {
    // Orphans of this process's children become its own: the devcloud of a killed starter is
    // reaped here, with its exit status.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        ::close(fds[0]);
        RunStarter(fds[1]);
    }
    ::close(fds[1]);
    int cloud = -1;
    const ssize_t got = ::read(fds[0], &cloud, sizeof cloud);
    ::close(fds[0]);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof cloud));
    ASSERT_GT(cloud, 0) << "the starter could not start devcloud";

    ::kill(starter, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(starter, &status, 0), starter);
    ASSERT_TRUE(WIFSIGNALED(status));

    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + kEndLimit;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        ended = ::waitpid(cloud, &status, WNOHANG) == cloud;
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!ended) {
        ::kill(cloud, SIGKILL);
        ::waitpid(cloud, &status, 0);
    }
    ASSERT_TRUE(ended) << "devcloud still ran " << kEndLimit.count() << " s after its starter was killed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "devcloud did not stop cleanly: status " << status;
}
