// Start-up time of VeskPro: from starting the process to its sign-in window being shown (the
// level-4 log line "sign-in window shown", written at the window's first expose), under a
// private Xvfb with a private session bus (as a desktop session has). One warm-up start, then N
// measured warm starts (same data folder); each started program is ended with SIGTERM once its
// window showed. Prints every start, the median, and the median CPU time the program used up to
// that point (all its threads; less sensitive to a busy machine than the wall time):
//   start 3: 187 ms (cpu 160 ms)
//   startup to sign-in window median ms: 190
//   startup to sign-in window cpu median ms: 162
//
//   client_startup_bench [N]      (default 10)
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "DesktopSession.h"
#include "SignInNotice.h"
#include "Median.h"

namespace {

constexpr int kTimeoutMs = 60000;

struct Times {
    qint64 wallMs = -1;
    qint64 cpuMs = -1;
};

// User plus system time of a running process, in milliseconds; -1 when it cannot be read.
qint64 CpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command (which ends with the last ')'): state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

// Starts VeskPro and answers the times until its window showed (-1 when it did not).
Times OneStart(const QProcessEnvironment& env, const QString& logFile)
{
    const qint64 logStart = QFile(logFile).size();
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    program.start(QStringLiteral(VESK_VESKPRO), QStringList());
    QByteArray err;
    Times times;
    while (timer.elapsed() < kTimeoutMs && program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(2);
        err += program.readAllStandardError();
        QFile log(logFile);
        if (ShowsSignInWindow(err) || (log.open(QIODevice::ReadOnly) && log.seek(logStart) && ShowsSignInWindow(log.readAll()))) {
            times.wallMs = timer.elapsed();
            times.cpuMs = CpuMs(program.processId());
            break;
        }
    }
    const bool endedByItself = program.state() == QProcess::NotRunning;
    if (program.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(10000);
        }
    }
    if (times.wallMs < 0) {
        std::fprintf(stderr, "no sign-in window after %lld ms (%s, exit code %d); the program wrote:\n%s\n",
                     static_cast<long long>(timer.elapsed()), endedByItself ? "ended by itself" : "still running",
                     program.exitCode(), err.constData());
    }
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;

    DesktopSession session;
    if (!session.Ready()) {
        std::fprintf(stderr, "%s\n", session.Error().toUtf8().constData());
        return 1;
    }
    const QProcessEnvironment& env = session.Environment();
    const QString logFile = session.DataDir() + "/log/veskPro.log";

    int status = 0;
    if (OneStart(env, logFile).wallMs < 0) {  // warm-up: the data folder is made, the caches filled
        status = 1;
    } else {
        std::vector<qint64> wall;
        std::vector<qint64> cpu;
        for (int i = 1; i <= runs; ++i) {
            const Times t = OneStart(env, logFile);
            if (t.wallMs < 0) {
                status = 1;
                break;
            }
            wall.push_back(t.wallMs);
            cpu.push_back(t.cpuMs);
            std::printf("start %d: %lld ms (cpu %lld ms)\n", i, static_cast<long long>(t.wallMs),
                        static_cast<long long>(t.cpuMs));
            std::fflush(stdout);
        }
        if (status == 0) {
            std::printf("startup to sign-in window median ms: %lld\n", static_cast<long long>(Median(wall)));
            std::printf("startup to sign-in window cpu median ms: %lld\n", static_cast<long long>(Median(cpu)));
        }
    }
    return status;
}
