// ProgramLauncher: runs a program and stays until every instance of it that started from here
// has ended, the ones it starts again by itself included. The program starts itself again after
// a sign-out as a detached process (double fork, a session of its own); this launcher is its
// nearest child subreaper (PR_SET_CHILD_SUBREAPER), so that process becomes its child when the
// intermediate one ends, and it is waited for like the first. run.sh keeps the local services
// up for as long as this runs.
//
//   ProgramLauncher [--ready-file=FILE] PROGRAM [ARGUMENTS...]
//
// --ready-file: FILE is made once SIGINT, SIGTERM and SIGHUP are the launcher's (from then on
// none is lost); a shell starts a background command with SIGINT ignored, so one sent before
// is lost, and the shell that started the launcher sends it again until FILE is there. FILE is
// made fresh, an empty plain file of mode 0600: never through a link or a FIFO that stands at
// its name, and without blocking. A stale one of an earlier run (an empty plain file of this
// user with no other name) is replaced; when anything else stands there it is left as it is,
// and the launcher says so and ends with 2 before it starts the program.
//
// An instance is a child process with the program's name (the kernel's 15-character command
// name). SIGINT, SIGTERM and SIGHUP are passed on to every instance alive (a detached one has
// no terminal to get Ctrl-C from), and the last of them to every instance that becomes the
// launcher's later: one still on its way while the signal came (a start again after a
// sign-out, slow to load or not yet handed to the launcher) or the version an update starts.
// One that comes while no instance lives (an update installing) goes to the version the update
// starts, and when none follows the launcher ends with 128 + its number. The program's update helper
// (veskpro-update of the program folder, see UpdateHelpers.h), adopted like the rest, is an
// update in progress when an instance of this run handed it the update: it is never ended
// within its own time limits, and the launcher stays until it has ended and the version it
// started (its child until then, an instance of the launcher afterwards) has ended too. Other
// adopted processes (helpers that outlive the program, such as a D-Bus session bus it started:
// dbus-launch and dbus-daemon) are reaped while the launcher runs and ended once the last
// instance and any update in progress have ended (SIGTERM, then SIGKILL after 2 s, their own
// leftovers included, which come to the launcher in turn): nothing of the program outlives the
// launcher.
// Exit status: that of the last instance to end, 128 + the signal number when a signal ended
// it; 127 when the program could not be started; 2 for a bad command line or a ready file that
// cannot be made. Once SIGINT, SIGTERM
// or SIGHUP has been passed on, an instance that then ends by itself (the program ends in order
// on them, with 0) counts as ended by that signal: 130 after Ctrl-C, as a shell reports it.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "UpdateHelpers.h"

namespace {

constexpr size_t kCommandNameLength = 15;  // TASK_COMM_LEN - 1
constexpr int kRescanSeconds = 1;
constexpr char kReadyFileOption[] = "--ready-file=";

std::string CommandNameOf(const std::string& program) {
    const size_t slash = program.rfind('/');
    return program.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, kCommandNameLength);
}

// The command name and state letter of a process ("" when it is gone).
bool ReadStat(pid_t pid, std::string* name, char* state) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) {
        return false;
    }
    // "pid (name) S ..."; the name may hold anything, up to the last ")".
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= text.size()) {
        return false;
    }
    *name = text.substr(open + 1, close - open - 1);
    *state = text[close + 2];
    return true;
}

// The children of this process, from every thread's list.
std::vector<pid_t> Children() {
    std::vector<pid_t> out;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return out;
    }
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        std::ifstream in(std::string("/proc/self/task/") + task->d_name + "/children");
        long pid = 0;
        while (in >> pid) {
            out.push_back(static_cast<pid_t>(pid));
        }
    }
    closedir(tasks);
    return out;
}

// The instances among the children that have not ended yet.
std::vector<pid_t> LiveInstances(const std::string& name) {
    std::vector<pid_t> out;
    for (pid_t pid : Children()) {
        std::string childName;
        char state = 0;
        if (ReadStat(pid, &childName, &state) && childName == name && state != 'Z' && state != 'X') {
            out.push_back(pid);
        }
    }
    return out;
}

