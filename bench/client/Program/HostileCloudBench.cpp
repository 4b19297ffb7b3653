// The whole program against a hostile cloud, measured: VeskProDriver runs the real program in its
// own process under a virtual X server (the caller's, xvfb-run) against devcloud with its broker
// on loopback, and its hostile steps print the longest GUI-thread gap (a 10 ms heartbeat's
// longest lateness) and the peak resident memory of each run:
//  - hostile pictures: banner, avatar, logos and icons declaring 65,000 x 65,000 and the like;
//  - an alarm page answer of 70,000 alarms (100 asked);
//  - a push flood of 10,000 alarms, pushed from 8 connections (the rate reached is printed);
//  - 1 MiB texts: organisation and application names, the update detail, a pushed body of
//    1,000,000 characters (devcloud's largest push);
//  - 1 MiB department names (and channel and device names) while the monitor page shows;
//  - a media server whose HTTP side never answers the media info asked before a live play
//    (media-info-silent: five channel switches in a cell, a second apart), or answers it with a
//    body that never ends (media-info-endless: three switches), or that trickles a byte a second
//    (media-info-trickle-term: two switches, then SIGTERM as a desktop's log-out sends it; the
//    time the program takes to end is printed, aim within its usual 5 s).
// Every figure is printed beside its aim:
//   hostile picture longest GUI-thread gap ms: 40 (aim <= 100 ms)
// The pictures' run watches from before the sign-in, so its gap holds the building of the main
// window; a second figure gives the gaps from the main window shown on, the pictures' own part.
//
//  - alarm pictures: 400 alarms pushed at once, each with a picture of 16,000,000 bytes on one of
//    41 slow hosts (2,000,000 bytes a second each; loopback servers of this process): the peak
//    resident memory while they come, and what stays resident once they came (aim: the program
//    lives, below 600 MB at its peak and back near its start after). --picture-scale F multiplies
//    the alarms and the picture bytes by F.
//   hostile_cloud_bench [--alarms N] [--flood N] [--picture-scale F]
//                       [--only pictures|alarm-page|flood|alarm-pictures|texts|department-names|
//                        media-info-silent|media-info-endless|media-info-trickle-term|
//                        page-query|page-print|page-transparent|page-lasting|device-statuses|
//                        device-messages-1mib|tiles-3|tiles-200|tiles-1000] [--shots FOLDER]
// (--only: that run alone; --shots: pictures of the runs that take them). The runs of a hostile page, device-message
// floods and many applications: HostilePageRuns.h.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "CloudWithBroker.h"
#include "DriverProcess.h"
#include "DriverSettings.h"
#include "HostileCloud.h"
#include "HostileMediaServer.h"
#include "HostilePageRuns.h"
#include "PictureStubServer.h"
#include "SettingsSandbox.h"
#include "vtl/JsonText.h"

namespace {

constexpr int kTimeoutMs = 900000;

class Bench {
public:
    // cloudArgs go to devcloud; the media SDK is pointed at the hostile media server (used by the
    // media runs only).
    bool Start(std::vector<std::string> cloudArgs = {}) {
        if (!m_media.Started()) {
            std::fprintf(stderr, "hostile_cloud_bench: the hostile media server did not start\n");
            return false;
        }
        cloudArgs.push_back("--media-server");
        cloudArgs.push_back("127.0.0.1:" + std::to_string(m_media.HttpPort()));
        m_pushed = std::make_unique<CloudWithBroker>(cloudArgs);
        if (!m_pushed->Started()) {
            std::fprintf(stderr, "hostile_cloud_bench: %s\n", m_pushed->Error());
            return false;
        }
        m_cloud = &m_pushed->Cloud();
        QString why;
        if (!WriteDriverSettings(m_sandbox, QStringLiteral(VESK_DRIVER), m_cloud->HttpPort(), &why) ||
            !WriteDriverPassword(m_passwordFile = m_pushed->FilePath(QStringLiteral("password")),
                                 m_cloud->DemoPassword(), &why)) {
            std::fprintf(stderr, "hostile_cloud_bench: %s\n", qPrintable(why));
            return false;
        }
        m_sandbox.WritePublicFile("SystemConfig.ini", "[NormalConfig]\nMessagePrompt=1\n");
        return true;
    }

    // Runs the script; with `during`, calls it once the driver printed `when`. The output.
    QString Drive(const QString& script, const QString& when = QString(),
                  const std::function<void()>& during = {}) {
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        if (!program.Start(
                {"--drive=" + script, "--account=" + QString::fromStdString(m_cloud->DemoAccount()),
                 "--password-file=" + m_passwordFile, "--step-timeout-ms=600000"},
                kTimeoutMs))
            return QString();
        if (during && program.WaitFor(when, kTimeoutMs))
            during();
        const int exitCode = program.Finish(kTimeoutMs);
        if (exitCode != 0)
            std::fprintf(stderr, "hostile_cloud_bench: the driver ended with %d:\n%s\n", exitCode,
                         qPrintable(program.Out() + program.Err()));
        return program.Out();
    }

