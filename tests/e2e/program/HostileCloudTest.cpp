// The whole program against a hostile cloud, under a virtual X server: devcloud (with its
// broker) serves pictures that declare huge sizes, alarm pages of thousands, names and update
// details of a mebibyte, and floods of pushed alarms, and the program starts from damaged or
// absurd settings files. VeskProDriver runs the real program as a child and prints what it shows
// and what its mechanisms counted (HostileSteps.h); each slot checks the guarantee, never the
// time things took:
//  - every hostile picture is refused before decoding, one log line each, and the banner and
//    the tiles keep their default pictures;
//  - names, the update detail and a pushed body are cut to their places;
//  - an alarm page answer of thousands leaves one page of 100 tiles, the rest dropped and logged;
//  - a flood of pushed alarms is taken whole (every alarm counted) while the pop-up refreshes
//    its card at most once a frame;
//  - a damaged Settings.ini is kept aside and the program starts from its sound lines over the
//    shipped one (a stray line or a bad byte costs only that line, the cloud and language stay),
//    one as editors save it (a byte-order mark, CRLF, no last line break) is read as it stands, a
//    language count of 2,147,483,647 and a split of 0 still give a main window, and a sign-in
//    that reaches no server ends with the failure text;
//  - a page in the device-configuration place that stores without end leaves the settings file
//    small, and the program signs in again afterwards; its pass-through requests longer than a
//    page may send are not sent; its 20 requests at once are all sent and answered, and a
//    sign-out, the close or a SIGTERM does not wait for those the cloud holds;
//  - a page that floods its console, with a frame of another origin flooding too and calls of an
//    object the channel does not know, leaves at most a few MB in the program's log and output,
//    its ordinary console lines whole; a page storing without end is stopped at the storage
//    bound with a notice and its storage emptied, one storing a little keeps what it stored, and
//    what the pages stored is gone once the program has ended;
//  - damaged caches and read-mark databases are set aside and made again, and the tree still
//    gets its channels.
// The slots run in order and share the servers and the program's data folder; after each one
// the cloud's hostile answers are cleared and the settings written again, whatever the slot
// found, so no slot starts from what the one before left.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "CloudWithBroker.h"
#include "DriverProcess.h"
#include "DriverSettings.h"
#include "HostileCloud.h"
#include "HostilePages.h"
#include "SettingsSandbox.h"
#include "vtl/LogBudget.h"

namespace {

constexpr int kTimeoutMs = 600000;
// A step's time: long where the program takes hostile answers in, short where a step must end
// at once (a sign-in with no server to reach, closing the sign-in window).
constexpr int kStepMs = 150000;
constexpr int kQuickStepMs = 30000;
constexpr int kFloodAlarms = 1000;
constexpr int kAlarmPage = 5000;  // alarms in every page answer (the benchmark sends 70,000)
constexpr int kLongText = 1 << 20;
// How long the cloud keeps each of a page's pass-through requests before it answers it as usual:
// well within the page's time-out (a minute), so that a program that waited for a request would
// get the cloud's answer, and the journal would list it, before it ended.
constexpr int kPassThroughKeptMs = 40000;
// A flooding page's lines (and its frame's, and its calls of an unknown object), each of
// kFloodChars: 54 MB in all, as a page writing for a few seconds does.
constexpr int kFloodLines = 60;
constexpr int kFloodChars = 300000;
// What the program's log and output may grow by for such a page.
constexpr qint64 kFloodLeavesBytes = 4 << 20;
// Every page channel at once: so many calls of each kind (half as many again as a page's lines a
// minute), each text of so many characters.
constexpr int kChannelCalls = 150;
constexpr int kChannelChars = 4000;
// The storage bound of the pages, and what a page storing without end tries.
constexpr qint64 kStorageBound = 256LL << 20;
constexpr int kStoredBlobs = 24;
constexpr int kBlobBytes = 16 << 20;

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// The number the line "driver: <prefix>N..." holds; -1 when there is no such line.
int NumberAfter(const QString& out, const QString& prefix)
{
    const QRegularExpression re(QRegularExpression::escape("driver: " + prefix) + QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch m = re.match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// While it exists, programs started get no leak check: the web engine's graphics libraries,
// unloaded before the driver's exit, leave a few bytes the checker cannot name (leaks of the
// pages are checked by their offscreen tests, as for the device-configuration page's test).
class WebEngineRun {
public:
    WebEngineRun() : m_options(qgetenv("ASAN_OPTIONS"))
    {
        qputenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=0:strict_string_checks=0");
    }
    ~WebEngineRun() { qputenv("ASAN_OPTIONS", m_options); }
    WebEngineRun(const WebEngineRun&) = delete;
    WebEngineRun& operator=(const WebEngineRun&) = delete;

private:
    QByteArray m_options;
};

}  // namespace

class HostileCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_pushed = std::make_unique<CloudWithBroker>(std::vector<std::string>{});
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        m_cloud = &m_pushed->Cloud();
        m_sandbox = std::make_unique<SettingsSandbox>();
        WriteSettings();
        QString why;
        m_passwordFile = m_pushed->FilePath(QStringLiteral("password"));
        QVERIFY2(WriteDriverPassword(m_passwordFile, m_cloud->DemoPassword(), &why), qPrintable(why));
    }