// Reaps every child that has ended; true when one was reaped.
bool ReapEnded() {
    bool reaped = false;
    int status = 0;
    while (waitpid(-1, &status, WNOHANG) > 0) {
        reaped = true;
    }
    return reaped;
}

// Ends the children left once the program has gone (helpers it started), and what they leave
// in turn: SIGTERM, up to 2 s to end, then SIGKILL. SIGCHLD is blocked and waited for.
void EndLeftovers(const sigset_t& childSignal) {
    constexpr int kRounds = 8;  // helpers of helpers: each round ends one generation
    for (int round = 0; round < kRounds; ++round) {
        ReapEnded();
        std::vector<pid_t> left = Children();
        if (left.empty()) {
            return;
        }
        for (pid_t pid : left) {
            kill(pid, SIGTERM);
        }
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += 2;
        for (;;) {
            ReapEnded();
            if (Children().empty()) {
                break;
            }
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec)) {
                for (pid_t pid : Children()) {
                    kill(pid, SIGKILL);
                }
                break;
            }
            timespec step{0, 50 * 1000 * 1000};
            sigtimedwait(&childSignal, nullptr, &step);
        }
    }
    ReapEnded();
}

// What stands at the ready file's name when it is not a stale ready file of this user (an empty
// plain file with no other name, which may be replaced); nullptr when it is one.
const char* ForeignReadyFile(const struct stat& st, uid_t user) {
    if (S_ISLNK(st.st_mode)) {
        return "a symbolic link";
    }
    if (S_ISFIFO(st.st_mode)) {
        return "a FIFO";
    }
    if (S_ISDIR(st.st_mode)) {
        return "a folder";
    }
    if (!S_ISREG(st.st_mode)) {
        return "a special file";
    }
    if (st.st_uid != user) {
        return "a file of another user";
    }
    if (st.st_nlink != 1) {
        return "a file with another name (a hard link)";
    }
    if (st.st_size != 0) {
        return "a file that is not empty";
    }
    return nullptr;
}

