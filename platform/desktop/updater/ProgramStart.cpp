#include "ProgramStart.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "StartedChannel.h"

extern char** environ;

namespace updater {
namespace {

using Clock = std::chrono::steady_clock;

// Our descriptors for the start live at or above this number, so that putting the program's end
// of the channel at kStartedChannelFd in the child never lands on one of them.
constexpr int kFirstOwnFd = 10;

// How long a program whose channel closed without the message may take to end by itself, so
// that its end (rather than the closing) is told.
constexpr int kEndAfterCloseMs = 1000;

// Moves `fd` to a close-on-exec descriptor of kFirstOwnFd or more; -1 when it cannot.
int MoveUp(int fd)
{
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstOwnFd);
    close(fd);
    return moved;
}

void CloseAll(std::initializer_list<int> fds)
{
    for (int fd : fds) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

// The helper's environment without the channel's variable; with it when `withChannel`.
std::vector<std::string> ProgramEnvironment(bool withChannel)
{
    const std::string prefix = std::string(kStartedChannelVariable) + "=";
    std::vector<std::string> environment;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) {
            environment.emplace_back(*e);
        }
    }
    if (withChannel) {
        environment.push_back(prefix + std::to_string(kStartedChannelFd));
    }
    return environment;
}

long MsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Ends the child's whole process group (it leads its own session) and collects it.
void EndAndCollect(pid_t pid)
{
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// What the program wrote on its channel so far.
struct ChannelState {
    int fd = -1;
    size_t matched = 0;  // bytes of the message received
    bool otherWords = false;
    bool closed = false;
    Clock::time_point closedAt;

    bool Said() const { return matched == kStartedMessageLength; }

    // Takes what is there without waiting.
    void Drain()
    {
        while (fd >= 0 && !Said() && !otherWords) {
            char buffer[kStartedMessageLength];
            const ssize_t n = read(fd, buffer, kStartedMessageLength - matched);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    Close();
                }
                return;
            }
            if (n == 0) {
                Close();
                return;
            }
            // The message itself; a byte that differs from it spoils it. What follows a whole
            // message is not read.
            for (ssize_t i = 0; i < n && !Said(); ++i) {
                if (buffer[i] != kStartedMessage[matched]) {
                    otherWords = true;
                    return;
                }
                ++matched;
            }
        }
    }

    void Close()
    {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
        if (!closed) {
            closed = true;
            closedAt = Clock::now();
        }
    }
};

}  // namespace

pid_t StartProgram(const std::string& folder, const std::string& program,
                   const std::vector<std::string>& arguments, std::string* error, int* channel)
{
    const std::string path = folder + "/" + program;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = ProgramEnvironment(channel != nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) {
        envp.push_back(&e[0]);
    }
    envp.push_back(nullptr);

    int report[2] = {-1, -1};
    int ends[2] = {-1, -1};  // [0] the helper's, [1] the program's
    bool made = pipe2(report, O_CLOEXEC) == 0;
    if (made) {
        report[0] = MoveUp(report[0]);
        report[1] = MoveUp(report[1]);
        made = report[0] >= 0 && report[1] >= 0;
    }
    if (made && channel != nullptr) {
        made = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0;
        if (made) {
            ends[0] = MoveUp(ends[0]);
            ends[1] = MoveUp(ends[1]);
            made = ends[0] >= 0 && ends[1] >= 0 && fcntl(ends[0], F_SETFL, O_NONBLOCK) == 0;
        }
    }
    if (!made) {
        *error = std::string("cannot start the program: ") + std::strerror(errno);
        CloseAll({report[0], report[1], ends[0], ends[1]});
        return -1;
    }
    const pid_t child = fork();
    if (child < 0) {
        *error = std::string("cannot start the program: ") + std::strerror(errno);
        CloseAll({report[0], report[1], ends[0], ends[1]});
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
        // The program's end, inherited across exec (dup2 leaves the copy without close-on-exec).
        if (channel != nullptr && dup2(ends[1], kStartedChannelFd) < 0) {
            failure = errno;
        } else if (chdir(folder.c_str()) != 0) {
            failure = errno;
        } else {
            execve(path.c_str(), argv.data(), envp.data());
            failure = errno;
        }
        ssize_t written = write(report[1], &failure, sizeof(failure));
        (void)written;
        _exit(127);
    }
    CloseAll({report[1], ends[1]});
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
        CloseAll({ends[0]});
        return -1;
    }
    if (channel != nullptr) {
        *channel = ends[0];
    }
    return child;
}