    // Whatever a slot did or where it stopped: no hostile answer, no update offered, the
    // settings the program starts from as the test wrote them.
    void cleanup()
    {
        QVERIFY(m_cloud->ClearFaults());
        QVERIFY(m_cloud->ClearContent());
        QCOMPARE(m_cloud->Control("POST", "/_control/update", "{\"version\":\"1.0.0\",\"detail\":\"\"}"), 200);
        WriteSettings();
    }

    void cleanupTestCase()
    {
        m_sandbox.reset();
        m_cloud = nullptr;
        m_pushed.reset();
    }

    void hugePicturesLeaveTheDefaults()
    {
        QVERIFY(hostile::ServeHugePictures(*m_cloud));
        const int logged = LogCount("picture not shown, the place keeps its default");
        const Run run = Drive("gap-watch,sign-in-window,sign-in,main-window,gap-since:main-window,tiles,"
                              "pictures:4,gap-report:pictures,quit");
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        // The watch from before the sign-in and its tally from the main window shown on, both told.
        for (const char* figure : {"pictures longest", "pictures since main-window longest"}) {
            const QRegularExpression line(QStringLiteral("driver: %1 GUI-thread gap ms: \\d+").arg(figure));
            QVERIFY2(line.match(run.out).hasMatch(), qPrintable(run.out));
        }
        const QRegularExpressionMatch counts =
            QRegularExpression(QStringLiteral("pictures: decoded \\d+, refused (\\d+)")).match(run.out);
        QVERIFY2(counts.hasMatch(), qPrintable(run.out));
        const int refused = counts.captured(1).toInt();
        // Banner, avatar, logo and icons: every one refused from its header.
        QVERIFY2(refused >= 4, qPrintable(run.out));
        QVERIFY2(run.out.contains("driver: banner shows its default picture: yes"), qPrintable(run.out));
        QVERIFY2(run.out.contains("driver: tiles with their default icon: 3 of 3"), qPrintable(run.out));
        // One log line for each refused picture.
        QCOMPARE(LogCount("picture not shown, the place keeps its default") - logged, refused);
        QVERIFY(LogCount("declares 65000 x 65000") > 0);
    }

    void longTextsAreCutWhereTheyEnter()
    {
        QVERIFY(hostile::ServeLongTexts(*m_cloud, kLongText));
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        QVERIFY(program.Start(Args("gap-watch,sign-in-window,sign-in,main-window,tiles,texts,update-detail,"
                                   "gap-report:texts,popup-text:1,gap-report:push-text,quit"),
                              kTimeoutMs));
        QVERIFY2(program.WaitFor(QStringLiteral("driver: gap-report:texts done"), kTimeoutMs),
                 qPrintable(program.Out() + program.Err()));
        QVERIFY(QTest::qWaitFor([&] { return Subscribed(); }, kTimeoutMs));
        QVERIFY(hostile::PushLongSystemMessage(*m_cloud, m_cloud->DemoAccount(), 200 * 1024));
        const int exitCode = program.Finish(kTimeoutMs);
        const QString out = program.Out();
        QVERIFY2(exitCode == 0, qPrintable(out + program.Err()));
        QCOMPARE(NumberAfter(out, "organisation name characters: "), 128);
        QCOMPARE(NumberAfter(out, "first tile name characters: "), 128);
        QCOMPARE(NumberAfter(out, "first tile name characters: 128, description characters: "), 512);
        QCOMPARE(NumberAfter(out, "update detail characters: "), 16384);
        QCOMPARE(NumberAfter(out, "pop-up text characters: "), 4096);
    }