// Makes the file that says the launcher has its signals, fresh; false (said on standard error)
// when it cannot be made. Never opens what stands at the name, so never blocks on it.
bool MarkReady(const std::string& path) {
    for (int attempt = 0;; ++attempt) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (close(fd) == 0) {
                return true;
            }
            break;
        }
        if (errno != EEXIST || attempt > 0) {
            break;
        }
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                continue;  // gone meanwhile
            }
            break;
        }
        if (const char* what = ForeignReadyFile(st, geteuid())) {
            std::fprintf(stderr, "ProgramLauncher: cannot make the ready file %s: %s stands there (left as it is)\n",
                         path.c_str(), what);
            return false;
        }
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            break;
        }
    }
    std::fprintf(stderr, "ProgramLauncher: cannot make the ready file %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

int StatusCode(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

// The status to hand on for an instance that ended with status (as waitpid gives it) after
// passedOn (0: none) was passed on to the instances: an instance that ended by itself was ended
// by that signal; one that another signal ended (a crash) keeps its own.
int StatusAfterPassedSignal(int status, int passedOn) {
    return passedOn != 0 && WIFEXITED(status) ? 128 + passedOn : StatusCode(status);
}

}  // namespace

int main(int argc, char** argv) {
    int at = 1;
    std::string readyFile;
    if (argc > 1 && std::strncmp(argv[1], kReadyFileOption, sizeof(kReadyFileOption) - 1) == 0) {
        readyFile = argv[1] + sizeof(kReadyFileOption) - 1;
        at = 2;
    }
    if (argc <= at || (at == 2 && readyFile.empty())) {
        std::fprintf(stderr, "usage: ProgramLauncher [--ready-file=FILE] PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    char** program = argv + at;
    const std::string name = CommandNameOf(program[0]);
    // Blocked first, so that one that comes meanwhile waits for sigtimedwait below rather than
    // ends the launcher; then their default disposition: a shell starts a background command
    // with SIGINT ignored, and an ignored signal would never be waited for here, nor reach the
    // program.
    sigset_t handled;
    sigemptyset(&handled);
    for (int signo : {SIGCHLD, SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&handled, signo);
    }
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &handled, &previous);
    for (int signo : {SIGCHLD, SIGINT, SIGTERM, SIGHUP}) {
        signal(signo, SIG_DFL);
    }
    if (!readyFile.empty() && !MarkReady(readyFile)) {
        return 2;
    }
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::fprintf(stderr, "ProgramLauncher: cannot become a subreaper: %s\n", std::strerror(errno));
    }

    const pid_t first = fork();
    if (first < 0) {
        std::fprintf(stderr, "ProgramLauncher: fork: %s\n", std::strerror(errno));
        return 127;
    }
    if (first == 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        execvp(program[0], program);
        std::fprintf(stderr, "ProgramLauncher: cannot start %s: %s\n", program[0], std::strerror(errno));
        _exit(127);
    }

    UpdateHelpers updates(UpdateHelpers::FolderOf(program[0]));
    updates.NoteInstance(first);
    int last = 0;
    int passedOn = 0;  // the last termination signal passed on to the instances
    int pending = 0;   // one not passed on yet: kept while none lives (an update installing)
    std::vector<pid_t> handed;  // the instances alive that passedOn was passed on to
    bool firstEnded = false;  // until then it counts as alive (it may not have the program's name yet)
    for (;;) {
        // Reap every child that ended; an instance's status is the one to hand on.
        for (;;) {
            siginfo_t info{};
            if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) {
                break;
            }
            std::string childName;
            char state = 0;
            const bool instance =
                info.si_pid == first || (ReadStat(info.si_pid, &childName, &state) && childName == name);
            int status = 0;
            const bool reaped = waitpid(info.si_pid, &status, 0) == info.si_pid;
            if (reaped) {
                handed.erase(std::remove(handed.begin(), handed.end(), info.si_pid), handed.end());
            }
            if (reaped && instance) {
                updates.NoteInstance(info.si_pid);
                last = StatusAfterPassedSignal(status, passedOn);
                firstEnded = firstEnded || info.si_pid == first;
            }
        }
        std::vector<pid_t> live = LiveInstances(name);
        for (pid_t pid : live) {
            updates.NoteInstance(pid);
        }
        // A process noted while it bore the program's name that now runs another program (a
        // child the program forked, seen before its exec) is no instance.
        updates.ForgetInstancesUnless([&name](pid_t pid) {
            std::string childName;
            char state = 0;
            return !ReadStat(pid, &childName, &state) || childName == name;
        });
        if (!firstEnded && std::find(live.begin(), live.end(), first) == live.end()) {
            live.push_back(first);
        }
        const bool updating = updates.AnyAmong(Children(), std::chrono::steady_clock::now());
        if (live.empty() && !updating) {
            break;
        }
        if (pending != 0 && !live.empty()) {
            for (pid_t pid : live) {
                kill(pid, pending);
            }
            handed = live;
            pending = 0;
        } else if (passedOn != 0) {
            // An instance that was on its way when the signal came gets it too.
            for (pid_t pid : live) {
                if (std::find(handed.begin(), handed.end(), pid) == handed.end()) {
                    kill(pid, passedOn);
                    handed.push_back(pid);
                }
            }
        }
        timespec rescan{kRescanSeconds, 0};
        const int signo = sigtimedwait(&handled, nullptr, &rescan);
        if (signo == SIGINT || signo == SIGTERM || signo == SIGHUP) {
            // Passed on at the top of the loop, once what ended meanwhile is reaped: an instance
            // that has just ended (its SIGCHLD waits behind this signal) must not take it.
            passedOn = signo;
            pending = signo;
            // Looked at again now, not taken from the round's start: a child of the program bears
            // its name until it starts the update helper's file, and may have become the helper
            // during the wait.
            if (firstEnded && LiveInstances(name).empty()) {
                // Only an update lived: this is the launcher's status unless a version follows.
                last = 128 + signo;
            }
        }
    }
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    EndLeftovers(childSignal);
    return last;
}
