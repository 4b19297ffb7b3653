#pragma once
// Starts this program again as a new, detached process. GUI thread (the shutdown sequence).
// Virtual so that tests count restarts instead of starting processes.
namespace desktop {

class Restarter {
public:
    virtual ~Restarter() = default;
    // Starts QCoreApplication::applicationFilePath() detached, with no arguments and the
    // current working folder; true when the new process started. Needs a QCoreApplication.
    virtual bool Restart();
};

}  // namespace desktop
