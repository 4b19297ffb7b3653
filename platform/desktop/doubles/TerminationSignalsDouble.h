#pragma once
// Test double of desktop::TerminationSignals: installs no signal handler; Raise hands a signal
// number over exactly as a delivered signal would be (SignalTerminate, then the default
// action: reject the active modal dialog and leave every event loop). GUI thread.
#include "desktop/TerminationSignals.h"

namespace desktop {

class TerminationSignalsDouble : public TerminationSignals {
    Q_OBJECT
public:
    explicit TerminationSignalsDouble(QObject* parent = nullptr) : TerminationSignals(parent) {}

    bool Install() override
    {
        m_bWasInstalled = true;
        return true;
    }
    bool WasInstalled() const { return m_bWasInstalled; }
    // As if `signo` had arrived.
    void Raise(int signo) { Deliver(signo); }

private:
    bool m_bWasInstalled = false;
};

}  // namespace desktop
