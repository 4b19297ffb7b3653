// The whole program, as a person starts and uses it: VeskPro's own start-up in its own process,
// worked by VeskProDriver (BenchSteps measure inside it), under a private Xvfb of 3200 x 1800
// (a 25-split of 640 x 360 cells in full screen) with a session bus, against devcloud with its
// media server on loopback serving an organisation of 25 channels of their own devices.
//  - N runs (default 5) after a warm-up start, each: start-up to the sign-in window exposed,
//    sign-in click to the main window shown, and in the live view a double-click on the first
//    channel to its first picture on the screen; medians and worst;
//  - one load run: the 25 channels in a full-screen 25-split for S seconds (default 60): the
//    program's CPU in that time against ffmpeg decoding the same 25 streams and scaling them to
//    the cells' size for as long (in the same run, after the cells closed), and the peak memory
//    per stream;
//  - with --soak: instead of the above, 25 live cells for M minutes (default 30), the program
//    printing its resident memory, CPU, longest GUI-thread stall and cells painting every minute,
//    then the memory growth per stream per hour and the longest stall; half-way devcloud's live
//    media server is taken down for 3 seconds (every stream cut, as if its process were killed)
//    and started again, and the cells that paint again two minutes later are counted.
// Every figure is printed beside its aim:
//   program start-up to sign-in window median ms: 240 (aim <= 250 ms)
//
//   program_bench [--runs N] [--hold-seconds S]
//   program_bench --soak [--minutes M]
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "DesktopSession.h"
#include "DevCloudFixture.h"
#include "Median.h"

namespace {

constexpr int kStreams = 25;

qint64 MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double Max(const std::vector<double>& values)
{
    return values.empty() ? std::nan("") : *std::max_element(values.begin(), values.end());
}

// What one driven program run printed, line by line as it came; empty when it failed.
// onLine, when given, sees every line as it comes.
class Run {
public:
    Run(const QProcessEnvironment& env, const QStringList& args, int timeoutMs,
        const std::function<void(const QString&)>& onLine = {})
    {
        QProcessEnvironment stamped = env;
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        stamped.insert(QStringLiteral("VESK_BENCH_SPAWNED_NS"), QString::number(MonotonicNs()));
        program.setProcessEnvironment(stamped);
        program.start(QStringLiteral(VESK_DRIVER), args);
        const qint64 deadline = MonotonicNs() + static_cast<qint64>(timeoutMs) * 1000000;
        while (program.state() != QProcess::NotRunning && MonotonicNs() < deadline) {
            program.waitForReadyRead(1000);
            while (program.canReadLine()) {
                const QString line = QString::fromUtf8(program.readLine()).trimmed();
                std::printf("  %s\n", line.toUtf8().constData());
                std::fflush(stdout);
                m_out << line;
                if (onLine)
                    onLine(line);
            }
        }
        if (program.state() != QProcess::NotRunning) {
            std::printf("  (the run did not end in time)\n");
            program.kill();
        }
        program.waitForFinished(10000);
        for (const QByteArray& line : program.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty())
                m_out << QString::fromUtf8(line).trimmed();
        }
        m_ok = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
        if (!m_ok)
            std::printf("  (the run failed: exit code %d)\n", program.exitCode());
        std::fflush(stdout);
    }

    bool Ok() const { return m_ok; }
    // The number the pattern's first group catches in the first line it matches; NaN when none.
    double Figure(const QString& pattern) const
    {
        const QRegularExpression re(pattern);
        for (const QString& line : m_out) {
            const QRegularExpressionMatch match = re.match(line);
            if (match.hasMatch())
                return match.captured(1).toDouble();
        }
        return std::nan("");
    }

private:
    QStringList m_out;
    bool m_ok = false;
};

const QString kNumber = QStringLiteral("(-?[0-9][0-9.]*)");

void Print(const char* figure, double value, const char* unit, const char* aim)
{
    if (std::isnan(value))
        std::printf("%s: none (aim %s)\n", figure, aim);
    else if (std::strcmp(aim, "-") == 0)
        std::printf("%s: %.2f\n", figure, value);
    else
        std::printf("%s: %.2f (aim %s%s%s)\n", figure, value, aim, *unit ? " " : "", unit);
    std::fflush(stdout);
}

