/*
 * Puts the benched program under hostile load and prints what the driver measured. Each run builds
 * a comma-separated list of driver steps, has the driver carry it out in a process of its own, and
 * reads the figures back from the "driver: " lines it prints. The load comes from devcloud: a page
 * served before the program starts, messages pushed while it runs, or a fixture with many
 * applications that devcloud must be started with. A run that fails still reaches the printing,
 * where a value read here shows as "failed", and the later runs go on.
 */
#include "HostilePageRuns.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QtGlobal>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "DevCloudFixture.h"
#include "DriverProcess.h"
#include "HostileCloud.h"
#include "HostilePages.h"
#include "vtl/JsonText.h"

namespace {

// 15 minutes, given anew to each wait (start, awaited line, finish, push subscription), so one run
// may last longer than that in total.
constexpr int kTimeoutMs = 900000;

// Runs the script; `during` (when given) is called with the running program once the driver
// printed `when`. The driver's output.
QString Drive(const HostileBenchContext& bench, const QString& script, const QString& when = QString(),
              const std::function<void(DriverProcess&)>& during = {}) {
    DriverProcess program(QStringLiteral(VESK_DRIVER));
    if (!program.Start(bench.driverArgs(script), kTimeoutMs))
        return QString();
    // `during` runs on this thread between the awaited line and Finish, so it may capture the
    // caller's locals by reference. When the line doesn't come it is skipped, and the driver is
    // still waited for.
    if (during && program.WaitFor(when, kTimeoutMs))
        during(program);
    const int exitCode = program.Finish(kTimeoutMs);
    if (exitCode != 0)
        std::fprintf(stderr, "hostile_cloud_bench: the driver ended with %d:\n%s\n", exitCode,
                     qPrintable(program.Out() + program.Err()));
    // Returned after a bad exit code too, so that reports printed before the failure still count.
    return program.Out();
}

// The line "driver: <prefix><value>" of the output, "failed" when there is none.
QString Found(const QString& out, const QString& prefix) {
    // The prefix is escaped because it is plain text, and MultilineOption lets $ match at each
    // line's end instead of only at the end of the output. With the prefix "page values: ", the
    // line "driver: page values: 100" gives "100"; of several such lines the first counts.
    const QRegularExpression line(QRegularExpression::escape("driver: " + prefix) + QStringLiteral("(.*)$"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(out);
    return m.hasMatch() ? m.captured(1).trimmed() : QStringLiteral("failed");
}

// Asks devcloud, not the program, and looks for the account anywhere in the answer's text. Any
// other status than 200 counts as not subscribed yet, so this can be polled.
bool Subscribed(const HostileBenchContext& bench) {
    std::string answer;
    return bench.cloud->Control("GET", "/_control/push/subscriptions", "", &answer) == 200 &&
           answer.find(bench.account) != std::string::npos;
}

// A hostile page's calls, from the page's "go" to its hiding, with `after` the steps before
// the report (e.g. a hold), measured as LABEL.
QString RunCallingPage(const HostileBenchContext& bench, const char* label, const std::string& kind, int count,
                       int chars, const QString& after = QString()) {
    if (!hostile::ServeCallingPage(*bench.cloud, kind, count, chars)) {
        std::fprintf(stderr, "hostile_cloud_bench: devcloud refused the page of %s\n", label);
        return QString();
    }
    // `after` brings its own comma, so an empty one leaves no empty step: "hold:60000" gives
    // "page-done,hold:60000,gap-report:page-transparent,quit".
    const QString out =
        Drive(bench, QStringLiteral("sign-in-window,sign-in,main-window,monitor,device-config,page-ready,"
                                    "gap-watch,page-go,page-done,%1gap-report:%2,quit")
                         .arg(after.isEmpty() ? QString() : after + QLatin1Char(','), label));
    // Only after Drive has returned, as the program loads the page during the run; the next run
    // then begins without it.
    bench.cloud->ClearContent();
    return out;
}

void PageRuns(const HostileBenchContext& bench, const std::function<bool(const char*)>& runs) {
    if (runs("page-query")) {
        // 10 << 20 is 10,485,760 characters.
        const QString out = RunCallingPage(bench, "page-query", "query", 20, 10 << 20);
        bench.figures(out, QStringLiteral("page-query"), "page: 20 queries of 10 MB");
    }
    if (runs("page-print")) {
        const QString out = RunCallingPage(bench, "page-print", "print", 200, 5 << 20);
        bench.figures(out, QStringLiteral("page-print"), "page: 200 prints of 5 MB");
    }
    if (runs("page-transparent")) {
        const QString out = RunCallingPage(bench, "page-transparent", "transparent", 3000, 1 << 20, "hold:60000");
        bench.figures(out, QStringLiteral("page-transparent"), "page: 3,000 pass-through requests of 1 MB, 60 s");
    }
    if (runs("page-lasting")) {
        // The settings-size step comes before the report, while the kept values are still in the
        // settings that resetSettings replaces below.
        const QString out = RunCallingPage(bench, "page-lasting", "lasting", 100, 60000, "settings-size");
        bench.figures(out, QStringLiteral("page-lasting"), "page: 100 values of 60 KB kept");
        std::printf("page: 100 values of 60 KB kept, Settings.ini bytes: %s, page values: %s\n",
                    qPrintable(Found(out, QStringLiteral("Settings.ini bytes: "))),
                    qPrintable(Found(out, QStringLiteral("page values: "))));
        std::fflush(stdout);
        bench.resetSettings();
    }
}

// Device messages pushed while devcloud's device-list page shows (loaded: it keeps the last
// message it got, which the driver reads), then one alarm: the program has taken every device
// message when the pop-up takes the alarm.
void StatusRun(const HostileBenchContext& bench, const char* label, const char* name, int count, int perDelivery,
               int bodyChars) {
    double rate = 0;
    const QString out = Drive(
        bench,
        QStringLiteral("sign-in-window,sign-in,main-window,monitor,device-push-kept,device-config,"
                       "device-config-received,resident,gap-watch,flood:1,gap-report:%1,hold:5000,resident,quit")
            .arg(label),
        QStringLiteral("driver: device-push-kept waiting"), [&](DriverProcess& program) {
            // Messages wait for the subscription; qWaitFor keeps this thread's events running
            // between the polls.
            if (!QTest::qWaitFor([&] { return Subscribed(bench); }, kTimeoutMs)) {
                std::fprintf(stderr, "hostile_cloud_bench: the program's push client never subscribed\n");
                return;
            }
            // One message for the page to take once loaded; the flood once it has.
            hostile::PushDeviceStatuses(*bench.cloud, bench.account, 1, 1, 0);
            // On a timeout the rate stays 0, and Drive still waits for the driver to end.
            if (!program.WaitFor(QStringLiteral("driver: flood: ready"), kTimeoutMs))
                return;
            QElapsedTimer clock;
            clock.start();
            const int pushed = hostile::PushDeviceStatuses(*bench.cloud, bench.account, count, perDelivery, bodyChars);
            // Taken before the alarm is pushed, so it covers the flood alone: 100,000 messages in
            // 4,000 ms make 25,000 per second. qMax keeps a flood of under 1 ms from dividing by
            // zero.
            rate = pushed * 1000.0 / qMax<qint64>(1, clock.elapsed());
            hostile::PushAlarms(*bench.cloud, bench.account, "c-0002", 1, 1);
        });
    bench.figures(out, QString::fromLatin1(label), name);
    // The memory before the flood and 5 s after its last message.
    const QRegularExpression resident(QStringLiteral("^driver: resident MB: (.*)$"),
                                      QRegularExpression::MultilineOption);
    // The script has two "resident" steps, and matches come in output order: the first is the
    // memory before the flood, the second after it. A missing one prints as "failed".
    QStringList held;
    for (QRegularExpressionMatchIterator it = resident.globalMatch(out); it.hasNext();)
        held << it.next().captured(1);
    std::printf("%s, pushed per second: %.0f, resident MB before: %s; 5 s after: %s\n", name, rate,
                qPrintable(held.value(0, QStringLiteral("failed"))),
                qPrintable(held.value(1, QStringLiteral("failed"))));
    std::fflush(stdout);
}

}  // namespace

void RunHostilePages(const HostileBenchContext& bench, const std::function<bool(const char*)>& runs) {
    PageRuns(bench, runs);
    if (runs("device-statuses"))
        StatusRun(bench, "device-statuses", "100,000 device statuses", 100000, 1000, 0);
    if (runs("device-messages-1mib"))
        StatusRun(bench, "device-messages-1mib", "40 device messages of 900 KB", 40, 1, 900 * 1000);
}

std::vector<std::string> ManyTilesCloudArgs(int apps, const QString& folder) {
    vtl::Json::Value fixture;
    std::ifstream in(devcloudtest::DevCloudFixture::DemoFixtureFile());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Read must come first: `fixture` is looked into only once it has parsed.
    if (!vtl::JsonText::Read(text, &fixture, vtl::JsonReadOptions::Standard()) || !fixture["corps"].isArray() ||
        fixture["corps"].empty())
        return {};
    vtl::Json::Value list(vtl::Json::arrayValue);
    for (int i = 1; i <= apps; ++i) {
        vtl::Json::Value app(vtl::Json::objectValue);
        app["appId"] = std::to_string(i);
        app["appName"] = "Application " + std::to_string(i);
        app["appDesc"] = "One of many applications of the organisation";
        app["appIcon"] = "/static/icons/monitor.png";
        app["appText5"] = "/apps/monitor/";
        app["appText6"] = "monitor";
        // Odd numbers get "1" and even ones "0", so 3 applications have "1", "0", "1".
        app["appStatus"] = i % 2 == 0 ? "0" : "1";
        list.append(app);
    }
    // Replaces the first organisation's list and leaves the rest of the demo fixture as it was.
    fixture["corps"][0]["miniApps"] = list;
    // The count is in the name, so fixtures of different sizes can lie in one folder.
    const std::string path = (folder + QStringLiteral("/fixture-%1-apps.json").arg(apps)).toStdString();
    std::ofstream out(path, std::ios::trunc);
    out << vtl::JsonText::WriteCompact(fixture);
    if (!out)
        return {};
    return {"--fixture", path};
}

void RunManyTiles(const HostileBenchContext& bench, int apps) {
    const QString label = QStringLiteral("tiles-%1").arg(apps);
    // Ends in its own comma, like the step list it goes into. The picture falls between the first
    // report and the second gap-watch, apart from both measured stretches.
    const QString shot = bench.shotsFolder.isEmpty() ? QString() : QStringLiteral("shot:%1,").arg(label);
    // The sign-in as a person waits for it (the main window's whole building in it, which a
    // loaded machine makes slow: tiles-3 is the same without many applications); then the
    // tiles alone, built again as an organisation switch does.
    const QString out = Drive(bench, QStringLiteral("sign-in-window,gap-watch,sign-in,main-window,tiles,hold:2000,"
                                                    "gap-report:%1,%2gap-watch,tiles-rebuild,hold:1000,"
                                                    "gap-report:%1-rebuild,quit")
                                         .arg(label, shot));
    bench.figures(out, label, qPrintable(QStringLiteral("sign-in with %1 applications").arg(apps)));
    // The second watch reports under its own label, e.g. "tiles-200-rebuild" beside "tiles-200",
    // which keeps the two figures apart in one output.
    bench.figures(out, label + QStringLiteral("-rebuild"),
                  qPrintable(QStringLiteral("the %1 tiles built again").arg(apps)));
    std::printf("the %d tiles built again, %s\n", apps, qPrintable(Found(out, QStringLiteral("tiles-rebuild "))));
    std::fflush(stdout);
}
