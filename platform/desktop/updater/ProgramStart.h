#pragma once
// Starting the program after an update, and watching that it starts: the helper starts the
// program (a file of the program folder) in its own session, from that folder, with standard
// input from /dev/null, and keeps it as its child until it says it has started (see
// StartedChannel.h) or the stay-up time has passed. Only a program that says so within that
// time has started; one that ends first (with any status, 0 too), stops (SIGSTOP, a terminal
// stop signal), writes anything else, closes its channel or stays silent has not, and is ended
// (its whole process group killed) and collected. Once it has said so the helper leaves it
// running on its own, whatever it does later.
// Plain C++, no Qt; the helper's one thread.
#include <sys/types.h>
#include <string>
#include <vector>

namespace updater {

// How long a freshly installed program has to say that it started, unless the helper is told
// otherwise: its sign-in window may take several seconds on a loaded machine. Only silence waits
// this long; an end, a stop or other words end the watch at once.
constexpr int kDefaultStayUpMs = 60000;

// Starts `folder`/`program` with `arguments` and an environment without the start channel's
// variable. With `channel`, the program gets a start channel and *channel is the helper's end
// (close-on-exec, non-blocking). Its process id, or -1 with *error when it could not be started
// (the file cannot be run, say).
pid_t StartProgram(const std::string& folder, const std::string& program,
                   const std::vector<std::string>& arguments, std::string* error, int* channel = nullptr);

// What became of a started program within the stay-up time.
struct StartOutcome {
    enum class Result {
        kStarted,    // it said so
        kEnded,      // it ended first (waitStatus)
        kStopped,    // it was stopped first (waitStatus), then ended by the helper
        kSilent,     // it did not say so in time, then ended by the helper
        kClosed,     // it closed its channel without saying so, then ended by the helper
        kOtherWords, // it wrote something other than the message, then ended by the helper
        kLost,       // it cannot be waited for (not the helper's child)
    };
    Result result = Result::kLost;
    int waitStatus = 0;  // as waitpid gives it, for kEnded and kStopped
    long upMs = 0;       // from the start until the helper decided

    bool Started() const { return result == Result::kStarted; }
};

// Watches the child `pid` with the helper's end of its start channel `channel` (closed here) for
// up to `stayUpMs`; a program that has not started by then is ended and collected.
StartOutcome WatchStart(pid_t pid, int channel, int stayUpMs);

// "exit status 127", "signal 11 (Segmentation fault)": how a process ended or stopped, for the log.
std::string DescribeEnd(int waitStatus);

// "it ended 12 ms after its start with exit status 0", "it did not say it started within
// 60000 ms": what became of a program that did not start, for the log.
std::string DescribeOutcome(const StartOutcome& outcome, int stayUpMs);

}  // namespace updater