int Fail(const char* what)
{
    std::fprintf(stderr, "program_bench: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    int holdSeconds = 60;
    int minutes = 30;
    bool soak = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--soak") == 0)
            soak = true;
        else if (std::strcmp(argv[i], "--runs") == 0 && hasValue)
            runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--hold-seconds") == 0 && hasValue)
            holdSeconds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--minutes") == 0 && hasValue)
            minutes = std::atoi(argv[++i]);
        else
            return Fail("usage: program_bench [--runs N] [--hold-seconds S] | --soak [--minutes M]");
    }
    if (runs <= 0 || holdSeconds < 10 || minutes < 2)
        return Fail("--runs needs 1 or more, --hold-seconds 10 or more, --minutes 2 or more");

    // 25 channels of their own devices: no offline, key or password devices among them.
    devcloudtest::DevCloudFixture cloud({"--generate-channels", "25", "--offline-every", "0", "--custom-key-every",
                                         "0"},
                                        devcloudtest::DevCloudFixture::Media::kOn);
    if (!cloud.Started())
        return Fail(cloud.StartError().c_str());
    DesktopSession session(QStringLiteral("3200x1800x24"));
    if (!session.Ready())
        return Fail(session.Error().toUtf8().constData());
    const QString root = session.Root();
    QFile settings(session.DataDir() + "/Settings.ini");
    QFile password(root + "/password");
    if (!settings.open(QIODevice::WriteOnly) || !password.open(QIODevice::WriteOnly))
        return Fail("cannot write the program's settings");
    settings.write("[Domain]\nServerAddress=127.0.0.1\nServerPort=" + QByteArray::number(cloud.HttpPort()) +
                   "\nHttps=0\n[Function]\nCurCopId=corp-generated\n");
    settings.close();
    password.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    password.write(QByteArray::fromStdString(cloud.DemoPassword()) + "\n");
    password.close();

    QProcessEnvironment env = session.Environment();
    env.insert(QStringLiteral("VESK_BENCH_RTSP_BASE"), QStringLiteral("rtsp://127.0.0.1:%1").arg(cloud.RtspPort()));
    if (std::strlen(VESK_FFMPEG) > 0)
        env.insert(QStringLiteral("VESK_BENCH_FFMPEG"), QStringLiteral(VESK_FFMPEG));
    const QStringList common{"--account=" + QString::fromStdString(cloud.DemoAccount()),
                             "--password-file=" + root + "/password", "--shots=" + root + "/shots"};
    auto script = [&](const QString& steps, int timeoutMs) {
        return QStringList{"--drive=" + steps, QStringLiteral("--step-timeout-ms=%1").arg(timeoutMs)} + common;
    };

    std::printf("warm-up run (the data folder made, the caches filled, the web engine's pages opened once)\n");
    const Run warmUp(env, script(QStringLiteral("sign-in,main-window,monitor,device-config,quit"), 60000), 180000);
    if (!warmUp.Ok())
        return Fail("the warm-up run failed");

    const QString grid = QStringLiteral("sign-in,main-window,monitor,full-screen,bench-grid:%1").arg(kStreams);
    if (soak) {
        std::printf("soak: %d live cells for %d minutes\n", kStreams, minutes);
        const int stepMs = (minutes * 60 + 120) * 1000;
        const int restartMinute = minutes / 2;
        const QString restartLine = QStringLiteral("soak minute %1:").arg(restartMinute);
        bool restarted = false;
        const Run run(env, script(grid + QStringLiteral(",bench-soak:%1,bench-close-cells,leave-full-screen,quit").arg(minutes), stepMs),
                      stepMs + 300000, [&](const QString& line) {
                          if (restarted || !line.contains(restartLine))
                              return;
                          restarted = true;
                          const int port = cloud.RestartLive(3000);
                          std::printf("the media server was down for 3 s and %s\n",
                                      port == cloud.RtspPort() ? "listens again" : "did NOT come back");
                          std::fflush(stdout);
                      });
        const QString after = QStringLiteral("soak minute %1: .*, ").arg(restartMinute + 2);
        Print("program soak, cells painting two minutes after the media server's restart",
              run.Figure(after + kNumber + QStringLiteral(" painting")), "cells", QStringLiteral(">= %1").arg(kStreams).toUtf8().constData());
        Print("program soak, memory growth per stream per hour MB",
              run.Figure("memory growth per stream per hour after minute 1 MB: " + kNumber), "MB", "<= 1");
        Print("program soak, longest GUI-thread stall ms", run.Figure("longest GUI-thread stall ms: " + kNumber), "ms",
              "<= 100");
        return run.Ok() ? 0 : 1;
    }

    std::vector<double> startups, signIns, opens;
    for (int i = 1; i <= runs; ++i) {
        std::printf("run %d of %d\n", i, runs);
        const Run run(env,
                      script(QStringLiteral("bench-startup,sign-in,main-window,monitor,play-first-channel,quit"), 60000),
                      240000);
        if (!run.Ok())
            return Fail("a run failed");
        const double startup = run.Figure("startup to sign-in window ms: " + kNumber);
        const double signIn = run.Figure("sign-in click to main window shown ms: " + kNumber);
        const double open = run.Figure("first picture after ms: " + kNumber);
        if (std::isnan(startup) || std::isnan(signIn) || std::isnan(open))
            return Fail("a run printed no figure");
        startups.push_back(startup);
        signIns.push_back(signIn);
        opens.push_back(open);
    }

    std::printf("load run: %d channels in a full-screen %d-split for %d s, then ffmpeg for as long\n", kStreams,
                kStreams, holdSeconds);
    const int stepMs = (holdSeconds + 120) * 1000;
    const Run load(env,
                   script(grid + QStringLiteral(",bench-hold:%1,bench-close-cells,bench-ffmpeg:%1,leave-full-screen,quit")
                                     .arg(holdSeconds),
                          stepMs),
                   2 * stepMs + 300000);

    std::printf("\n");
    Print("program start-up to sign-in window median ms", Median(startups, std::nan("")), "ms", "<= 250");
    Print("program start-up to sign-in window worst ms", Max(startups), "ms", "-");
    Print("program sign-in click to main window median ms", Median(signIns, std::nan("")), "ms", "<= 500");
    Print("program sign-in click to main window worst ms", Max(signIns), "ms", "-");
    Print("program double-click to first picture painted median ms", Median(opens, std::nan("")), "ms", "<= 100");
    Print("program double-click to first picture painted worst ms", Max(opens), "ms", "-");
    Print("program cpu ratio program/ffmpeg, 25 cells", load.Figure("cpu ratio program/ffmpeg: " + kNumber), "",
          "<= 1.25");
    Print("program peak memory per stream MB, 25 cells", load.Figure("peak memory per stream MB: " + kNumber), "MB",
          "<= 20");
    return load.Ok() ? 0 : 1;
}
