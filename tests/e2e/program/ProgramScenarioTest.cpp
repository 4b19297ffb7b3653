// A person's day with the whole program, under a virtual X server, against devcloud (demo data,
// its media server, an image code after three wrong passwords) and the MQTT broker, both on free
// loopback ports. The real program runs as a child, driven by VeskProDriver through its own
// widgets, step by step in the order the program was built; a screenshot per step is kept in the
// build folder (shots/), and each step is checked for what a person sees.
//
// The day takes three starts of the program, as a person's would:
//  1. wrong password three times, the image code, signed in; workbench tiles and banner; the
//     monitor tab and its tree; about; switch organisation (tabs close, the tree reloads);
//     sign out (the program asks to start again);
//  2. the start after the sign-out: the sign-in window, signed in with "Auto Login" ticked; the
//     update devcloud offers now carries a bad signature: it is refused and nothing runs; quit;
//  3. the next start signs in by itself; quit.
// At the end: every start ended with status 0, the settings were saved, and no secret the test
// knows is in Settings.ini, SystemConfig.ini, any log under the program's data folder or the
// program's output.
//
// The slots run in order and share the servers and the program's data folder.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <functional>
#include <memory>

#include <push/PushIdentity.h>
#include <push/PushSettings.h>

#include "CloudWithBroker.h"
#include "DemoCounts.h"
#include "Common/QCommon.h"
#include "DriverProcess.h"
#include "DriverSettings.h"
#include "PictureChecks.h"
#include "SettingsSandbox.h"

namespace {

constexpr int kTimeoutMs = 600000;

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

int DistinctColours(const QImage& picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 7) {
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    }
    return colours.size();
}

// The lines of the driver's output that start with `prefix` (without it).
QStringList Lines(const QString& out, const QString& prefix)
{
    QStringList found;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            found << line.mid(prefix.size());
    }
    return found;
}

}  // namespace

class ProgramScenarioTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_clock.start();
        m_pushed = std::make_unique<CloudWithBroker>(devcloudtest::DevCloudFixture::SignInArgs(),
                                                     devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        m_cloud = &m_pushed->Cloud();
        m_account = QString::fromStdString(m_cloud->DemoAccount());
        m_password = QString::fromStdString(m_cloud->DemoPassword());

        m_sandbox = std::make_unique<SettingsSandbox>();
        // The program's own settings in the English edition, pointed at devcloud.
        QString why;
        QVERIFY2(WriteDriverSettings(*m_sandbox, QStringLiteral(VESK_DRIVER), m_cloud->HttpPort(), &why),
                 qPrintable(why));
        // Desktop pop-ups for pushed alarms, as a person turns them on in the settings.
        m_sandbox->WritePublicFile("SystemConfig.ini", "[NormalConfig]\nMessagePrompt=1\n");
        m_passwordFile = m_pushed->FilePath(QStringLiteral("password"));
        WritePrivate(m_passwordFile, m_password.toUtf8());
        // The driver reads the image code devcloud issued through devcloud's control interface.
        const QString tokenFile = m_pushed->FilePath(QStringLiteral("control-token"));
        WritePrivate(tokenFile, QByteArray::fromStdString(m_cloud->ControlToken()));
        qputenv("VESK_DRIVER_CONTROL_URL", "http://127.0.0.1:" + QByteArray::number(m_cloud->HttpPort()));
        // No microphone here: the talk sends the generated tone.
        qputenv("VESK_TALK_TONE", "1");
        qputenv("VESK_DRIVER_CONTROL_TOKEN_FILE", tokenFile.toUtf8());
        // Update packages come over HTTPS from devcloud, whose certificate the test CA signed.
        qputenv("VESK_REST_CA_FILE", QByteArray::fromStdString(m_cloud->CaFile()));

        m_shots = QStringLiteral(VESK_SCENARIO_SHOTS);
        QDir(m_shots).removeRecursively();
    }

    void cleanupTestCase()
    {
        qunsetenv("VESK_DRIVER_CONTROL_URL");
        qunsetenv("VESK_DRIVER_CONTROL_TOKEN_FILE");
        qunsetenv("VESK_REST_CA_FILE");
        m_sandbox.reset();
        m_cloud = nullptr;
        m_pushed.reset();
        qInfo("the scenario took %lld s", static_cast<long long>(m_clock.elapsed() / 1000));
    }

    // The first start: from the sign-in window through the day to the sign-out.
    void firstStartSignsInWorksAndSignsOut()
    {
        QVERIFY(m_cloud->ClearJournal());
        long long talkBefore = -1;
        m_cloud->LiveSessions(&talkBefore);
        QVERIFY(talkBefore >= 0);
        // The tree's counts are read once every channel of the demo organisation is in (the
        // departments' channels come in side by side, after the departments): the steps after
        // them play, drag and tour over the whole organisation.
        const QString treeCounts =
            TreeCountsStep(QString::fromStdString(devcloudtest::DevCloudFixture::DemoFixtureFile()), "corp-demo");
        // In the order the program was built.
        const QStringList steps = {"sign-in-window",
                                   "shot:01-sign-in",
                                   "sign-in-wrong:3",
                                   "shot:02-image-code",
                                   "image-code",
                                   "main-window",
                                   "shot:03-main-window",
                                   "banner",
                                   "shot:04-workbench",
                                   "monitor",
                                   "shot:05-monitor",
                                   treeCounts,
                                   "play-first-channel",
                                   "cell-shot:06-live-a",
                                   "cell-shot:07-live-b",
                                   "split:4",
                                   "shot:08-split-4",
                                   "split:25",
                                   "shot:09-split-25",
                                   "ptz:up",
                                   "snapshot",
                                   "record:5",
                                   "talk:3",
                                   "tour:2",
                                   "shot:10-tour",
                                   "playback",
                                   "playback-channel:Lobby entrance",
                                   "playback-tiles",
                                   "shot:11-playback-tiles",
                                   "playback-play",
                                   "playback-seek:30",
                                   "playback-download",
                                   "shot:12-playback",
                                   "alarm-wait-popup",
                                   "popup-shot:13-alarm-popup",
                                   "alarm-page",
                                   "shot:14-alarm-page",
                                   "about:15-about",
                                   "switch-org:Corner Shops",
                                   "shot:16-switched-organisation",
                                   "sign-out"};
        // The alarm is pushed through devcloud while the program waits for it.
        const auto pushAlarm = [this](DriverProcess& program) {
            if (!program.WaitFor("driver: alarm-wait-popup waiting", kTimeoutMs))
                return;
            // devcloud sends an account's alarm to the push clients subscribed for it by then.
            if (!QTest::qWaitFor([this] { return m_pushed->Subscribed(m_cloud->DemoAccount()); }, kTimeoutMs))
                return;
            const std::string body = "{\"channel\":\"c-0001\",\"account\":\"" + m_cloud->DemoAccount() + "\"}";
            m_alarmPushed = m_cloud->Control("POST", "/_control/alarm/push", body) == 200;
        };
        const Run run = Drive(
            steps,
            {"--auto-login", "--account=" + m_account, "--password-file=" + m_passwordFile, "--step-timeout-ms=150000"},
            pushAlarm);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("driver: all steps done"), qPrintable(run.out));

        // Wrong passwords: two refusals, then the image code is asked for, with its picture.
        QCOMPARE(Lines(run.out, "driver: wrong password "),
                 (QStringList{"1: tip \"Username or password is error!\"", "2: tip \"Username or password is error!\"",
                              "3: tip \"Client IP is locked.\""}));
        QVERIFY2(run.out.contains("driver: image code row shown with its picture"), qPrintable(run.out));
        QVERIFY2(run.out.contains("driver: image code taken; signing in"), qPrintable(run.out));
        QCOMPARE(LoginCodes(), (QStringList{"10002", "10002", "10004", "10000"}));
        const QImage signIn(m_shots + "/01-sign-in.png");
        const QImage imageCode(m_shots + "/02-image-code.png");
        QCOMPARE(signIn.size(), QSize(320, 420));
        // The form grows by the image-code row.
        QCOMPARE(imageCode.size(), QSize(320, 470));
        QVERIFY(DistinctColours(signIn) > 20 && DistinctColours(imageCode) > 20);

        // The workbench: the demo organisation's tiles under the cloud's first banner.
        QVERIFY2(run.out.contains("driver: workbench tiles: Monitor, Alarms, Visitors; banner http"),
                 qPrintable(run.out));
        QVERIFY2(run.out.contains("/static/banners/welcome.png"), qPrintable(run.out));
        for (const char* name : {"03-main-window", "04-workbench", "05-monitor", "08-split-4", "09-split-25", "10-tour",
                                 "11-playback-tiles", "12-playback", "14-alarm-page", "16-switched-organisation"}) {
            const QImage picture(m_shots + "/" + name + ".png");
            QVERIFY2(picture.width() >= 1000 && picture.height() >= 600, name);
            QVERIFY2(DistinctColours(picture) > 20, name);
        }
        QVERIFY2(run.out.contains("driver: live tree: Head office, Loading dock, Lobby, Warehouse"),
                 qPrintable(run.out));
        CheckLiveView(run.out, talkBefore);
        CheckPlaybackAndAlarm(run.out);

        // About: the version of this build, as Version.ini beside the program says.
        QSettings version(ProgramFolder() + "/Version.ini", QSettings::IniFormat);
        const QString built = version.value("Version/Version").toString();
        QVERIFY(!built.isEmpty());
        const QStringList about = Lines(run.out, "driver: about: ");
        QCOMPARE(about.size(), 1);
        QVERIFY2(about.first().contains(built) && about.first().contains("Version"), qPrintable(about.first()));
        const QImage aboutShot(m_shots + "/15-about.png");
        QCOMPARE(aboutShot.size(), QSize(1920, 1080));

        // The switch: the monitor tab closed with the others, the tree is the other organisation's,
        // and the choice is saved.
        const QStringList switched = Lines(run.out, "driver: switched to ");
        QCOMPARE(switched.size(), 1);
        QVERIFY2(switched.first().startsWith("Corner Shops (title bar \"Corner Shops\"); tabs 2 -> 1"),
                 qPrintable(switched.first()));
        QVERIFY2(switched.first().endsWith("live tree: Corner Shops"), qPrintable(switched.first()));
        QCOMPARE(Ini(SettingsFile(), "Function/CurCopId"), QStringLiteral("corp-shops"));

        // The sign-out: asked and answered, signed out at devcloud, and the program asks to start
        // again; the remembered login no longer signs in by itself.
        QVERIFY2(run.out.contains("driver: message box answered OK: Are you sure to logout?"), qPrintable(run.out));
        QVERIFY2(run.out.contains("driver: restart asked"), qPrintable(run.out));
        QVERIFY2(Operations().contains("Logout"), qPrintable(Operations().join(' ')));
        QCOMPARE(Ini(SystemConfigFile(), "LoginConfig/AutoLogin"), QStringLiteral("0"));
        m_outputs << run.out + run.err;
    }

    // The start the sign-out asked for: the sign-in window again, signed in with "Auto Login"
    // ticked; devcloud now offers an update whose signature does not verify.
    void theNextStartRefusesAnUpdateWithABadSignature()
    {
        QVERIFY(m_cloud->ClearJournal());
        QCOMPARE(m_cloud->Control("POST", "/_control/update", R"({"version": "99.0.0", "badSignature": true})"), 200);
        const QStringList steps = {"sign-in-window",
                                   "shot:17-sign-in-again",
                                   "sign-in",
                                   "main-window",
                                   "update-refused:18-update-refused",
                                   "quit"};
        const Run run = Drive(steps, {"--auto-login", "--account=" + m_account, "--password-file=" + m_passwordFile});
        QCOMPARE(m_cloud->Control("POST", "/_control/update", R"({"version": "1.0.0", "badSignature": false})"), 200);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QCOMPARE(QImage(m_shots + "/17-sign-in-again.png").size(), QSize(320, 420));

        const QStringList refused = Lines(run.out, "driver: update refused: ");
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().startsWith("toast \"The update could not be installed\"; "
                                            "reason: the package's signature does not verify"),
                 qPrintable(refused.first()));
        // Nothing of the package stayed, nothing was unpacked beside the program.
        QCOMPARE(QDir(m_sandbox->PublicDir() + "/Updates").entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList());
        QVERIFY(!QFileInfo::exists(ProgramFolder() + ".new"));
        QCOMPARE(QImage(m_shots + "/18-update-refused.png").size(), QSize(1920, 1080));
        QCOMPARE(SuccessfulSignIns(), 1);
        m_outputs << run.out + run.err;
    }

    // "Auto Login" was ticked: the third start signs in without anyone typing, then quits.
    void theThirdStartSignsInByItself()
    {
        QVERIFY(m_cloud->ClearJournal());
        const Run run = Drive({"auto-sign-in", "shot:19-signed-in-by-itself", "quit"}, {});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("driver: signed in by itself as \"Demo User\""), qPrintable(run.out));
        QCOMPARE(SuccessfulSignIns(), 1);
        QVERIFY(Operations().contains("Logout"));
        const QImage signedIn(m_shots + "/19-signed-in-by-itself.png");
        QVERIFY(signedIn.width() >= 1000 && DistinctColours(signedIn) > 20);
        m_outputs << run.out + run.err;
    }

    // What the day left behind: the settings as the person left them, and no secret anywhere.
    void settingsAreSavedAndHoldNoSecret()
    {
        QCOMPARE(Ini(SettingsFile(), "Function/CurCopId"), QStringLiteral("corp-shops"));
        QCOMPARE(Ini(SystemConfigFile(), "LoginConfig/AutoLogin"), QStringLiteral("1"));
        QCOMPARE(Ini(SystemConfigFile(), "LoginConfig/CurrentAccount"), m_account);
        QVERIFY(!Ini(SystemConfigFile(), "LoginConfig/CurrentPassword").isEmpty());

        using Tarvolin::SDK::PushIdentity;
        using Tarvolin::SDK::PushSettings;
        const std::string pushId =
            PushIdentity::MakePushId("pc", QCommon::Instance()->GetMacAddress().toStdString(), PushSettings::AppId());
        const QList<QPair<QString, QByteArray>> secrets = {
            {"the password", m_password.toUtf8()},
            {"a wrong password typed", (m_password + "-not-it").toUtf8()},
            {"devcloud's control token", QByteArray::fromStdString(m_cloud->ControlToken())},
            {"the push password",
             QByteArray::fromStdString(PushIdentity::MakePassword(pushId, PushSettings::AppSecret()))},
            {"the pre-login key", QByteArray::fromStdString(m_cloud->PreLoginKey())},
            {"the device password", QByteArray::fromStdString(devcloudtest::DevCloudFixture::DemoDevicePassword())},
        };
        QStringList files = {SettingsFile(), SystemConfigFile()};
        QDirIterator logs(m_sandbox->Root(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        int logCount = 0;
        while (logs.hasNext()) {
            files << logs.next();
            ++logCount;
        }
        QVERIFY2(logCount >= 1, "the program wrote no log");
        for (const QString& path : files) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QByteArray text = file.readAll();
            for (const auto& secret : secrets) {
                QVERIFY(secret.second.size() >= 4);
                QVERIFY2(!text.contains(secret.second), qPrintable(secret.first + " is in " + path));
            }
        }
        for (const QString& out : m_outputs) {
            for (const auto& secret : secrets)
                QVERIFY2(!out.toUtf8().contains(secret.second), qPrintable(secret.first + " is in the output"));
        }
    }

private:
    static QString ProgramFolder() { return QFileInfo(QStringLiteral(VESK_DRIVER)).absolutePath(); }
    QString SettingsFile() const { return m_sandbox->PublicDir() + "/Settings.ini"; }
    QString SystemConfigFile() const { return m_sandbox->PublicDir() + "/SystemConfig.ini"; }

    static QString Ini(const QString& file, const QString& key)
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setIniCodec("UTF-8");
        return ini.value(key).toString();
    }

    static void WritePrivate(const QString& path, const QByteArray& line)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        file.write(line + "\n");
    }

    QStringList Operations()
    {
        QStringList operations;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal())
            operations << QString::fromStdString(call.operation);
        return operations;
    }

    QStringList LoginCodes()
    {
        QStringList codes;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal()) {
            if (call.operation == "LoginAccount")
                codes << QString::number(call.code);
        }
        return codes;
    }

    int SuccessfulSignIns() { return LoginCodes().count(QStringLiteral("10000")); }

    // One start of the program, driven through `steps`, run to its end.
    // `meanwhile` acts while the program runs (it may wait for a line of its output).
    Run Drive(const QStringList& steps, const QStringList& options,
              const std::function<void(DriverProcess&)>& meanwhile = {})
    {
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        Run run;
        const QStringList args = QStringList{"--drive=" + steps.join(','), "--shots=" + m_shots} + options;
        if (program.Start(args, kTimeoutMs)) {
            if (meanwhile)
                meanwhile(program);
            run.exitCode = program.Finish(kTimeoutMs);
        }
        run.out = program.Out();
        run.err = program.Err();
        // Kept beside the screenshots, for a person to read after a failure.
        QFile log(QStringLiteral("%1/run-%2.txt").arg(m_shots).arg(++m_runs));
        if (log.open(QIODevice::WriteOnly))
            log.write((run.out + run.err).toUtf8());
        return run;
    }

    // The live view: the tree's counts, both splits filled and playing, the moving picture of
    // the first channel, the PTZ moves in devcloud's journal, the snapshot and the recording
    // files, the talk bytes at the media server, and the tour's steps.
    void CheckLiveView(const QString& out, long long talkBefore)
    {
        QStringList departments;
        for (const QString& line : Lines(out, "driver: tree-counts: ")) {
            const QRegularExpressionMatch row = QRegularExpression("^(.+) \\((\\d+)/(\\d+)\\)$").match(line);
            QVERIFY2(row.hasMatch() && row.captured(2).toInt() <= row.captured(3).toInt(), qPrintable(line));
            departments << row.captured(1);
        }
        departments.sort();
        QCOMPARE(departments, (QStringList{"Head office", "Loading dock", "Lobby", "Warehouse"}));
        QVERIFY2(out.contains("driver: playing Lobby entrance in window 0, first picture after ms: "), qPrintable(out));
        const QImage first(m_shots + "/06-live-a.png");
        const QImage later(m_shots + "/07-live-b.png");
        QVERIFY(!first.isNull() && first.size() == later.size());
        QVERIFY2(ColouredShare(first) > 0.2 && ColouredShare(later) > 0.2, "the cell is grey");
        QVERIFY(first != later);
        for (const char* split : {"4", "25"}) {
            const QRegularExpressionMatch fill =
                QRegularExpression(QStringLiteral("^driver: split:%1.*cells playing: (\\d+) of (\\d+)$").arg(split),
                                   QRegularExpression::MultilineOption)
                    .match(out);
            QVERIFY2(fill.hasMatch(), qPrintable(out));
            QCOMPARE(fill.captured(2), QString(split));
            QVERIFY2(fill.captured(1).toInt() >= 1, qPrintable(fill.captured(0)));
        }
        int moves = 0;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal())
            moves += call.operation == "DeviceOperating" && call.body["operation"].asString() == "MOVE_PTZ" ? 1 : 0;
        QVERIFY2(moves >= 2, qPrintable(Operations().join(' ')));
        const QString snapshot = QRegularExpression("^driver: snapshot: saved (.+) \\(\\d+ x \\d+\\) of ",
                                                    QRegularExpression::MultilineOption)
                                     .match(out)
                                     .captured(1);
        QVERIFY2(ColouredShare(QImage(snapshot)) > 0.2, qPrintable(snapshot));
        const QString recording =
            QRegularExpression("^driver: record: saved (.+) after (\\d+) ms", QRegularExpression::MultilineOption)
                .match(out)
                .captured(1);
        QVERIFY2(QFileInfo(recording).size() > 10000, qPrintable(recording));
        long long talkAfter = -1;
        m_cloud->LiveSessions(&talkAfter);
        QVERIFY2(talkAfter > talkBefore,
                 qPrintable(QStringLiteral("talk bytes %1 -> %2").arg(talkBefore).arg(talkAfter)));
        QCOMPARE(Lines(out, "driver: tour: step ").size(), 2);
    }

    // Playback: a day's cloud records as tiles with pictures, one plays, a seek lands, a
    // download completes; the pushed alarm pops up with its own picture and its page lists it.
    void CheckPlaybackAndAlarm(const QString& out)
    {
        QVERIFY(m_alarmPushed);
        QVERIFY2(out.contains("driver: playback records: "), qPrintable(out));
        const QRegularExpressionMatch tiles = QRegularExpression(
                                                  "^driver: playback tiles: (\\d+), in view (\\d+), "
                                                  "with pictures (\\d+)",
                                                  QRegularExpression::MultilineOption)
                                                  .match(out);
        QVERIFY2(tiles.hasMatch() && tiles.captured(3).toInt() >= 1, qPrintable(out));
        QVERIFY2(out.contains("driver: playback playing record "), qPrintable(out));
        QVERIFY2(out.contains("driver: playback seek: player time "), qPrintable(out));
        const QRegularExpressionMatch download =
            QRegularExpression("^driver: playback downloaded: (.+) \\((\\d+) bytes\\)",
                               QRegularExpression::MultilineOption)
                .match(out);
        QVERIFY2(download.hasMatch() && QFileInfo(download.captured(1)).size() > 0, qPrintable(out));
        QVERIFY2(out.contains(QRegularExpression("^driver: alarm pop-up: title \"NEW \\(1/1\\)\", alarm \\d+, channel "
                                                 "\"Lobby entrance\", picture: the alarm's own$",
                                                 QRegularExpression::MultilineOption)),
                 qPrintable(out));
        QVERIFY(!QImage(m_shots + "/13-alarm-popup.png").isNull());
        QVERIFY2(out.contains("driver: alarm page: "), qPrintable(out));
    }

    QElapsedTimer m_clock;
    bool m_alarmPushed = false;
    int m_runs = 0;
    std::unique_ptr<CloudWithBroker> m_pushed;
    devcloudtest::DevCloudFixture* m_cloud = nullptr;
    std::unique_ptr<SettingsSandbox> m_sandbox;
    QString m_account;
    QString m_password;
    QString m_passwordFile;
    QString m_shots;
    QStringList m_outputs;
};

QTEST_MAIN(ProgramScenarioTest)
#include "ProgramScenarioTest.moc"
