// The program launcher's view of an update helper among its children: a helper of this run holds
// the launcher from the round it is first seen until it is reaped. As the helper ends, its file
// leaves /proc before the version it started becomes the launcher's child (that happens only as
// the helper turns into a zombie); a helper not counted in that moment would let the launcher
// end with no instance alive and end the new version as a leftover.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "UpdateHelpers.h"

namespace {

namespace fs = std::filesystem;

// A program folder whose veskpro-update is a copy of the shell, so that a process running it
// has the helper's file and whatever command line the test gives.
class HelperFolder {
public:
    HelperFolder() {
        char name[] = "/tmp/launcher-helpers-XXXXXX";
        if (mkdtemp(name) != nullptr) {
            m_folder = name;
            fs::copy_file("/bin/sh", m_folder + "/veskpro-update");
            fs::permissions(m_folder + "/veskpro-update", fs::perms::owner_all);
        }
    }
    ~HelperFolder() {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    const std::string& Path() const { return m_folder; }

    // Starts the helper's file waiting for `instance` (a shell that stays ten minutes at most,
    // so that one a failed check left behind ends by itself); its process id (-1 when it failed).
    pid_t StartHelper(pid_t instance) const {
        const std::string file = m_folder + "/veskpro-update";
        const std::string claim = "--pid=" + std::to_string(instance);
        const pid_t pid = fork();
        if (pid == 0) {
            execl(file.c_str(), "veskpro-update", "-c", "i=0; while [ $i -lt 600 ]; do sleep 1; i=$((i+1)); done",
                  "helper", claim.c_str(), "--wait-ms=120000", static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }

private:
    std::string m_folder;
};

// The command line /proc shows for `pid` ("" while its exec is under way).
std::string CommandLine(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits until the child `pid` runs the file it was started with and its exec is done (the
// kernel sets the file in /proc before the command line).
bool RunsItsFile(pid_t pid, const std::string& file) {
    std::error_code ec;
    for (int i = 0; i < 30000; ++i) {
        if (fs::equivalent(fs::path("/proc/" + std::to_string(pid) + "/exe"), file, ec) && !CommandLine(pid).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(LauncherUpdateHelpersTest, AHelperHoldsUntilItIsReapedAlsoOnceItsFileIsGoneFromProc) {
    HelperFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    UpdateHelpers helpers(folder.Path());
    const pid_t instance = getpid();  // stands for the program that handed the update over
    helpers.NoteInstance(instance);
    const pid_t helper = folder.StartHelper(instance);
    ASSERT_GT(helper, 0);
    ASSERT_TRUE(RunsItsFile(helper, folder.Path() + "/veskpro-update"));
    const auto now = UpdateHelpers::Clock::now();
    EXPECT_TRUE(helpers.AnyAmong({helper}, now));

    // Ended, not reaped: a zombie, still among the children, with no file in /proc.
    ASSERT_EQ(kill(helper, SIGKILL), 0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(helper), &info, WEXITED | WNOWAIT), 0);
    std::error_code ec;
    ASSERT_FALSE(fs::exists("/proc/" + std::to_string(helper) + "/exe", ec));
    EXPECT_TRUE(helpers.AnyAmong({helper}, now));

    // Reaped: gone from the children, it holds nothing.
    ASSERT_EQ(waitpid(helper, nullptr, 0), helper);
    EXPECT_FALSE(helpers.AnyAmong({}, now));
}

// A helper caught between its file and its command line (its exec under way: the file in /proc
// is already the helper's, the command line still empty) is looked at again the next round, not
// taken for a helper that claims nothing for good.
TEST(LauncherUpdateHelpersTest, AHelperSeenBeforeItsCommandLineIsLookedAtAgain) {
    HelperFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    bool execDone = false;
    UpdateHelpers helpers(folder.Path(), [&execDone](pid_t pid) { return execDone ? CommandLine(pid) : std::string(); });
    const pid_t instance = getpid();
    helpers.NoteInstance(instance);
    const pid_t helper = folder.StartHelper(instance);
    ASSERT_GT(helper, 0);
    ASSERT_TRUE(RunsItsFile(helper, folder.Path() + "/veskpro-update"));
    const auto now = UpdateHelpers::Clock::now();
    EXPECT_FALSE(helpers.AnyAmong({helper}, now));
    execDone = true;
    EXPECT_TRUE(helpers.AnyAmong({helper}, now));
    ASSERT_EQ(kill(helper, SIGKILL), 0);
    ASSERT_EQ(waitpid(helper, nullptr, 0), helper);
}

// The ordinary side: a child that never was a helper, and a helper waiting for a process that is
// no instance of this run, hold nothing, alive or ended.
TEST(LauncherUpdateHelpersTest, OtherChildrenHoldNothing) {
    HelperFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    UpdateHelpers helpers(folder.Path());
    helpers.NoteInstance(getpid());
    const pid_t other = folder.StartHelper(getppid());  // waits for a process that is no instance
    ASSERT_GT(other, 0);
    ASSERT_TRUE(RunsItsFile(other, folder.Path() + "/veskpro-update"));
    const auto now = UpdateHelpers::Clock::now();
    EXPECT_FALSE(helpers.AnyAmong({other}, now));
    ASSERT_EQ(kill(other, SIGKILL), 0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(helpers.AnyAmong({other}, now));
    ASSERT_EQ(waitpid(other, nullptr, 0), other);
}

// A process noted while it bore the program's name (a child the program forked, seen before its
// exec) that now runs another program is forgotten as an instance: a helper waiting for it holds
// nothing. One the launcher's look still takes for the program (alive under its name, or gone)
// keeps holding its helper.
TEST(LauncherUpdateHelpersTest, AnInstanceThatRunsAnotherProgramHoldsNoHelper) {
    for (const bool stillTheProgram : {true, false}) {
        SCOPED_TRACE(stillTheProgram ? "still the program" : "runs another program");
        HelperFolder folder;
        ASSERT_FALSE(folder.Path().empty());
        UpdateHelpers helpers(folder.Path());
        const pid_t noted = getpid();
        helpers.NoteInstance(noted);
        const pid_t helper = folder.StartHelper(noted);
        ASSERT_GT(helper, 0);
        ASSERT_TRUE(RunsItsFile(helper, folder.Path() + "/veskpro-update"));
        helpers.ForgetInstancesUnless([&](pid_t pid) { return pid != noted || stillTheProgram; });
        EXPECT_EQ(helpers.AnyAmong({helper}, UpdateHelpers::Clock::now()), stillTheProgram);
        ASSERT_EQ(kill(helper, SIGKILL), 0);
        ASSERT_EQ(waitpid(helper, nullptr, 0), helper);
    }
}

}  // namespace
