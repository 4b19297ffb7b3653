#pragma once
// How a freshly installed program tells the update helper that it has started: the helper hands
// it one end of a local socket as descriptor kStartedChannelFd and names that descriptor in the
// environment variable kStartedChannelVariable; the program sends kStartedMessage once its first
// window is on the screen, and closes its end. A program started without the variable (by a
// person, by a restart, or the old version put back) has no channel and tells nothing.
// Until it has said so the helper does not count the program as started (see ProgramStart.h).
// Plain C++, no Qt. Adopt runs first thing at start-up on the main thread, before any other
// thread or child process exists; Tell runs later on the same (GUI) thread.
#include <cstddef>
#include <string>

namespace updater {

constexpr char kStartedChannelVariable[] = "VESKPRO_UPDATE_STARTED_FD";
// Where the helper puts the program's end: a small number, so that a shell script can write to
// it too ("echo started >&3").
constexpr int kStartedChannelFd = 3;
// The whole message; anything else does not count.
constexpr char kStartedMessage[] = "started\n";
constexpr size_t kStartedMessageLength = sizeof(kStartedMessage) - 1;

class StartedChannel {
public:
    enum class Adoption {
        kNone,     // the variable is not set: no helper waits
        kTaken,    // the channel is kept for Tell
        kRefused,  // the variable names no usable channel (*why says why); it is left alone
    };

    // Takes over the channel that the variable names (a decimal descriptor number, 3 or above,
    // open on a socket): removes the variable from the environment and marks the descriptor
    // close-on-exec, so that no program this one starts inherits either.
    static Adoption Adopt(std::string* why);

    // Whether a channel was taken and not told yet.
    static bool Pending();

    // Sends the message and closes the channel (once; a later call does nothing and answers
    // false with an empty *why). False with *why when the message could not be sent whole
    // (the helper has gone, say); the channel is closed all the same.
    static bool Tell(std::string* why);

private:
    static int s_fd;
};

}  // namespace updater