StartOutcome WatchStart(pid_t pid, int channel, int stayUpMs)
{
    const Clock::time_point start = Clock::now();
    const Clock::time_point until = start + std::chrono::milliseconds(stayUpMs);
    ChannelState words;
    words.fd = channel;
    StartOutcome outcome;
    using Result = StartOutcome::Result;
    bool collected = false;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG | WUNTRACED);
        const int waitError = errno;
        // After the wait: what it wrote before it ended or stopped is there by now.
        words.Drain();
        if (words.Said()) {
            outcome.result = Result::kStarted;
            collected = r == pid && !WIFSTOPPED(status);
            break;
        }
        if (words.otherWords) {
            outcome.result = Result::kOtherWords;
            collected = r == pid && !WIFSTOPPED(status);
            break;
        }
        if (r == pid) {
            outcome.result = WIFSTOPPED(status) ? Result::kStopped : Result::kEnded;
            outcome.waitStatus = status;
            collected = !WIFSTOPPED(status);
            break;
        }
        if (r < 0 && waitError != EINTR) {
            outcome.result = Result::kLost;  // not our child (any more): nothing to watch or end
            collected = true;
            break;
        }
        const Clock::time_point now = Clock::now();
        if (now >= until) {
            outcome.result = Result::kSilent;
            break;
        }
        if (words.closed && now >= words.closedAt + std::chrono::milliseconds(kEndAfterCloseMs)) {
            outcome.result = Result::kClosed;
            break;
        }
        // A short step keeps the wait close to the child's end without a signal handler; the
        // channel wakes it at once when the program writes.
        const int stepMs = static_cast<int>(std::max<long>(
            1, std::min<long>(10, std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count())));
        if (words.fd >= 0) {
            pollfd p{words.fd, POLLIN, 0};
            poll(&p, 1, stepMs);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
        }
    }
    outcome.upMs = MsSince(start);
    words.Close();
    if (!outcome.Started() && !collected) {
        EndAndCollect(pid);
    }
    return outcome;
}

std::string DescribeEnd(int waitStatus)
{
    if (WIFEXITED(waitStatus)) {
        return "exit status " + std::to_string(WEXITSTATUS(waitStatus));
    }
    int number = -1;
    if (WIFSIGNALED(waitStatus)) {
        number = WTERMSIG(waitStatus);
    } else if (WIFSTOPPED(waitStatus)) {
        number = WSTOPSIG(waitStatus);
    } else {
        return "wait status " + std::to_string(waitStatus);
    }
    const char* name = strsignal(number);
    return "signal " + std::to_string(number) + (name != nullptr ? std::string(" (") + name + ")" : std::string());
}

std::string DescribeOutcome(const StartOutcome& outcome, int stayUpMs)
{
    const std::string after = std::to_string(outcome.upMs) + " ms after its start";
    using Result = StartOutcome::Result;
    switch (outcome.result) {
        case Result::kStarted:
            return "it said it started " + after;
        case Result::kEnded:
            return "it ended " + after + " with " + DescribeEnd(outcome.waitStatus) + " before it said it started";
        case Result::kStopped:
            return "it stopped " + after + " by " + DescribeEnd(outcome.waitStatus) + " before it said it started";
        case Result::kSilent:
            return "it did not say it started within " + std::to_string(stayUpMs) + " ms";
        case Result::kClosed:
            return "it closed its start channel without saying it started";
        case Result::kOtherWords:
            return "it wrote something other than its start message";
        case Result::kLost:
            break;
    }
    return "it could not be watched";
}

}  // namespace updater
