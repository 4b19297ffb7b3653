/*
 * Turns SIGTERM, SIGINT and SIGHUP into an orderly end of the Qt event loop. The signal handler
 * may do very little, so it only writes the signal number to a pipe; a socket notifier then wakes
 * the event loop, where OnPipeReadable reads the bytes and Deliver emits the signal and exits. The
 * handler and the pipe use process-wide variables, so only one object can be installed at a time.
 */
#include "desktop/TerminationSignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace desktop {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// Shared with the handler: the pipe's write end (-1 when nothing is installed), and whether a
// signal was caught since the installation.
volatile sig_atomic_t gWriteFd = -1;
volatile sig_atomic_t gCaught = 0;
int gReadFd = -1;
TerminationSignals* gInstalled = nullptr;
struct sigaction gPrevious[kSignalCount];

extern "C" void OnTerminationSignal(int signo)
{
    // write may change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    const int fd = gWriteFd;
    if (fd >= 0) {
        gCaught = 1;
        const unsigned char byte = static_cast<unsigned char>(signo);
        // A full pipe already holds enough requests; the byte may be dropped.
        ssize_t written = write(fd, &byte, 1);
        (void)written;
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals()
{
    Uninstall();
}

bool TerminationSignals::IsTerminationSignal(int signo)
{
    for (int s : kSignals) {
        if (s == signo)
            return true;
    }
    return false;
}

bool TerminationSignals::Install()
{
    if (m_bInstalled)
        return true;
    if (gInstalled)
        return false;
    int fds[2];
    // Neither end blocks: the handler must not wait on a full pipe, and the read loop in
    // OnPipeReadable ends when the pipe is empty.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    gReadFd = fds[0];
    // The pipe and its notifier are ready before the handlers are registered, so the first signal
    // is not lost.
    gWriteFd = fds[1];
    m_pNotifier = new QSocketNotifier(gReadFd, QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &TerminationSignals::OnPipeReadable);

    gCaught = 0;
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t handled;
    sigemptyset(&handled);
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kSignals[i], &action, &gPrevious[i]);
        sigaddset(&handled, kSignals[i]);
    }
    gInstalled = this;
    m_bInstalled = true;
    // Last: a signal that waited (blocked since the process started) finds the handler.
    pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
    return true;
}

bool TerminationSignals::IsRequested() const
{
    // gCaught covers the time between the handler's run and the event loop's reading of the pipe,
    // when m_bRequested is not yet set.
    return m_bRequested || (m_bInstalled && gCaught != 0);
}

void TerminationSignals::Uninstall()
{
    if (!m_bInstalled)
        return;
    // The old handlers come back before the pipe closes, and gWriteFd is reset before its
    // descriptor is closed, so the handler does not write to a closed or reused one.
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    delete m_pNotifier;
    m_pNotifier = nullptr;
    const int writeFd = gWriteFd;
    gWriteFd = -1;
    close(writeFd);
    close(gReadFd);
    gReadFd = -1;
    gInstalled = nullptr;
    m_bInstalled = false;
}

void TerminationSignals::OnPipeReadable()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t got = read(gReadFd, bytes, sizeof(bytes));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i)
            Deliver(bytes[i]);
    }
}

void TerminationSignals::Deliver(int signo)
{
    // Set before the signal is emitted, so receivers that ask IsRequested already get true.
    m_bRequested = true;
    emit SignalTerminate(signo);
    OnTerminate(signo);
}

void TerminationSignals::OnTerminate(int /*signo*/)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // A modal dialog runs its own event loop inside exec; rejecting it lets that call return
        // to its caller.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    }
    QCoreApplication::exit(0);
}

}  // namespace desktop