    void alarmPageHoldsOnlyThePageAsked()
    {
        QVERIFY(hostile::ServeHugeAlarmPages(*m_cloud, kAlarmPage));
        const Run run = Drive("sign-in-window,sign-in,main-window,monitor,gap-watch,alarm-list,gap-report:alarm-page,quit");
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("driver: alarm list: state 0, tiles 100, messages 100, paging goes on: "),
                 qPrintable(run.out));
        QVERIFY(LogCount(QStringLiteral("the cloud answered %1 entries, 100 asked; the rest dropped").arg(kAlarmPage)) >= 1);
    }

    void floodIsTakenWholeWithARefreshAFrame()
    {
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        QVERIFY(program.Start(Args(QStringLiteral("sign-in-window,sign-in,main-window,monitor,gap-watch,flood:%1,"
                                                  "gap-report:flood,quit")
                                       .arg(kFloodAlarms)),
                              kTimeoutMs));
        QVERIFY2(program.WaitFor(QStringLiteral("driver: flood: ready"), kTimeoutMs),
                 qPrintable(program.Out() + program.Err()));
        QVERIFY(QTest::qWaitFor([&] { return Subscribed(); }, kTimeoutMs));
        QCOMPARE(hostile::PushAlarms(*m_cloud, m_cloud->DemoAccount(), "c-0002", kFloodAlarms, 4), kFloodAlarms);
        const int exitCode = program.Finish(kTimeoutMs);
        const QString out = program.Out();
        QVERIFY2(exitCode == 0, qPrintable(out + program.Err()));
        QCOMPARE(NumberAfter(out, "flood: taken "), kFloodAlarms);
        QVERIFY2(out.contains(QStringLiteral("alarms listed 200, card NEW (200/200)")), qPrintable(out));
        // At most one refresh of the card a frame (16 ms), and a last one when the flood ends.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("refreshes (\\d+) in (\\d+) ms")).match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        const int refreshes = m.captured(1).toInt();
        const int ms = m.captured(2).toInt();
        QVERIFY2(refreshes <= ms / 16 + 2 && refreshes < kFloodAlarms, qPrintable(m.captured(0)));
    }

    void damagedSettingsStartFromTheShippedFile()
    {
        const QByteArray garbage("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\n", 18);
        m_sandbox->WritePublicFile("Settings.ini", garbage);
        const Run run = Drive("sign-in-window,sign-in-wrong:1,quit", kQuickStepMs);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        // Whatever the shipped file's server says, the sign-in ends on the form with its text (in
        // the shipped file's language, or the one the program kept from an earlier sign-in).
        const QStringList tips{QStringLiteral("Network is abnormal,please check network!"),
                               QStringLiteral("Username or password is error!"), QStringLiteral("网络异常，请检查网络！"),
                               QStringLiteral("用户名或密码错误！")};
        QVERIFY2(std::any_of(tips.begin(), tips.end(),
                             [&](const QString& tip) {
                                 return run.out.contains(QStringLiteral("driver: wrong password 1: tip \"%1\"").arg(tip));
                             }),
                 qPrintable(run.out));
        const QStringList aside = QDir(m_sandbox->PublicDir()).entryList({"Settings.ini.damaged-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(m_sandbox->PublicDir() + "/" + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), garbage);
        // Logged while the settings are read, before the log file is open: on the program's output.
        QCOMPARE(run.err.count("Settings.ini is damaged (binary)"), 1);
    }

    // A Settings.ini with ordinary flaws (a stray line, a Latin-1 byte, as editors leave them)
    // loses only those lines: the person's cloud address and language stay, so a wrong password
    // is answered by that cloud in that language, and the file written in its place is read as
    // it is on the next start.
    void aFlawedSettingsFileKeepsTheCloudAndLanguage()
    {
        const QByteArray sound = m_sandbox->ReadPublicFile("Settings.ini");
        QVERIFY(sound.contains("CurrentLanguage=2"));
        const QByteArray flawed = "stray line\n" + sound + "[Function]\nCurCopId=caf\xE9\nTourIntervalTime=30";
        m_sandbox->WritePublicFile("Settings.ini", flawed);
        const QStringList asideBefore =
            QDir(m_sandbox->PublicDir()).entryList({"Settings.ini.damaged-*"}, QDir::Files);
        for (int start = 0; start < 2; ++start) {
            const Run run = Drive("sign-in-window,sign-in-wrong:1,quit", kQuickStepMs);
            QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
            QVERIFY2(run.out.contains("driver: wrong password 1: tip \"Username or password is error!\""),
                     qPrintable(run.out));
            // Logged while the settings are read, before the log file is open: on the program's output.
            QCOMPARE(run.err.count("Settings.ini is damaged (binary)"), start == 0 ? 1 : 0);
        }
        const QStringList aside = QDir(m_sandbox->PublicDir()).entryList({"Settings.ini.damaged-*"}, QDir::Files);
        QStringList added;
        for (const QString& name : aside) {
            if (!asideBefore.contains(name))
                added << name;
        }
        QCOMPARE(added.size(), 1);
        QVERIFY(aside.size() <= 2);
        QFile kept(m_sandbox->PublicDir() + "/" + added.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), flawed);
    }

    // Settings.ini as editors save it, the person's cloud in [Domain]: a byte-order mark before
    // that group's line, CRLF line ends, no line break after the cloud's port, or a flawed group
    // line after it with another port under it. The program talks to the person's cloud (a wrong
    // password is answered by it, in the person's language); a file an editor saved is read as
    // it stands, and only the flawed one is set aside.
    void aSettingsFileAsEditorsSaveItKeepsThePersonsCloud_data()
    {
        QTest::addColumn<bool>("byteOrderMark");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<bool>("cloudLast");
        QTest::addColumn<bool>("flawedGroup");
        QTest::newRow("a byte-order mark before the cloud") << true << false << false << false;
        QTest::newRow("no line break after the cloud's port") << false << false << true << false;
        QTest::newRow("a byte-order mark, CRLF, no last line break") << true << true << false << false;
        QTest::newRow("a flawed group line after the cloud") << false << false << false << true;
    }
    void aSettingsFileAsEditorsSaveItKeepsThePersonsCloud()
    {
        QFETCH(bool, byteOrderMark);
        QFETCH(bool, crlf);
        QFETCH(bool, cloudLast);
        QFETCH(bool, flawedGroup);
        QList<QByteArray> cloud;
        QByteArray others;
        SplitGroup(m_sandbox->ReadPublicFile("Settings.ini"), "Domain", &cloud, &others);
        QVERIFY(cloud.contains("ServerPort=" + QByteArray::number(m_cloud->HttpPort())));
        QVERIFY(others.contains("CurrentLanguage=2"));
        // The port last, so that it is the file's last line when the cloud's group ends it.
        std::stable_partition(cloud.begin(), cloud.end(),
                              [](const QByteArray& line) { return !line.startsWith("ServerPort="); });
        QByteArray group = "[Domain]\n" + cloud.join('\n') + "\n";
        if (flawedGroup)
            group += "[Domain_en\xC0]\nServerPort=1\nServerAddress=127.0.0.2\n";
        QByteArray content = cloudLast ? others + group : group + others;
        content.chop(1);  // no line break after the last line
        if (crlf)
            content.replace("\n", "\r\n");
        if (byteOrderMark)
            content.prepend("\xEF\xBB\xBF");
        m_sandbox->WritePublicFile("Settings.ini", content);
        const QStringList asideBefore =
            QDir(m_sandbox->PublicDir()).entryList({"Settings.ini.damaged-*"}, QDir::Files);
        const Run run = Drive("sign-in-window,sign-in-wrong:1,quit", kQuickStepMs);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("driver: wrong password 1: tip \"Username or password is error!\""),
                 qPrintable(run.out));
        // Logged while the settings are read, before the log file is open: on the program's output.
        QCOMPARE(run.err.count("Settings.ini is damaged ("), flawedGroup ? 1 : 0);
        QStringList added;
        for (const QString& name : QDir(m_sandbox->PublicDir()).entryList({"Settings.ini.damaged-*"}, QDir::Files)) {
            if (!asideBefore.contains(name))
                added << name;
        }
        QCOMPARE(added.size(), flawedGroup ? 1 : 0);
        if (flawedGroup) {
            QFile kept(m_sandbox->PublicDir() + "/" + added.first());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), content);
        } else {
            QCOMPARE(m_sandbox->ReadPublicFile("Settings.ini"), content);
        }
    }

    // A page storing 100 values of 60 KB: refused beyond the page values' bounds, so the
    // settings file stays far below its cap and the next start signs in with it.
    void aPageStoringWithoutEndLeavesTheSettingsWhole()
    {
        QVERIFY(hostile::ServeCallingPage(*m_cloud, "lasting", 100, 60000));
        const QStringList asideBefore =
            QDir(m_sandbox->PublicDir()).entryList({"Settings.ini.damaged-*"}, QDir::Files);
        WebEngineRun engine;
        const Run run = Drive(
            "sign-in-window,sign-in,main-window,monitor,device-config,page-ready,page-go,page-done,"
            "settings-size,quit");
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        const int bytes = NumberAfter(run.out, "Settings.ini bytes: ");
        QVERIFY2(bytes > 0 && bytes < (2 << 20), qPrintable(run.out));
        const int kept = NumberAfter(run.out, "page values: ");
        QVERIFY2(kept > 0 && kept < 100, qPrintable(run.out));
        const Run again = Drive("sign-in-window,sign-in,main-window,quit");
        QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
        QCOMPARE(QDir(m_sandbox->PublicDir()).entryList({"Settings.ini.damaged-*"}, QDir::Files), asideBefore);
    }

    // Pass-through requests longer than a page may send never reach the cloud.
    void aPagesLongRequestsAreNotSent()
    {
        QVERIFY(hostile::ServeCallingPage(*m_cloud, "transparent", 20, 300000));
        QVERIFY(m_cloud->ClearJournal());
        WebEngineRun engine;
        const Run run =
            Drive("sign-in-window,sign-in,main-window,monitor,device-config,page-ready,page-go,page-done,quit");
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        const std::vector<devcloudtest::DevCloudCall> calls = m_cloud->Journal();
        QVERIFY(std::none_of(calls.begin(), calls.end(), [](const devcloudtest::DevCloudCall& call) {
            return call.operation == "SaasTransparent";
        }));
    }

    // A page asking the configuration of 20 channels at once: all 20 are sent and answered.
    void aPagesTwentyPassThroughRequestsAreAllAnswered()
    {
        QVERIFY(hostile::ServeCallingPage(*m_cloud, "answered", 20, 45));
        QVERIFY(m_cloud->ClearJournal());
        WebEngineRun engine;
        const Run run = Drive(
            "sign-in-window,sign-in,main-window,monitor,device-config,page-ready,page-go,page-done,"
            "page-kept:calls.answered,quit");
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("driver: page kept calls.answered: sent 20, answered 20, ok 20"),
                 qPrintable(run.out));
        int sent = 0;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal())
            sent += call.operation == "SaasTransparent" ? 1 : 0;
        QCOMPARE(sent, 20);
    }

    // The cloud keeps every pass-through request for most of a page's time-out: a sign-out, the
    // close and a SIGTERM each end the program without waiting for the 20 requests of its page,
    // so the cloud has answered none of them when the program has ended.
    void anEndDoesNotWaitForAPagesSlowPassThroughRequests_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("sign-out") << "sign-out";
        QTest::newRow("close") << "quit";
        QTest::newRow("SIGTERM") << QString();
    }
    void anEndDoesNotWaitForAPagesSlowPassThroughRequests()
    {
        QFETCH(QString, end);
        QVERIFY(hostile::ServeCallingPage(*m_cloud, "answered", 20, 45));
        devcloudtest::DevCloudFault kept;
        kept.group = "transparent";
        kept.operation = "SaasTransparent";
        kept.delayMs = kPassThroughKeptMs;
        QVERIFY(m_cloud->InjectFault(kept));
        QVERIFY(m_cloud->ClearJournal());
        WebEngineRun engine;
        QString script = "sign-in-window,sign-in,main-window,monitor,device-config,page-ready,page-go,page-done";
        if (!end.isEmpty())
            script += "," + end;
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        QVERIFY(program.Start(Args(script), kTimeoutMs));
        // Every request posted (the page hid itself); the end starts now.
        QVERIFY2(program.WaitFor(QStringLiteral("driver: page-done"), kTimeoutMs),
                 qPrintable(program.Out() + program.Err()));
        QElapsedTimer clock;
        clock.start();
        if (end.isEmpty())
            program.Terminate();
        const int exitCode = program.Finish(kTimeoutMs);
        const qint64 tookMs = clock.elapsed();
        QVERIFY2(exitCode == 0, qPrintable(program.Out() + program.Err()));
        qInfo("%s: the program ended %lld ms after its page posted its requests", qPrintable(QTest::currentDataTag()),
              static_cast<long long>(tookMs));
        // This run's calls are those of its sessions: a request an earlier row left kept is let go
        // when that row clears the faults, and reaches the journal whenever devcloud's thread gets
        // to it, possibly after this row cleared the journal.
        const std::vector<devcloudtest::DevCloudCall> calls = m_cloud->Journal();
        std::set<std::string> sessions;
        for (const devcloudtest::DevCloudCall& call : calls) {
            if (call.operation != "SaasTransparent" && !call.sessionFingerprint.empty())
                sessions.insert(call.sessionFingerprint);
        }
        QVERIFY2(!sessions.empty(), "the program made no call in a session");
        QVERIFY2(std::none_of(calls.begin(), calls.end(),
                              [&sessions](const devcloudtest::DevCloudCall& call) {
                                  return call.operation == "SaasTransparent" && sessions.count(call.sessionFingerprint);
                              }),
                 "the cloud answered a pass-through request before the program ended");
        if (end == QLatin1String("sign-out"))
            QVERIFY2(program.Out().contains("restart asked"), qPrintable(program.Out()));
    }

    // A page and a frame of another origin in it each write 60 console lines of 300,000
    // characters, and the page calls 60 times an object the channel does not know, named with
    // 300,000 characters: the program's log and its output grow by at most a few MB, and the
    // page's three ordinary lines are in the log whole.
    void aPageFloodingItsConsoleLeavesTheLogSmall()
    {
        QVERIFY(hostile::ServeConsolePage(*m_cloud, kFloodLines, kFloodChars));
        const qint64 logBefore = LogFolderBytes();
        WebEngineRun engine;
        const Run run =
            Drive("sign-in-window,sign-in,main-window,monitor,device-config,page-ready,page-go,page-done,quit");
        QVERIFY2(run.exitCode == 0, qPrintable(run.out.left(4096) + run.err.left(4096)));
        const qint64 output = run.out.toUtf8().size() + run.err.toUtf8().size();
        const qint64 logged = LogFolderBytes() - logBefore;
        qInfo("the flood left %lld bytes of output and %lld in the log", static_cast<long long>(output),
              static_cast<long long>(logged));
        QVERIFY2(output + logged <= kFloodLeavesBytes, qPrintable(run.err.left(4096)));
        for (int line = 1; line <= 3; ++line)
            QCOMPARE(LogCount(QStringLiteral("ordinary console line %1 %2").arg(line).arg(QString(200, 'o'))), 1);
        // Said when the page goes, which may be after the log file was closed: then on the output.
        QVERIFY(LogCount(QStringLiteral("lines of the page dropped")) + run.err.count("lines of the page dropped") >= 1);
    }

    // At the verbose level (LogLevel 0, where every page line is written), a page floods every
    // channel it has into the log at once: 150 prints, 150 queries the program does not serve
    // and 150 pictures whose certificate the engine refuses (each a certificate error with an
    // address of 4,000 characters). At most a minute's lines of the page are written, and the
    // log grows by at most a few MB: every line about the page passes one budget, each cut.
    void aPageFloodingEveryChannelLeavesTheLogSmall()
    {
        QVERIFY(hostile::ServeChannelsPage(*m_cloud, kChannelCalls, kChannelChars));
        m_sandbox->WritePublicFile("SystemConfig.ini", "[NormalConfig]\nMessagePrompt=1\nLogLevel=0\n");
        const qint64 logBefore = LogFolderBytes();
        const int printsBefore = LogCount(QStringLiteral("print["));
        WebEngineRun engine;
        const Run run =
            Drive("sign-in-window,sign-in,main-window,monitor,device-config,page-ready,page-go,page-done,quit");
        QVERIFY2(run.exitCode == 0, qPrintable(run.out.left(4096) + run.err.left(4096) + LogTail(8192)));
        const qint64 logged = LogFolderBytes() - logBefore;
        qInfo("the flood of every channel left %lld bytes in the log", static_cast<long long>(logged));
        const int prints = LogCount(QStringLiteral("print[")) - printsBefore;
        QVERIFY2(prints >= 1 && prints <= vtl::LogBounds::kMaxLines, qPrintable(QString::number(prints)));
        QVERIFY2(logged <= kFloodLeavesBytes, qPrintable(QString::number(logged)));
        QVERIFY(LongestLogLine() <= static_cast<qint64>(2 * vtl::LogBounds::kMaxLineBytes));
    }

    // A page loading 3,000 pictures from a host whose certificate the engine does not trust: the
    // engine refuses every handshake, and would write an error line to standard error for each
    // (the program keeps that stream as a file beside its log). The program starts the engine
    // with its own messages bounded (keeping the flags given, here the driver's): standard error
    // stays within a few KB, with no more than a few lines of the engine's.
    void aPageOfUntrustedPicturesLeavesStandardErrorSmall()
    {
        constexpr int kPictures = 3000;
        constexpr int kQuietErrBytes = 16 * 1024;
        QVERIFY(hostile::ServeUntrustedPicturesPage(*m_cloud, kPictures));
        WebEngineRun engine;
        const Run run =
            Drive("sign-in-window,sign-in,main-window,monitor,device-config,page-ready,page-go,page-done,quit");
        QVERIFY2(run.exitCode == 0, qPrintable(run.out.left(4096) + run.err.left(4096)));
        // The engine's own lines: "[pid:tid:MMDD/hhmmss.uuu:LEVEL:file(line)] text".
        const QRegularExpression engineLine(QStringLiteral("^\\[\\d+:\\d+:\\d{4}/\\d{6}\\.\\d+:[A-Z]+:"));
        int engineLines = 0;
        for (const QString& line : run.err.split(QLatin1Char('\n')))
            engineLines += engineLine.match(line).hasMatch() ? 1 : 0;
        const qint64 errBytes = run.err.toUtf8().size();
        qInfo("standard error after %d untrusted pictures: %lld bytes, %d lines of the engine", kPictures,
              static_cast<long long>(errBytes), engineLines);
        QVERIFY2(engineLines <= 10, qPrintable(run.err.left(4096)));
        QVERIFY2(errBytes <= kQuietErrBytes, qPrintable(run.err.left(4096)));
    }

    // A page storing 24 records of 16 MiB is stopped once the browser-cache folder holds more
    // than 256 MiB: its place shows the notice, the folder is emptied, and nothing of it stays
    // once the program has ended.
    void aPageStoringWithoutEndIsStoppedAndItsStorageEmptied()
    {
        QVERIFY(hostile::ServeStoringPage(*m_cloud, kStoredBlobs, kBlobBytes));
        WebEngineRun engine;
        const Run run = Drive(
            "sign-in-window,sign-in,main-window,monitor,device-config,page-ready,resident,page-go,page-stopped,"
            "resident,quit");
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err.right(4096)));
        QVERIFY2(run.out.contains("driver: page-stopped: This page stored more than 256 MiB on this computer and was "
                                  "stopped. What it stored has been removed."),
                 qPrintable(run.out));
        // The memory held before the page stored and once it was stopped (figures, not checked).
        for (const QString& line : run.out.split('\n').filter("driver: resident MB: "))
            qInfo("%s", qPrintable(line));
        const int left = NumberAfter(run.out, "browser storage bytes: ");
        QVERIFY2(left >= 0 && left < kStorageBound / 4, qPrintable(run.out));
        QCOMPARE(BrowserCacheFiles(), QStringList());
    }

    // A page storing 4 records of 1 MiB reads them all back and goes on; what it stored is gone
    // once the program has ended.
    void anOrdinaryPageStoringALittleKeepsItUntilTheEnd()
    {
        QVERIFY(hostile::ServeStoringPage(*m_cloud, 4, 1 << 20));
        WebEngineRun engine;
        const Run run = Drive(
            "sign-in-window,sign-in,main-window,monitor,device-config,page-ready,page-go,page-kept:calls.stored,"
            "page-done,quit");
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err.right(4096)));
        QVERIFY2(run.out.contains("driver: page kept calls.stored: stored 4"), qPrintable(run.out));
        QVERIFY2(!run.out.contains("page-stopped"), qPrintable(run.out));
        QCOMPARE(BrowserCacheFiles(), QStringList());
    }

    // The account's organisation caches and read-mark databases damaged: each is set aside once
    // and made again, and the live tree gets every channel (from the cloud).
    void damagedCachesAreMadeAgain()
    {
        const Run first = Drive("sign-in-window,sign-in,main-window,quit");
        QVERIFY2(first.exitCode == 0, qPrintable(first.out + first.err));
        const QStringList accounts =
            QDir(m_sandbox->PublicDir() + "/Data").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(accounts.size(), 1);
        const QString data = m_sandbox->PublicDir() + "/Data/" + accounts.first();
        const QStringList files{"OrgDevCache.db", "OrgInfoCache.db", "DevInfoCache.db", "Message.db",
                                "MessageDevice.db"};
        for (const QString& file : files) {
            QFile damaged(data + "/" + file);
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(damaged.write(QByteArray(4096, 'x')), qint64(4096));
        }
        const Run run = Drive("sign-in-window,sign-in,main-window,monitor,tree-counts:6,quit");
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        for (const QString& file : files)
            QCOMPARE(QDir(data).entryList({file + ".damaged-*"}, QDir::Files).size(), 1);
    }

    void noServerEndsWithTheFailureText()
    {
        m_sandbox->WritePublicFile("Settings.ini", "[Native]\nNative=1\n[Language]\nCurrentLanguage=2\n");
        const Run run = Drive("sign-in-window,sign-in-wrong:1,quit", kQuickStepMs);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("driver: wrong password 1: tip \"Network is abnormal,please check network!\""),
                 qPrintable(run.out));
    }

    void absurdCountsStillGiveAMainWindow()
    {
        QSettings ini(m_sandbox->PublicDir() + "/Settings.ini", QSettings::IniFormat);
        ini.setValue("Language/LanguageCount", 2147483647);
        ini.setValue("Function/RealPlaySplit", 0);
        ini.sync();
        const Run run = Drive("sign-in-window,sign-in,main-window,quit");
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        // Logged while the settings are read, before the log file is open: on the program's output.
        QVERIFY2(run.err.contains("LanguageCount=2147483647 is out of [0, 64]"), qPrintable(run.err));
        QVERIFY2(run.err.contains("RealPlaySplit=0 is no split of the video windows: 4 is used"), qPrintable(run.err));
    }

