#pragma once
// The program's side of the update helper's start channel: a freshly installed version counts as
// started only once it tells the helper so, else the helper puts the previous version back.
// Adopt takes the channel over first thing at start-up (before the log is open, any thread runs
// or any child process starts), so that nothing the program starts inherits it; Tell, once the
// first window is on the screen, says so and logs it (and what Adopt refused). A program started
// without a channel tells nothing and logs nothing. Main (GUI) thread only.
#include <string>

class UpdateStartedNotice {
public:
    static void Adopt();
    static void Tell();

private:
    static std::string s_refused;  // why Adopt refused the channel, for the log
};
