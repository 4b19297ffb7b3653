#include "desktop/Restarter.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <pthread.h>
#include <signal.h>

namespace desktop {

bool Restarter::Restart()
{
    if (!QCoreApplication::instance())
        return false;
    // The signal mask is inherited through fork and exec; this thread's own comes back after.
    sigset_t termination;
    sigemptyset(&termination);
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&termination, signo);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &termination, &previous);
    // An argument list, never a command line: the program path is used as it stands.
    const bool started = QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started;
}

}  // namespace desktop