    // Runs the script until the driver printed `when`, then asks the program to end (SIGTERM):
    // the milliseconds it took to end, -1 when it did not within a minute (it is killed then).
    qint64 DriveAndTerminate(const QString& script, const QString& when) {
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        if (!program.Start(
                {"--drive=" + script, "--account=" + QString::fromStdString(m_cloud->DemoAccount()),
                 "--password-file=" + m_passwordFile, "--step-timeout-ms=600000"},
                kTimeoutMs) ||
            !program.WaitFor(when, kTimeoutMs)) {
            std::fprintf(stderr, "hostile_cloud_bench: the driver did not get to \"%s\":\n%s\n", qPrintable(when),
                         qPrintable(program.Out() + program.Err()));
            return -1;
        }
        QElapsedTimer ending;
        ending.start();
        program.Terminate();
        const int exitCode = program.Finish(60000);
        return exitCode == -1 ? -1 : ending.elapsed();
    }

    bool Subscribed() {
        std::string answer;
        return m_cloud->Control("GET", "/_control/push/subscriptions", "", &answer) == 200 &&
               answer.find(m_cloud->DemoAccount()) != std::string::npos;
    }

    devcloudtest::DevCloudFixture& Cloud() { return *m_cloud; }
    mediatest::HostileMediaServer& Media() { return m_media; }

    // What HostilePageRuns needs; figures prints a report; shots: where pictures go (or empty).
    HostileBenchContext Context(const std::function<void(const QString&, const QString&, const char*)>& figures,
                                const QString& shots = QString()) {
        HostileBenchContext context;
        context.cloud = m_cloud;
        context.account = m_cloud->DemoAccount();
        context.driverArgs = [this, shots](const QString& script) {
            QStringList args{"--drive=" + script, "--account=" + QString::fromStdString(m_cloud->DemoAccount()),
                             "--password-file=" + m_passwordFile, "--step-timeout-ms=600000"};
            if (!shots.isEmpty())
                args << "--shots=" + shots;
            return args;
        };
        context.resetSettings = [this] {
            QString why;
            if (!WriteDriverSettings(m_sandbox, QStringLiteral(VESK_DRIVER), m_cloud->HttpPort(), &why))
                std::fprintf(stderr, "hostile_cloud_bench: %s\n", qPrintable(why));
        };
        context.figures = figures;
        context.shotsFolder = shots;
        return context;
    }

private:
    mediatest::HostileMediaServer m_media{mediatest::HostileMediaServer::Mode::kEndlessUnit};
    SettingsSandbox m_sandbox;
    std::unique_ptr<CloudWithBroker> m_pushed;
    devcloudtest::DevCloudFixture* m_cloud = nullptr;
    QString m_passwordFile;
};

// Prints the gap and the peak of the report LABEL as "NAME ...: value (aim ...)".
void Figures(const QString& out, const QString& label, const char* name) {
    const QRegularExpression gap(QStringLiteral("driver: %1 longest GUI-thread gap ms: (\\d+)").arg(label));
    const QRegularExpression peak(QStringLiteral("driver: %1 peak resident MB: ([0-9.]+)").arg(label));
    const QRegularExpressionMatch g = gap.match(out);
    const QRegularExpressionMatch p = peak.match(out);
    std::printf("%s longest GUI-thread gap ms: %s (aim <= 100 ms)\n", name,
                g.hasMatch() ? qPrintable(g.captured(1)) : "failed");
    std::printf("%s peak resident MB: %s (aim <= 300 MB)\n", name,
                p.hasMatch() ? qPrintable(p.captured(1)) : "failed");
    std::fflush(stdout);
}

// Pushes `count` alarms like devcloud's own alarm of channel c-0002, each with its picture at
// pictureUrl(i), from 8 connections; the number devcloud published.
int PushAlarmsWithPictures(devcloudtest::DevCloudFixture& cloud, int count,
                           const std::function<std::string(int)>& pictureUrl) {
    std::string answer;
    vtl::Json::Value model;
    if (cloud.Control("POST", "/_control/alarm/push",
                      "{\"channel\":\"c-0002\",\"account\":\"" + cloud.DemoAccount() + "\"}", &answer) != 200 ||
        !vtl::JsonText::Read(answer, &model, vtl::JsonReadOptions::Strict(100)) || !model["alert"].isObject())
        return 0;
    const vtl::Json::Value alert = model["alert"];
    std::atomic<int> next{0};
    std::atomic<int> published{0};
    std::vector<std::thread> pushers;
    for (int t = 0; t < 8; ++t) {
        pushers.emplace_back([&] {
            for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
                vtl::Json::Value mine = alert;
                mine["msgId"] = static_cast<vtl::Json::Int64>(alert["msgId"].asInt64() + 1 + i);
                mine["msgPicUrl"] = pictureUrl(i);
                vtl::Json::Value element(vtl::Json::objectValue);
                element["content"]["alert"] = mine;
                vtl::Json::Value message(vtl::Json::arrayValue);
                message.append(element);
                vtl::Json::Value push(vtl::Json::objectValue);
                push["account"] = cloud.DemoAccount();
                push["message"] = vtl::JsonText::WriteCompact(message);
                if (cloud.Control("POST", "/_control/push", vtl::JsonText::WriteCompact(push)) == 200)
                    ++published;
            }
        });
    }
    for (std::thread& pusher : pushers)
        pusher.join();
    return published;
}

