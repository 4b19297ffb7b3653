// Memory of the picture downloader under a burst of large alarm pictures: many pictures asked for
// at once, each on one of many slow hosts (loopback servers in a child process, so that their
// memory is not counted), as a burst of alarms with large snapshots brings them.
// Prints the resident memory (VmRSS) before the burst, its peak (VmHWM) and what stays resident
// some seconds after the last picture came, with the downloader's own count of body bytes held.
// Usage: picture_burst_bench [--pictures N] [--bytes B] [--hosts H] [--rate R] [--settle S]
//   defaults: 400 pictures of 16,000,000 bytes on 41 hosts, each sent at 2,000,000 bytes a
//   second, looked at again 5 s after the last; --scale F multiplies pictures and bytes by F
//   (0.1: a quick round of 40 pictures of 1.6 MB).
// Exit code 1 when a picture did not arrive whole.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Common/DownloadManager/PictureDownloader.h"
#include "PictureStubServer.h"
#include "vtl/DPrintLog.h"

namespace {

struct Options {
    int pictures = 400;
    long long bytes = 16000000;
    int hosts = 41;
    long long rate = 2000000;
    int settleSeconds = 5;
};

long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    }
    return -1;
}

Options Parse(int argc, char** argv)
{
    Options o;
    double scale = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--pictures")
            o.pictures = std::max(1, std::atoi(value));
        else if (flag == "--bytes")
            o.bytes = std::max(1LL, std::atoll(value));
        else if (flag == "--hosts")
            o.hosts = std::max(1, std::atoi(value));
        else if (flag == "--rate")
            o.rate = std::max(1LL, std::atoll(value));
        else if (flag == "--settle")
            o.settleSeconds = std::max(0, std::atoi(value));
        else if (flag == "--scale")
            scale = std::max(0.001, std::atof(value));
    }
    o.pictures = std::max(1, static_cast<int>(o.pictures * scale));
    o.bytes = std::max(1LL, static_cast<long long>(o.bytes * scale));
    return o;
}

// The child: starts the hosts, writes their ports to `out` and serves until its parent closes
// `hold`.
[[noreturn]] void ServeHosts(int hosts, int out, int hold)
{
    std::vector<std::unique_ptr<PictureStubServer>> servers;
    for (int i = 0; i < hosts; ++i) {
        servers.push_back(std::make_unique<PictureStubServer>());
        const int port = servers.back()->Port();
        if (write(out, &port, sizeof port) != static_cast<ssize_t>(sizeof port))
            _exit(2);
    }
    close(out);
    char c;
    while (read(hold, &c, 1) > 0) {
    }
    _exit(0);  // the servers' threads end with the process
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = Parse(argc, argv);
    int ports[2];
    int hold[2];
    if (pipe(ports) != 0 || pipe(hold) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(ports[0]);
        close(hold[1]);
        ServeHosts(o.hosts, ports[1], hold[0]);
    }
    close(ports[1]);
    close(hold[0]);
    std::vector<int> hostPorts;
    for (int i = 0; i < o.hosts; ++i) {
        int port = 0;
        if (read(ports[0], &port, sizeof port) != static_cast<ssize_t>(sizeof port) || port <= 0) {
            std::fprintf(stderr, "the hosts did not start\n");
            return 1;
        }
        hostPorts.push_back(port);
    }

    QCoreApplication app(argc, argv);
    vtl::DPrintLog::instance()->SetLevel(4);  // a release build's level
    QTemporaryDir dir;
    int failures = 0;
    int answers = 0;
    {
        PictureDownloader downloader(dir.path());
        QEventLoop loop;
        QObject::connect(&downloader, &PictureDownloader::SignalDownloadFinish, &loop,
                         [&](int iError, const QString&, const QString& strPath) {
                             ++answers;
                             if (iError != 0 || QFileInfo(strPath).size() != o.bytes)
                                 ++failures;
                             if (answers == o.pictures)
                                 loop.quit();
                         });
        QThread::msleep(500);  // the worker has started
        const long startKb = StatusKb("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < o.pictures; ++i) {
            const int port = hostPorts[static_cast<size_t>(i % o.hosts)];
            downloader.Get(QStringLiteral("http://127.0.0.1:%1/paced/%2/%3?alarm=%4")
                               .arg(port)
                               .arg(o.bytes)
                               .arg(o.rate)
                               .arg(i));
        }
        loop.exec();
        const double seconds = timer.nsecsElapsed() / 1e9;
        QTimer::singleShot(o.settleSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const long peakKb = StatusKb("VmHWM:");
        const long afterKb = StatusKb("VmRSS:");
        std::printf("burst: %d pictures of %lld bytes on %d hosts at %lld bytes/s, all in after %.1f s, %d failed\n",
                    o.pictures, o.bytes, o.hosts, o.rate, seconds, failures);
        std::printf("resident before: %ld MB\n", startKb / 1024);
        std::printf("resident peak: %ld MB\n", peakKb / 1024);
        std::printf("resident %d s after the last picture: %ld MB\n", o.settleSeconds, afterKb / 1024);
        std::printf("body bytes held at once: at most %lld (bound %lld)\n",
                    static_cast<long long>(downloader.PeakHeldBytes()),
                    static_cast<long long>(downloader.HeldBytesBound()));
    }
    close(hold[1]);
    int status = 0;
    waitpid(child, &status, 0);
    return failures == 0 ? 0 : 1;
}
