#pragma once
// Starting the program after an update, and watching that it stays up: the helper starts the
// program (a file of the program folder) in its own session, from that folder, with standard
// input from /dev/null, and keeps it as its child for a short time. A program that ends within
// that time with a failure status or by a signal (a missing library, a crash at start-up) did
// not start; one that ends with status 0 ended as it meant to (another instance runs, say).
// After that time the helper leaves it running on its own.
// Plain C++, no Qt; the helper's one thread.
#include <sys/types.h>
#include <string>
#include <vector>

namespace updater {

// How long a freshly installed program must stay up, unless the helper is told otherwise.
constexpr int kDefaultStayUpMs = 10000;

// Starts `folder`/`program` with `arguments`. Its process id, or -1 with *error when it could
// not be started (the file cannot be run, say).
pid_t StartProgram(const std::string& folder, const std::string& program,
                   const std::vector<std::string>& arguments, std::string* error);

// What became of a started program within the watched time.
struct StartOutcome {
    bool ended = false;  // it ended within the time (and was collected)
    int waitStatus = 0;  // as waitpid gives it, when it ended
    long upMs = 0;       // how long it ran, when it ended

    // It ended within the time with a failure status or by a signal.
    bool Failed() const;
};

// Waits up to `stayUpMs` for the child `pid` to end, and collects it when it does.
StartOutcome WatchStart(pid_t pid, int stayUpMs);

// "exit status 127", "signal 11 (Segmentation fault)": how a process ended, for the log.
std::string DescribeEnd(int waitStatus);

}  // namespace updater