// The resident MB the driver reported on its line number `nth` (0: the first) of "resident MB: ".
QString ResidentReported(const QString& out, int nth) {
    const QRegularExpression line(QStringLiteral("driver: resident MB: ([0-9.]+)"));
    QRegularExpressionMatchIterator it = line.globalMatch(out);
    for (int i = 0; it.hasNext(); ++i) {
        const QRegularExpressionMatch match = it.next();
        if (i == nth)
            return match.captured(1);
    }
    return QStringLiteral("failed");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int alarms = 70000;
    int flood = 10000;
    double pictureScale = 1;
    QString only;
    QString shots;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--alarms"))
            alarms = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--flood"))
            flood = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--picture-scale"))
            pictureScale = qMax(0.001, args[i + 1].toDouble());
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1];
        else if (args[i] == QLatin1String("--shots"))
            shots = args[i + 1];
    }
    const auto runs = [&only](const char* name) { return only.isEmpty() || only == QLatin1String(name); };
    Bench bench;
    if (!bench.Start())
        return 1;
    devcloudtest::DevCloudFixture& cloud = bench.Cloud();

    QString out;
    if (runs("pictures")) {
        hostile::ServeHugePictures(cloud);
        out = bench.Drive(
            "gap-watch,sign-in-window,sign-in,main-window,gap-since:main-window,tiles,"
            "pictures:4,gap-report:pictures,quit");
        cloud.ClearContent();
        Figures(out, QStringLiteral("pictures"), "hostile picture");
        // The same run's gaps once the main window shows: the pictures arriving, refused and
        // replaced by the defaults, without the building of the main window that the figure above
        // also holds.
        const QRegularExpression since(
            QStringLiteral("driver: pictures since main-window longest GUI-thread gap ms: (\\d+)"));
        const QRegularExpressionMatch shown = since.match(out);
        std::printf(
            "hostile picture, from the main window shown on, longest GUI-thread gap ms: %s "
            "(aim <= 100 ms)\n",
            shown.hasMatch() ? qPrintable(shown.captured(1)) : "failed");
        std::fflush(stdout);
    }

    if (runs("alarm-page")) {
        hostile::ServeHugeAlarmPages(cloud, alarms);
        out = bench.Drive(
            "sign-in-window,sign-in,main-window,monitor,gap-watch,alarm-list,gap-report:alarm-page,quit");
        cloud.ClearFaults();
        Figures(out, QStringLiteral("alarm-page"), qPrintable(QStringLiteral("%1-alarm page").arg(alarms)));
    }

    if (runs("flood")) {
        double rate = 0;
        out = bench.Drive(
            QStringLiteral(
                "sign-in-window,sign-in,main-window,monitor,gap-watch,flood:%1,gap-report:flood,quit")
                .arg(flood),
            QStringLiteral("driver: flood: ready"), [&] {
                QTest::qWaitFor([&] { return bench.Subscribed(); }, kTimeoutMs);
                QElapsedTimer clock;
                clock.start();
                const int pushed = hostile::PushAlarms(cloud, cloud.DemoAccount(), "c-0002", flood, 8);
                rate = pushed * 1000.0 / qMax<qint64>(1, clock.elapsed());
            });
        Figures(out, QStringLiteral("flood"),
                qPrintable(QStringLiteral("push flood of %1 alarms").arg(flood)));
        std::printf("push flood rate alarms per second: %.0f\n", rate);
    }

    if (runs("alarm-pictures")) {
        const int count = qMax(1, static_cast<int>(400 * pictureScale));
        const long long bytes = qMax(1LL, static_cast<long long>(16000000 * pictureScale));
        const long long rate = 2000000;
        std::vector<std::unique_ptr<PictureStubServer>> hosts;
        for (int i = 0; i < 41; ++i)
            hosts.push_back(std::make_unique<PictureStubServer>());
        // Long enough for every picture at the downloader's 48 transfers at once, and as long again.
        const qint64 holdMs = 2 * (count * bytes * 1000 / (rate * 48)) + 30000;
        int pushed = 0;
        out = bench.Drive(
            QStringLiteral("sign-in-window,sign-in,main-window,monitor,resident,gap-watch,flood:%1,hold:%2,"
                           "gap-report:alarm-pictures,resident,quit")
                .arg(count)
                .arg(holdMs),
            QStringLiteral("driver: flood: ready"), [&] {
                if (!QTest::qWaitFor([&] { return bench.Subscribed(); }, kTimeoutMs))
                    return;
                pushed = PushAlarmsWithPictures(cloud, count, [&](int i) {
                    return hosts[static_cast<size_t>(i) % hosts.size()]->Url(
                        "/paced/" + std::to_string(bytes) + "/" + std::to_string(rate) + "?alarm=" + std::to_string(i));
                });
            });
        int asked = 0;
        for (const auto& host : hosts)
            asked += host->Count();
        std::printf("alarm pictures: %d alarms pushed with pictures of %lld bytes on 41 hosts at %lld bytes/s; "
                    "pictures asked for: %d; the program %s\n",
                    pushed, bytes, rate, asked, out.contains(QLatin1String("driver: all steps done")) ? "lived" : "did not end well");
        Figures(out, QStringLiteral("alarm-pictures"), "alarm pictures");
        std::printf("alarm pictures resident MB before: %s, %lld s after the push: %s (aim: near before)\n",
                    qPrintable(ResidentReported(out, 0)), holdMs / 1000, qPrintable(ResidentReported(out, 1)));
        std::fflush(stdout);
    }

    if (runs("texts")) {
        hostile::ServeLongTexts(cloud, 1 << 20);
        out = bench.Drive(
            "sign-in-window,sign-in,main-window,tiles,gap-watch,texts,update-detail,popup-text:1,"
            "gap-report:texts,quit",
            QStringLiteral("driver: update-detail done"), [&] {
                QTest::qWaitFor([&] { return bench.Subscribed(); }, kTimeoutMs);
                // Just below devcloud's limit for a pushed message (1,000,000 bytes
                // with its wrapping), so the client's 1 MiB envelope holds it.
                if (!hostile::PushLongSystemMessage(cloud, cloud.DemoAccount(), 900 * 1000))
                    std::fprintf(stderr, "hostile_cloud_bench: devcloud refused the long message\n");
            });
        cloud.ClearFaults();
        Figures(out, QStringLiteral("texts"), "1 MiB text");
    }

    if (runs("department-names")) {
        hostile::ServeLongDepartmentNames(cloud, 1 << 20);
        out = bench.Drive(
            "sign-in-window,sign-in,main-window,tiles,gap-watch,monitor,gap-report:department-names,quit");
        cloud.ClearFaults();
        Figures(out, QStringLiteral("department-names"), "1 MiB department name");
    }
    if (runs("media-info-silent")) {
        bench.Media().SetHttp(mediatest::HostileMediaServer::Http::kSilent);
        out = bench.Drive(
            "sign-in-window,sign-in,main-window,monitor,gap-watch,live-switch:5,gap-report:media-info-silent,quit");
        Figures(out, QStringLiteral("media-info-silent"), "media info never answered, 5 channel switches");
    }

    if (runs("media-info-endless")) {
        bench.Media().SetHttp(mediatest::HostileMediaServer::Http::kEndless);
        out = bench.Drive(
            "sign-in-window,sign-in,main-window,monitor,gap-watch,live-switch:3,gap-report:media-info-endless,quit");
        Figures(out, QStringLiteral("media-info-endless"), "media info without end, 3 channel switches");
    }

    if (runs("media-info-trickle-term")) {
        bench.Media().SetHttp(mediatest::HostileMediaServer::Http::kTrickle);
        const qint64 ms = bench.DriveAndTerminate(
            "sign-in-window,sign-in,main-window,monitor,live-switch:2,hold:600000,quit",
            QStringLiteral("live-switch: 2 switches"));
        std::printf("media info a byte a second, SIGTERM to the end ms: %s (aim <= 5000 ms)\n",
                    ms < 0 ? "failed" : qPrintable(QString::number(ms)));
        std::fflush(stdout);
    }

    RunHostilePages(bench.Context(Figures), runs);
    // 3: the demo organisation's own count, the sign-in without many applications.
    for (int apps : {3, 200, 1000}) {
        if (!runs(qPrintable(QStringLiteral("tiles-%1").arg(apps))))
            continue;
        QTemporaryDir folder;
        Bench tiles;  // a devcloud of its own, whose organisation has the applications
        if (!folder.isValid() || !tiles.Start(ManyTilesCloudArgs(apps, folder.path())))
            return 1;
        RunManyTiles(tiles.Context(Figures, shots), apps);
    }
    return 0;
}
