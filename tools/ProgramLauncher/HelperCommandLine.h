#pragma once
// What an update helper's command line says about its update: the process it waits for (the
// program instance that handed the update over, --pid=N) and the helper's own two time limits,
// the wait for that process to end (--wait-ms, two minutes unless told) and the wait for the
// new version to say it started (--stay-up-ms, a minute unless told), each at most ten minutes. The defaults and the
// largest value are the helper's own (platform/desktop/updater/main.cpp, ProgramStart.h).
// Pure functions; the launcher's one thread.
#include <sys/types.h>

#include <string>

struct HelperClaim {
    static constexpr long kDefaultWaitMs = 120000;
    static constexpr long kDefaultStayUpMs = 60000;
    static constexpr long kMaxMs = 600000;

    pid_t pid = 0;
    long waitMs = kDefaultWaitMs;
    long stayUpMs = kDefaultStayUpMs;
};

// `cmdline`: the process's arguments as /proc/PID/cmdline gives them (each ended by a NUL byte;
// the text may be cut short). The options before "--" are read; other words are passed over.
// False when no process to wait for is named, or a value is one the helper itself refuses (it
// then ends at once): such a process is no update.
bool ParseHelperCommandLine(const std::string& cmdline, HelperClaim* claim);
