// Sign-in time of the whole program: from the click on "Login" in the sign-in window to the
// main window's Show event, as VeskProDriver measures it inside the program (the real logic
// library, devcloud on loopback, a private Xvfb and session bus as a desktop session has). One
// warm-up run, then N measured runs on the same data folder; each run signs in with the demo
// account, waits for the main window and closes the program (signing out). Prints every run
// and the median:
//   run 3: 412 ms
//   sign-in click to main window median ms: 415
//
//   client_sign_in_bench [N]      (default 10)
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "DesktopSession.h"
#include "DevCloudFixture.h"
#include "Median.h"

namespace {

constexpr int kTimeoutMs = 120000;

// One program run; the driver's figure, or -1 (with what the program wrote) when it failed.
qint64 OneRun(const QProcessEnvironment& env, const QStringList& args)
{
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VESK_DRIVER), args);
    if (!program.waitForFinished(kTimeoutMs)) {
        program.kill();
        program.waitForFinished(10000);
    }
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("driver: sign-in click to main window shown ms: (\\d+)")).match(out);
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0 || !match.hasMatch()) {
        std::fprintf(stderr, "the run failed (exit code %d):\n%s\n%s\n", program.exitCode(), out.toUtf8().constData(),
                     program.readAllStandardError().constData());
        return -1;
    }
    return match.captured(1).toLongLong();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;

    devcloudtest::DevCloudFixture cloud;
    if (!cloud.Started()) {
        std::fprintf(stderr, "devcloud: %s\n", cloud.StartError().c_str());
        return 1;
    }
    DesktopSession session;
    if (!session.Ready()) {
        std::fprintf(stderr, "%s\n", session.Error().toUtf8().constData());
        return 1;
    }
    const QString root = session.Root();
    QFile settings(session.DataDir() + "/Settings.ini");
    QFile password(root + "/password");
    if (!settings.open(QIODevice::WriteOnly) || !password.open(QIODevice::WriteOnly))
        return 1;
    settings.write("[Domain]\nServerAddress=127.0.0.1\nServerPort=" + QByteArray::number(cloud.HttpPort()) +
                   "\nHttps=0\n");
    settings.close();
    password.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    password.write(QByteArray::fromStdString(cloud.DemoPassword()) + "\n");
    password.close();

    const QProcessEnvironment& env = session.Environment();
    const QStringList args{"--drive=sign-in,main-window,quit",
                           "--account=" + QString::fromStdString(cloud.DemoAccount()),
                           "--password-file=" + root + "/password"};

    int status = 0;
    if (OneRun(env, args) < 0) {  // warm-up: the data folder is made, the caches filled
        status = 1;
    } else {
        std::vector<qint64> times;
        for (int i = 1; i <= runs; ++i) {
            const qint64 ms = OneRun(env, args);
            if (ms < 0) {
                status = 1;
                break;
            }
            times.push_back(ms);
            std::printf("run %d: %lld ms\n", i, static_cast<long long>(ms));
            std::fflush(stdout);
        }
        if (status == 0)
            std::printf("sign-in click to main window median ms: %lld\n", static_cast<long long>(Median(times)));
    }
    return status;
}
