#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into an orderly end of the program. The signal handler only
// writes the signal number into a pipe; the GUI thread reads it through a socket notifier,
// emits SignalTerminate and runs OnTerminate, whose default rejects the active modal dialog
// (the sign-in window while it is shown) and leaves every running event loop, so that the
// normal shutdown follows. A signal that arrives while no event loop runs is handled by the
// next loop; IsRequested knows of it at once (the handler marks it too), so a start-up
// sequence checks it before entering its main loop and a shutdown before starting the program
// again.
//
// Install also unblocks the three signals in the calling thread: a program started again by
// desktop::Restarter starts with them blocked, so that one that comes before its handler is in
// waits for it (and is handled in order) instead of being lost or ending it half-made.
//
// GUI thread: construction, Install, destruction and every slot. One instance may be installed
// at a time; the destructor puts the earlier signal dispositions back.
// The test double (desktop/doubles/TerminationSignalsDouble.h) delivers without real signals.
#include <QObject>

class QSocketNotifier;

namespace desktop {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Routes the three signals here and unblocks them in the calling thread (one that was
    // pending comes at once). False when another instance is installed or the pipe can't be
    // made (the signals then keep their earlier dispositions and stay as blocked as they were).
    virtual bool Install();
    bool IsInstalled() const { return m_bInstalled; }
    // A termination signal has been delivered to this object, or has been caught while it is
    // installed and waits in the pipe for the next event loop.
    bool IsRequested() const;

    // The signals handled.
    static bool IsTerminationSignal(int signo);

signals:
    // GUI thread, once per delivered signal, before OnTerminate runs.
    void SignalTerminate(int signo);

protected:
    // What a termination does (GUI thread): reject the active modal QDialog, if any, and leave
    // every running event loop (QCoreApplication::exit(0)).
    virtual void OnTerminate(int signo);
    // Handles one signal as a delivered one: marks the request, emits, runs OnTerminate.
    void Deliver(int signo);

private:
    void OnPipeReadable();
    void Uninstall();

    bool m_bInstalled = false;
    bool m_bRequested = false;
    QSocketNotifier* m_pNotifier = nullptr;
};

}  // namespace desktop
