#include "ProgramStart.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace updater {

pid_t StartProgram(const std::string& folder, const std::string& program,
                   const std::vector<std::string>& arguments, std::string* error) {
    const std::string path = folder + "/" + program;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = std::string("cannot start the program: ") + std::strerror(errno);
        return -1;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        *error = std::string("cannot start the program: ") + std::strerror(errno);
        return -1;
    }
    if (child == 0) {
        setsid();
        std::signal(SIGPIPE, SIG_DFL);
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            close(null);
        }
        int failure = 0;
        if (chdir(folder.c_str()) != 0) {
            failure = errno;
        } else {
            execv(path.c_str(), argv.data());
            failure = errno;
        }
        ssize_t written = write(report[1], &failure, sizeof(failure));
        (void)written;
        _exit(127);
    }
    close(report[1]);
    int failure = 0;
    ssize_t n = 0;
    do {
        n = read(report[0], &failure, sizeof(failure));
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n > 0) {
        *error = "cannot start " + path + ": " + std::strerror(failure);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return child;
}

bool StartOutcome::Failed() const {
    return ended && (WIFSIGNALED(waitStatus) || (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) != 0));
}

StartOutcome WatchStart(pid_t pid, int stayUpMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point until = start + std::chrono::milliseconds(stayUpMs);
    StartOutcome outcome;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            outcome.ended = true;
            outcome.waitStatus = status;
            outcome.upMs = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
            return outcome;
        }
        if (r < 0 && errno != EINTR) {
            return outcome;  // not our child (any more): nothing to watch
        }
        const Clock::time_point now = Clock::now();
        if (now >= until) {
            return outcome;
        }
        // A short step keeps the wait close to the child's end without a signal handler.
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(10), until - now));
    }
}

std::string DescribeEnd(int waitStatus) {
    if (WIFEXITED(waitStatus)) {
        return "exit status " + std::to_string(WEXITSTATUS(waitStatus));
    }
    if (WIFSIGNALED(waitStatus)) {
        const int number = WTERMSIG(waitStatus);
        const char* name = strsignal(number);
        return "signal " + std::to_string(number) +
               (name != nullptr ? std::string(" (") + name + ")" : std::string());
    }
    return "wait status " + std::to_string(waitStatus);
}

}  // namespace updater
