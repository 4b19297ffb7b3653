// Helper of the restarter test: appends "<pid> <argument count> <blocked signals>" to the file
// named by VESK_RESTART_MARKER (the blocked signals as /proc/self/status gives them, hex); the
// first run (the file was empty) starts itself again through desktop::Restarter and ends with 4
// when its own signal mask has changed by then, the second only writes its line.
#include "desktop/Restarter.h"

#include <QCoreApplication>
#include <QFile>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

QByteArray BlockedSignals()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigBlk:"))
            return line.mid(7).trimmed();
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QFile marker(QString::fromLocal8Bit(qgetenv("VESK_RESTART_MARKER")));
    if (marker.fileName().isEmpty() || !marker.open(QIODevice::ReadWrite | QIODevice::Append))
        return 2;
    const bool first = marker.size() == 0;
    marker.write(QByteArray::number(static_cast<qint64>(getpid())) + ' ' + QByteArray::number(argc - 1) + ' ' +
                 BlockedSignals() + '\n');
    marker.close();
    if (!first)
        return 0;
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    if (!desktop::Restarter().Restart())
        return 3;
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    for (int signo = 1; signo < 32; ++signo) {
        if (sigismember(&before, signo) != sigismember(&after, signo))
            return 4;
    }
    return 0;
}
