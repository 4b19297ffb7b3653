#pragma once
// Starts this program again as a new, detached process. GUI thread (the shutdown sequence).
// Virtual so that tests count restarts instead of starting processes.
namespace desktop {

class Restarter {
public:
    virtual ~Restarter() = default;
    // Starts QCoreApplication::applicationFilePath() detached, with no arguments and the
    // current working folder; true when the new process started. Needs a QCoreApplication.
    // The new process starts with SIGTERM, SIGINT and SIGHUP blocked: one sent to it before its
    // own handling is in place (desktop::TerminationSignals::Install unblocks them) waits for
    // that handling, whereas this process's handler, inherited until the new program is loaded,
    // would take it for this process.
    virtual bool Restart();
};

}  // namespace desktop