private:
    void WriteSettings()
    {
        QString why;
        QVERIFY2(WriteDriverSettings(*m_sandbox, QStringLiteral(VESK_DRIVER), m_cloud->HttpPort(), &why),
                 qPrintable(why));
        m_sandbox->WritePublicFile("SystemConfig.ini", "[NormalConfig]\nMessagePrompt=1\n");
    }

    // The lines of `name`'s group in an INI text as the settings writer writes it (one group
    // line each, blank lines between groups), and the text without that group.
    static void SplitGroup(const QByteArray& text, const QByteArray& name, QList<QByteArray>* lines, QByteArray* rest)
    {
        bool inGroup = false;
        for (const QByteArray& line : text.split('\n')) {
            if (line.startsWith('['))
                inGroup = line == "[" + name + "]";
            if (!inGroup)
                *rest += line + "\n";
            else if (!line.startsWith('[') && !line.trimmed().isEmpty())
                *lines << line;
        }
        *rest = rest->trimmed() + "\n";
    }

    QStringList Args(const QString& script, int stepMs = kStepMs) const
    {
        return {"--drive=" + script, "--account=" + QString::fromStdString(m_cloud->DemoAccount()),
                "--password-file=" + m_passwordFile, QStringLiteral("--step-timeout-ms=%1").arg(stepMs)};
    }

    Run Drive(const QString& script, int stepMs = kStepMs)
    {
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        Run run;
        if (program.Start(Args(script, stepMs), kTimeoutMs))
            run.exitCode = program.Finish(kTimeoutMs);
        run.out = program.Out();
        run.err = program.Err();
        return run;
    }

    bool Subscribed()
    {
        std::string answer;
        return m_cloud->Control("GET", "/_control/push/subscriptions", "", &answer) == 200 &&
               answer.find(m_cloud->DemoAccount()) != std::string::npos;
    }

    // Lines of the program's log (every start appends) holding `text`.
    int LogCount(const QString& text) const
    {
        QFile log(m_sandbox->PublicDir() + "/log/veskPro.log");
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return QString::fromUtf8(log.readAll()).count(text);
    }

    // The last bytes of the program's log (what a failure shows).
    QString LogTail(int bytes) const
    {
        QFile log(m_sandbox->PublicDir() + "/log/veskPro.log");
        if (!log.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray all = log.readAll();
        return QString::fromUtf8(all.right(bytes));
    }

    // The longest line of the program's log.
    qint64 LongestLogLine() const
    {
        QFile log(m_sandbox->PublicDir() + "/log/veskPro.log");
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        qint64 longest = 0;
        for (const QByteArray& line : log.readAll().split('\n'))
            longest = qMax<qint64>(longest, line.size());
        return longest;
    }

    // Bytes of every file in the program's log folder (logs and their archives).
    qint64 LogFolderBytes() const
    {
        qint64 bytes = 0;
        QDirIterator it(m_sandbox->PublicDir() + "/log", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            bytes += it.fileInfo().size();
        }
        return bytes;
    }

    // The files (not folders) below the browser-cache folder, relative to it.
    QStringList BrowserCacheFiles() const
    {
        const QDir cache(m_sandbox->PublicDir() + "/BrowserCache");
        QStringList files;
        QDirIterator it(cache.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << cache.relativeFilePath(it.next());
        return files;
    }

    std::unique_ptr<CloudWithBroker> m_pushed;
    devcloudtest::DevCloudFixture* m_cloud = nullptr;
    std::unique_ptr<SettingsSandbox> m_sandbox;
    QString m_passwordFile;
};

QTEST_MAIN(HostileCloudTest)
#include "HostileCloudTest.moc"
